// A small program on the terminal backend for the tests: draws a known
// picture, logs every getch result to a file, and on command keys changes
// the picture, ends in one of the ways a program can end, or crashes.
//
//   termprobe LOG [--no-mouse]
//
// Log lines: "pid N" and "mode N" at start, then "key N" per getch result.
// Command keys: q end normally, x progexit(3), s segfault, o overflow
// the stack, a abort, t an uncaught exception, b move the bar, c show the
// cursor at 10,5, h hide it.
#include "picture.h"
#include "platform/platform.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int logfd = -1;

// Recurses until the stack runs out.
int overflow(int depth)
{
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    if (pad[0] == 1 && depth < 0) // never: keeps the compiler from calling it endless
        return 0;
    return overflow(depth + 1) + pad[0];
}

void logline(const std::string &s)
{
    std::string l = s + "\n";
    if (write(logfd, l.data(), l.size()) < 0)
        std::_Exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: termprobe LOG\n");
        return 2;
    }
    // Crashes are part of the tests: no core files.
    prctl(PR_SET_DUMPABLE, 0);
    struct rlimit nocore = {0, 0};
    setrlimit(RLIMIT_CORE, &nocore);

    logfd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logfd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::string err;
    if (argc > 2 && std::strcmp(argv[2], "--no-mouse") == 0)
        terminal_setmouse(false);
    if (!terminal_start(err)) {
        std::fprintf(stderr, "termprobe: %s\n", err.c_str());
        return 1;
    }
    probe::picture(vidmem);
    setcursortype(CURSOR_NONE);
    logline("pid " + std::to_string(getpid()));
    logline("mode " + std::to_string(biosvideomode()));
    for (;;) {
        int k = getch();
        logline("key " + std::to_string(k));
        switch (k) {
        case 'q':
            terminal_stop();
            return 0;
        case 'x':
            progexit(3);
        case 's': { // a real fault, which no sanitizer check catches first
            void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int *>(page) = 1;
            break;
        }
        case 'o':
            logline("depth " + std::to_string(overflow(0)));
            break;
        case 'a':
            std::abort();
        case 't':
            throw std::runtime_error("probe exception");
        case 'b':
            probe::movebar(vidmem);
            break;
        case 'c':
            gotoxy(10, 5);
            setcursortype(CURSOR_NORMAL);
            break;
        case 'h':
            setcursortype(CURSOR_NONE);
            break;
        default:
            break;
        }
    }
}
