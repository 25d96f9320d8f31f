// The real program on a pty, ended by each signal whose default action ends
// a process: the terminal's settings are as they were before it started,
// the cursor is visible and the alternate screen and keypad mode are left,
// judged by the last of each switch the program wrote. Signals ignored at
// start stay ignored. Stopped and continued, it gives the terminal back
// while stopped and takes it again with the whole screen as it was.
#include "common/pty.h"
#include "config/cfgtest.h"
#include "reliability/ptyrun.h"
#include "reliability/relcheck.h"
#include "reliability/vtscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string CFG = "Bbs = Signalled\r\nDefinearc = Zip\r\n";
const std::string MAINHELP = "[Esc]:Abort/Exit";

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

termios termnow(const ptyrun::pty_t &p)
{
    termios t{};
    ::tcgetattr(p.slave, &t);
    return t;
}

// The terminal as the program found it: settings, screen, cursor, keypad.
void expectgivenback(const ptyrun::pty_t &p)
{
    EXPECT_TRUE(sameterm(termnow(p), p.before)) << "the terminal's settings differ from before";
    EXPECT_EQ(laststate(p.out, "\x1b[?1049h", "\x1b[?1049l"), 0) << "the alternate screen was not left";
    EXPECT_EQ(laststate(p.out, "\x1b[?25h", "\x1b[?25l"), 1) << "the cursor was left hidden";
    EXPECT_NE(laststate(p.out, "\x1b[?1h", "\x1b[?1l"), 1) << "the keypad was left in application mode";
    // The program's standard output is the very description the test
    // holds, as a shell's would be: a shell finding it non-blocking fails
    // its reads and writes.
    EXPECT_FALSE(::fcntl(p.slave, F_GETFL) & O_NONBLOCK) << "the terminal was left non-blocking";
}

// The terminal as the program runs it.
void expecttaken(const ptyrun::pty_t &p)
{
    termios t = termnow(p);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG)) << "not in raw mode";
    EXPECT_EQ(laststate(p.out, "\x1b[?1049h", "\x1b[?1049l"), 1) << "not on the alternate screen";
    EXPECT_EQ(laststate(p.out, "\x1b[?1h", "\x1b[?1l"), 1) << "the keypad is not in application mode";
}

// Where two screen states part, for a failure message.
std::string firstdiff(const std::string &a, const std::string &b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::size_t cell = static_cast<std::size_t>(std::count(a.begin(), a.begin() + static_cast<long>(i), ' '));
    return "they differ from cell " + std::to_string(cell / 80) + "," + std::to_string(cell % 80) + ": " +
           a.substr(i, 40) + " against " + b.substr(i, 40);
}

// Starts the program and waits for `shows` (the main screen's help bar).
bool startmain(ptyrun::pty_t &p, const cfgtest::tempdir_t &tmp, const ptyrun::startopts_t &o = {},
               const std::string &shows = MAINHELP)
{
    return ptyrun::start(p, ZAVUZED_BIN, tmp.path, "xterm-256color", "C.UTF-8", o) && ptyrun::waitout(p, shows);
}

struct sigcase_t {
    std::string name;
    int sig;
    const char *before; // keys that bring the program to where the signal falls
};

std::vector<sigcase_t> sigcases()
{
    std::vector<sigcase_t> cases = {
        {"SIGTERM in the field editor", SIGTERM, "\r"},
        {"SIGHUP in the archiver editor", SIGHUP, "\x1bOA\x1bOA\x1bOA\r\r\r"},
        {"SIGSEGV in a help window", SIGSEGV, "\x1bOA\x1bOA\x1bOA\r\r\r\x1bOB\x1bOB\r\x1bOP"},
        {"SIGUSR1 in the field editor", SIGUSR1, "\r"},
        {"SIGALRM in a help window", SIGALRM, "\x1bOA\x1bOA\x1bOA\r\r\r\x1bOB\x1bOB\r\x1bOP"},
    };
    const std::pair<const char *, int> fatal[] = {
        {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},
        {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT},     {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},
        {"SIGUSR1", SIGUSR1},     {"SIGSEGV", SIGSEGV},     {"SIGUSR2", SIGUSR2},     {"SIGPIPE", SIGPIPE},
        {"SIGALRM", SIGALRM},     {"SIGTERM", SIGTERM},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU},
        {"SIGXFSZ", SIGXFSZ},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGIO", SIGIO},
        {"SIGPWR", SIGPWR},       {"SIGSYS", SIGSYS},
    };
    for (auto [name, sig] : fatal)
        cases.push_back({std::string(name) + " on the main screen", sig, ""});
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        cases.push_back({"SIGRTMIN+" + std::to_string(sig - SIGRTMIN) + " on the main screen", sig, ""});
    return cases;
}

