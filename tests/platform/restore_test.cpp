// The terminal is given back on every way out: the probe runs in a real
// terminal (a tmux pane with a server of its own) and is ended normally,
// by progexit, by each signal and by crashes; afterwards the terminal's
// settings (stty -g) are as before, the cursor is visible, the keypad
// and the alternate screen are left. And the backend will not start
// without a terminal.
#include "common/pty.h"
#include "common/files.h"
#include "common/sanitized.h"
#include "common/shell.h"
#include "platform/probetmux.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testcommon::waitfor;
std::string run(const std::string &cmd) { return testcommon::runshell(cmd); }

using testcommon::SANITIZED;


std::string slurp(const std::string &path) { return testcommon::readfile(path).value_or(""); }

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

struct ending_t {
    const char *name;
    int signal;       // sent from outside with kill, or 0
    const char *key;  // typed into the probe, or null
    int status;       // what the shell sees: exit status, or 128 + signal
    const char *ignored = ""; // signals the probe starts with ignored (trap names)
};

const ending_t endings[] = {
    {"normal end", 0, "q", 0},
    {"progexit", 0, "x", 3},
    {"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
    {"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
    {"SIGINT", SIGINT, nullptr, 128 + SIGINT},
    {"SIGQUIT", SIGQUIT, nullptr, 128 + SIGQUIT},
    {"SIGSEGV sent", SIGSEGV, nullptr, 128 + SIGSEGV},
    {"SIGABRT sent", SIGABRT, nullptr, 128 + SIGABRT},
    {"a segmentation fault", 0, "s", 128 + SIGSEGV},
    {"a stack overflow", 0, "o", 128 + SIGSEGV},
    {"abort", 0, "a", 128 + SIGABRT},
    {"an uncaught exception", 0, "t", 128 + SIGABRT},
    {"SIGUSR1", SIGUSR1, nullptr, 128 + SIGUSR1},
    {"SIGRTMIN", 0, nullptr, 0}, // the signal is filled in at run time
    // Ignored at start, these still end the program, and the terminal is given back.
    {"abort with SIGABRT ignored", 0, "a", 128 + SIGABRT, "ABRT"},
    {"a segmentation fault with SIGSEGV ignored", 0, "s", 128 + SIGSEGV, "SEGV"},
};

using Tmux = probetmux_t;

TEST_F(Tmux, TerminalIsGivenBackOnEveryEnding)
{
    int n = 0;
    for (ending_t e : endings) {
        SCOPED_TRACE(e.name);
        if (std::string(e.name) == "SIGRTMIN") {
            e.signal = SIGRTMIN;
            e.status = 128 + SIGRTMIN;
        }
        if (!sock.empty())
            run(tmux("kill-server") + " 2>/dev/null");
        sock = dir + "/tmux-" + std::to_string(n++); // a server of its own each time
        for (const char *f : {"before", "after", "status", "log", "done"})
            unlink((dir + "/" + f).c_str());
        std::ofstream(dir + "/run.sh") << (*e.ignored ? std::string("trap '' ") + e.ignored + "\n" : "")
                                       << "stty -g > " << dir << "/before\n"
                                       << "env LANG=C.UTF-8 " << TERMPROBE << " " << dir << "/log\n"
                                       << "echo $? > " << dir << "/status\n"
                                       << "stty -g > " << dir << "/after\n"
                                       << "touch " << dir << "/done\n"
                                       << "sleep 60\n";
        run(tmux("new-session -d -s t -x 80 -y 25 'sh " + dir + "/run.sh'"));
        ASSERT_TRUE(waitfor([&] { return slurp(dir + "/log").find("mode ") != std::string::npos; }, 10000))
            << "the probe did not start";
        // Only a terminal that was really taken over shows that it was given back.
        ASSERT_TRUE(waitfor([&] { return run(tmux("capture-pane -p -t t")).find("Probe") != std::string::npos; }, 10000));
        ASSERT_TRUE(waitfor([&] { return pane("#{alternate_on}") == "1"; }, 5000));
        EXPECT_EQ(pane("#{cursor_flag}"), "0");

        if (e.key) {
            run(tmux(std::string("send-keys -t t ") + e.key));
        } else {
            int pid = 0;
            std::istringstream in(slurp(dir + "/log"));
            std::string word;
            while (in >> word)
                if (word == "pid")
                    in >> pid;
            ASSERT_GT(pid, 0);
            kill(pid, e.signal);
        }
        ASSERT_TRUE(waitfor([&] { return exists(dir + "/done"); }, 10000)) << "the probe did not end";

        int status = std::atoi(slurp(dir + "/status").c_str());
        bool sanitizerreport = SANITIZED && (e.signal == SIGSEGV || (e.key && (*e.key == 's' || *e.key == 'o')));
        if (sanitizerreport)
            EXPECT_NE(status, 0) << "the sanitizer reports the fault and exits its own way";
        else
            EXPECT_EQ(status, e.status);
        std::string before = slurp(dir + "/before"), after = slurp(dir + "/after");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(after, before) << "stty -g differs";
        EXPECT_EQ(pane("#{alternate_on}"), "0") << "alternate screen not left";
        EXPECT_EQ(pane("#{cursor_flag}"), "1") << "cursor not visible";
        EXPECT_EQ(pane("#{keypad_cursor_flag} #{keypad_flag}"), "0 0") << "keypad mode not left";
    }
}

// Runs the probe with the given standard input and output; its exit
// status and what it said on standard error.
int runprobe(int in, int out, std::string &err)
{
    int errpipe[2];
    if (pipe(errpipe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(errpipe[1], 2);
        close(errpipe[0]);
        setenv("TERM", "xterm-256color", 1);
        execl(TERMPROBE, "termprobe", "/dev/null", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(errpipe[1]);
    char buf[256];
    ssize_t n;
    while ((n = read(errpipe[0], buf, sizeof buf)) > 0)
        err.append(buf, static_cast<std::size_t>(n));
    close(errpipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalStart, RefusesWithoutATerminal)
{
    NEED_PTY();
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int devnull = open("/dev/null", O_RDWR);
    ASSERT_GE(devnull, 0);

    std::string err;
    EXPECT_EQ(runprobe(devnull, slave, err), 1);
    EXPECT_NE(err.find("standard input is not a terminal"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;

    err.clear();
    EXPECT_EQ(runprobe(slave, devnull, err), 1);
    EXPECT_NE(err.find("standard output is not a terminal"), std::string::npos) << err;

    close(devnull);
    close(slave);
    close(master);
}

} // namespace
