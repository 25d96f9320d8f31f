// A small program on the terminal backend for the tests: draws a known
// picture, logs every getch result to a file, and on command keys changes
// the picture, ends in one of the ways a program can end, or crashes.
//
//   termprobe LOG
//
// Log lines: "pid N" and "mode N" at start, then "key N" per getch result.
// Command keys: q end normally, x progexit(3), s segfault, a abort,
// t an uncaught exception, b move the bar, c show the cursor at 10,5,
// h hide it.
#include "platform/platform.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int logfd = -1;

void logline(const std::string &s)
{
    std::string l = s + "\n";
    if (write(logfd, l.data(), l.size()) < 0)
        std::_Exit(2);
}

void put(int row, int col, uint8_t ch, uint8_t attr)
{
    vidmem[(row * 80 + col) * 2] = ch;
    vidmem[(row * 80 + col) * 2 + 1] = attr;
}

// Row 0: a title bar; rows 1-8: every character with attribute 0x07, 32
// a row from column 0; rows 10-17: every attribute on the character 'A'
// (row 10 + a / 32, column a % 32); rows 20 and 21 from column 40 hold
// the two 27-cell label runs the bar moves over; row 24 a blue help bar.
void drawpicture()
{
    for (int i = 0; i < 2000; ++i)
        put(i / 80, i % 80, ' ', 0x0F);
    const char *title = " Probe";
    for (int c = 0; c < 80; ++c)
        put(0, c, c < static_cast<int>(std::strlen(title)) ? title[c] : ' ', 0x1F);
    for (int ch = 0; ch < 256; ++ch)
        put(1 + ch / 32, ch % 32, static_cast<uint8_t>(ch), 0x07);
    for (int a = 0; a < 256; ++a)
        put(10 + a / 32, a % 32, 'A', static_cast<uint8_t>(a));
    const char *l1 = "BBS Name .................";
    const char *l2 = "SysOp Name ...............";
    for (int c = 0; c < 27; ++c) {
        put(20, 40 + c, c < 26 ? l1[c] : ' ', 0x70);
        put(21, 40 + c, c < 26 ? l2[c] : ' ', 0x04);
    }
    for (int c = 0; c < 80; ++c)
        put(24, c, ' ', 0x1F);
}

void movebar()
{
    for (int c = 40; c < 67; ++c) {
        uint8_t &a1 = vidmem[(20 * 80 + c) * 2 + 1];
        uint8_t &a2 = vidmem[(21 * 80 + c) * 2 + 1];
        std::swap(a1, a2);
    }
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
    if (!terminal_start(err)) {
        std::fprintf(stderr, "termprobe: %s\n", err.c_str());
        return 1;
    }
    drawpicture();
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
        case 's':
            *static_cast<volatile int *>(nullptr) = 1;
            break;
        case 'a':
            std::abort();
        case 't':
            throw std::runtime_error("probe exception");
        case 'b':
            movebar();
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