// The sanitizers report a fault signal and exit their own way.
bool sanitizerreports(int sig)
{
    return relcheck::SANITIZED && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
}

TEST(Signals, TheProgramGivesTheTerminalBackOnEachSignal)
{
    NEED_PTY();
    for (const sigcase_t &c : sigcases()) {
        SCOPED_TRACE(c.name);
        cfgtest::tempdir_t tmp;
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
        ptyrun::pty_t p;
        ASSERT_TRUE(startmain(p, tmp)) << "the main screen never showed";
        if (*c.before)
            ptyrun::send(p, c.before);
        EXPECT_FALSE(sameterm(termnow(p), p.before)) << "the program never set the terminal up";

        ::kill(p.pid, c.sig);
        ASSERT_TRUE(ptyrun::finish(p, 10000)) << "the program did not end on the signal";
        if (sanitizerreports(c.sig))
            EXPECT_TRUE(WIFSIGNALED(p.status) || (WIFEXITED(p.status) && WEXITSTATUS(p.status) != 0));
        else
            EXPECT_TRUE(WIFSIGNALED(p.status) && WTERMSIG(p.status) == c.sig)
                << "it should end by the signal itself, status " << p.status;
        expectgivenback(p);
        EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.CFG"), CFG) << "a signal saved";
    }
}

TEST(Signals, SignalsIgnoredAtStartStayIgnored)
{
    NEED_PTY();
    std::vector<int> ignored = {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGALRM, SIGRTMIN, SIGRTMAX};
    if (!relcheck::SANITIZED) // the sanitizers take SIGSEGV for themselves
        ignored.push_back(SIGSEGV);
    cfgtest::tempdir_t tmp;
    cfgtest::spit(tmp / "KOLP.CFG", CFG);
    ptyrun::pty_t p;
    ptyrun::startopts_t o;
    o.ignored = ignored;
    ASSERT_TRUE(startmain(p, tmp, o));
    for (int sig : ignored)
        ::kill(p.pid, sig);
    ptyrun::settle(p, 100, 300);
    ASSERT_FALSE(p.ended);
    expecttaken(p);
    std::size_t from = p.out.size();
    ptyrun::send(p, "\x1bOB"); // Down: the program still answers
    EXPECT_GT(p.out.size(), from);
    ptyrun::send(p, "\x1b");
    ASSERT_TRUE(ptyrun::finish(p));
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << p.status;
    expectgivenback(p);
}

#ifdef HAVE_VTERM

// The program on a pty as a shell's job, its output fed to a screen.
struct job_t {
    cfgtest::tempdir_t tmp;
    ptyrun::pty_t p;
    vtscreen::screen_t vt{25, 80};
    std::size_t fed = 0;

    bool start(const std::string &cfg, const std::string &shows = MAINHELP)
    {
        cfgtest::spit(tmp / "KOLP.CFG", cfg);
        ptyrun::startopts_t o;
        o.ownsession = false;
        return startmain(p, tmp, o, shows);
    }
    void pump()
    {
        vt.feed(std::string_view(p.out).substr(fed));
        fed = p.out.size();
    }
    void keys(const std::string &k)
    {
        ptyrun::send(p, k);
        pump();
    }
    // Reads until the screen's state is `want`; false after five seconds.
    bool waitscreen(const std::string &want)
    {
        double start = ptyrun::nowms();
        for (;;) {
            ptyrun::drain(p, 10);
            pump();
            if (vt.state() == want)
                return true;
            if (ptyrun::nowms() - start > 5000)
                return false;
        }
    }
};

struct stopcase_t {
    const char *name;
    std::string cfg;
    std::string shows; // what the start shows when it is ready
    const char *before; // keys that bring the program to where it is stopped
    const char *after;  // keys that finish the work, and what KOLP.CFG then holds
    const char *saved;
};

