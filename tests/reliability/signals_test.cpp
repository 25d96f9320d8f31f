// The real program on a pty, ended by each signal a sysop's session may
// bring: the terminal's settings are as they were before it started, the
// cursor is visible and the alternate screen and keypad mode are left,
// judged by the last of each switch the program wrote.
#include "config/cfgtest.h"
#include "reliability/ptyrun.h"
#include "reliability/relcheck.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

// The last of `on` and `off` in `out`: 1 for on, 0 for off, -1 for neither.
int laststate(const std::string &out, const std::string &on, const std::string &off)
{
    std::size_t a = out.rfind(on), b = out.rfind(off);
    if (a == std::string::npos && b == std::string::npos)
        return -1;
    if (b == std::string::npos)
        return 1;
    return a != std::string::npos && a > b ? 1 : 0;
}

bool sameterm(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct sigcase_t {
    const char *name;
    int sig;
    const char *before; // keys that bring the program to where the signal falls
};

const sigcase_t sigcases[] = {
    {"SIGTERM on the main screen", SIGTERM, ""},
    {"SIGHUP on the main screen", SIGHUP, ""},
    {"SIGINT on the main screen", SIGINT, ""},
    {"SIGQUIT on the main screen", SIGQUIT, ""},
    {"SIGSEGV on the main screen", SIGSEGV, ""},
    {"SIGABRT on the main screen", SIGABRT, ""},
    {"SIGTERM in the field editor", SIGTERM, "\r"},
    {"SIGHUP in the archiver editor", SIGHUP, "\x1bOA\x1bOA\x1bOA\r\r\r"},
    {"SIGSEGV in a help window", SIGSEGV, "\x1bOA\x1bOA\x1bOA\r\r\r\x1bOB\x1bOB\r\x1bOP"},
};

TEST(Signals, TheProgramGivesTheTerminalBackOnEachSignal)
{
    for (const sigcase_t &c : sigcases) {
        SCOPED_TRACE(c.name);
        cfgtest::tempdir_t tmp;
        cfgtest::spit(tmp / "KOLP.CFG", "Bbs = Signalled\r\nDefinearc = Zip\r\n");
        ptyrun::pty_t p;
        ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, tmp.path));
        ptyrun::settle(p, 150, 20000, 20000);
        ASSERT_EQ(laststate(p.out, "\x1b[?1049h", "\x1b[?1049l"), 1) << "the program did not take the screen";
        if (*c.before)
            ptyrun::send(p, c.before);
        termios during{};
        ::tcgetattr(p.slave, &during);
        EXPECT_FALSE(sameterm(during, p.before)) << "the program never set the terminal up";

        ::kill(p.pid, c.sig);
        ASSERT_TRUE(ptyrun::finish(p, 10000)) << "the program did not end on the signal";
        // The sanitizers report a segmentation fault and exit their own way.
        if (relcheck::SANITIZED && c.sig == SIGSEGV)
            EXPECT_TRUE(WIFSIGNALED(p.status) || (WIFEXITED(p.status) && WEXITSTATUS(p.status) != 0));
        else
            EXPECT_TRUE(WIFSIGNALED(p.status) && WTERMSIG(p.status) == c.sig)
                << "it should end by the signal itself, status " << p.status;

        termios after{};
        ::tcgetattr(p.slave, &after);
        EXPECT_TRUE(sameterm(after, p.before)) << "the terminal's settings differ from before";
        EXPECT_EQ(laststate(p.out, "\x1b[?1049h", "\x1b[?1049l"), 0) << "the alternate screen was not left";
        EXPECT_EQ(laststate(p.out, "\x1b[?25h", "\x1b[?25l"), 1) << "the cursor was left hidden";
        EXPECT_NE(laststate(p.out, "\x1b[?1h", "\x1b[?1l"), 1) << "the keypad was left in application mode";
        EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.CFG"), "Bbs = Signalled\r\nDefinearc = Zip\r\n") << "a signal saved";
    }
}

} // namespace