const stopcase_t stopcases[] = {
    {"on the main screen", CFG, MAINHELP, "\x1bOB", "\x1bOA\r more\r\x1b[21~", "BBS = Signalled more"},
    {"in the field editor, a change typed", CFG, MAINHELP, "\r and", "\r\x1b[21~", "BBS = Signalled and"},
    {"with a help window up", CFG, MAINHELP, "\x1bOA\x1bOA\x1bOA\r\r\r\x1bOB\x1bOB\r\x1bOP", nullptr, nullptr},
    {"with a message window up", "Bbs = Told\r\nNoSuchKeyword\r\n", "when ready", "", "\r\r!\r\x1b[21~", "BBS = Told!"},
};

TEST(Signals, StopGivesTheTerminalBackAndContinueTakesItAgainWithTheScreenAsItWas)
{
    NEED_PTY();
    for (const stopcase_t &c : stopcases) {
        SCOPED_TRACE(c.name);
        job_t j;
        ASSERT_TRUE(j.start(c.cfg, c.shows)) << "the screen never showed";
        j.keys(c.before);
        const std::string shown = j.vt.state();
        const std::string text = j.vt.dump();

        ::kill(j.p.pid, SIGTSTP);
        int st = ptyrun::waitstop(j.p);
        ASSERT_TRUE(WIFSTOPPED(st) && WSTOPSIG(st) == SIGTSTP) << "it did not stop, status " << st;
        j.pump();
        expectgivenback(j.p);
        EXPECT_FALSE(j.vt.altscreen);

        ::kill(j.p.pid, SIGCONT);
        EXPECT_TRUE(j.waitscreen(shown)) << "after the continue:\n" << j.vt.dump() << "before the stop:\n" << text
                                         << firstdiff(shown, j.vt.state());
        expecttaken(j.p);
        if (!c.after)
            continue;
        j.keys(c.after);
        ASSERT_TRUE(ptyrun::finish(j.p)) << j.vt.dump();
        EXPECT_TRUE(WIFEXITED(j.p.status) && WEXITSTATUS(j.p.status) == 0) << j.p.status;
        EXPECT_NE(cfgtest::slurp(j.tmp / "KOLP.CFG").find(std::string(c.saved) + "\r\n"), std::string::npos)
            << "the edit was not kept through the stop";
        expectgivenback(j.p);
    }
}

TEST(Signals, AfterSigstopContinueTakesTheTerminalAgainAndLooksAtItsSize)
{
    NEED_PTY();
    job_t j;
    ASSERT_TRUE(j.start(CFG));
    j.keys("\r and");
    const std::string shown = j.vt.state();

    ::kill(j.p.pid, SIGSTOP);
    int st = ptyrun::waitstop(j.p);
    ASSERT_TRUE(WIFSTOPPED(st) && WSTOPSIG(st) == SIGSTOP) << st;
    // What a shell does meanwhile: its own settings back, and its lines on the screen.
    ::tcsetattr(j.p.slave, TCSANOW, &j.p.before);
    j.vt.feed("\r\n[1]+  Stopped                 zavuzed\r\n$ fg\r\nzavuzed\r\n");
    ::kill(j.p.pid, SIGCONT);
    EXPECT_TRUE(j.waitscreen(shown)) << j.vt.dump();
    expecttaken(j.p);

    // Stopped again, and continued on a terminal of 24 rows.
    ::kill(j.p.pid, SIGSTOP);
    st = ptyrun::waitstop(j.p);
    ASSERT_TRUE(WIFSTOPPED(st)) << st;
    std::vector<std::string> rows25;
    for (int r = 0; r < 25; ++r)
        rows25.push_back(j.vt.text(r));
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ::ioctl(j.p.fd, TIOCSWINSZ, &ws);
    vterm_set_size(j.vt.vt, 24, 80);
    j.vt.rows = 24;
    ::kill(j.p.pid, SIGCONT);
    double start = ptyrun::nowms();
    auto shows24 = [&] {
        for (int r = 0; r < 24; ++r)
            if (j.vt.text(r) != rows25[static_cast<std::size_t>(r < 23 ? r : 24)])
                return false;
        return true;
    };
    while (!shows24() && ptyrun::nowms() - start < 5000) {
        ptyrun::drain(j.p, 10);
        j.pump();
    }
    EXPECT_TRUE(shows24()) << j.vt.dump();

    j.keys("\r\x1b[21~");
    ASSERT_TRUE(ptyrun::finish(j.p));
    EXPECT_TRUE(WIFEXITED(j.p.status) && WEXITSTATUS(j.p.status) == 0) << j.p.status;
    EXPECT_NE(cfgtest::slurp(j.tmp / "KOLP.CFG").find("BBS = Signalled and\r\n"), std::string::npos);
    expectgivenback(j.p);
}

TEST(Signals, AStopNoShellCouldContinueIsNoStop)
{
    NEED_PTY();
    // Alone in its session, as after `exec zavuzed`, the program's group is
    // an orphan: the system does not stop it, and it must not stay in the
    // state it gives the terminal for a stop.
    job_t j;
    cfgtest::spit(j.tmp / "KOLP.CFG", CFG);
    ASSERT_TRUE(startmain(j.p, j.tmp));
    j.keys("\r and");
    const std::string shown = j.vt.state();
    ::kill(j.p.pid, SIGTSTP);
    EXPECT_EQ(ptyrun::waitstop(j.p, 300), -1) << "it stopped";
    EXPECT_TRUE(j.waitscreen(shown)) << j.vt.dump();
    expecttaken(j.p);
    j.keys("\r\x1b[21~");
    ASSERT_TRUE(ptyrun::finish(j.p));
    EXPECT_NE(cfgtest::slurp(j.tmp / "KOLP.CFG").find("BBS = Signalled and\r\n"), std::string::npos);
}

#endif

// A terminal slow to read: its output held up, as flow control holds it,
// while the program is ended, then read a few bytes at a time. The whole
// restore string still arrives on every way out, a second Ctrl-C or signal
// during it included, and the settings come back.
struct slowcase_t {
    const char *name;
    bool atsize;      // at the size message, else on the main screen
    const char *keys; // typed, or null
    int signal;       // sent `times` times, or 0
    int times;
    int status; // what the shell sees
};

const slowcase_t slowcases[] = {
    {"Ctrl-C twice at the size message", true, "\x03\x03", 0, 0, 130},
    {"SIGINT twice at the size message", true, nullptr, SIGINT, 2, 128 + SIGINT},
    {"SIGTERM at the size message", true, nullptr, SIGTERM, 1, 128 + SIGTERM},
    {"SIGTERM on the main screen", false, nullptr, SIGTERM, 1, 128 + SIGTERM},
    {"Esc on the main screen", false, "\x1b", 0, 0, 0},
};

// Reads 64 bytes at a time, 2 ms apart, until the program has ended and
// said everything. False after 10 s.
bool readslowly(ptyrun::pty_t &p)
{
    const double start = ptyrun::nowms();
    while (ptyrun::nowms() - start < 10000) {
        pollfd pf{p.fd, POLLIN, 0};
        char buf[64];
        ssize_t n = ::poll(&pf, 1, 2) > 0 ? ::read(p.fd, buf, sizeof buf) : 0;
        if (n > 0)
            p.out.append(buf, static_cast<std::size_t>(n));
        int st = 0;
        if (!p.ended && ::waitpid(p.pid, &st, WNOHANG) == p.pid) {
            p.status = st;
            p.ended = true;
        }
        if (p.ended && n <= 0)
            return true;
        ::usleep(2000);
    }
    return false;
}

TEST(Signals, TheRestoreArrivesWholeThroughATerminalSlowToRead)
{
    NEED_PTY();
    for (const slowcase_t &c : slowcases) {
        SCOPED_TRACE(c.name);
        cfgtest::tempdir_t tmp;
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
        ptyrun::pty_t p;
        ASSERT_TRUE(startmain(p, tmp));
        if (c.atsize) {
            ptyrun::resize(p, 25, 79);
            ASSERT_TRUE(ptyrun::waitout(p, "Enlarge it"));
        }
        ptyrun::settle(p);
        ASSERT_EQ(::tcflow(p.slave, TCOOFF), 0);
        if (c.keys)
            ptyrun::write(p, c.keys);
        for (int i = 0; i < c.times; ++i) {
            ::kill(p.pid, c.signal);
            ::usleep(50000);
        }
        ::usleep(600000); // the program waits for the terminal meanwhile
        ASSERT_EQ(::tcflow(p.slave, TCOON), 0);
        ASSERT_TRUE(readslowly(p)) << "the program did not end";
        int status = WIFEXITED(p.status) ? WEXITSTATUS(p.status) : 128 + WTERMSIG(p.status);
        EXPECT_EQ(status, c.status);
        expectgivenback(p);
        EXPECT_EQ(laststate(p.out, "\x1b[?2004h", "\x1b[?2004l"), 0) << "pastes were left bracketed";
        EXPECT_EQ(laststate(p.out, "\x1b[?1000h", "\x1b[?1000l"), 0) << "mouse reports were left on";
    }
}

} // namespace
