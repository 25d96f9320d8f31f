// The real program on a pseudo-terminal: every byte it writes is kept, keys
// go in as a terminal sends them, and every wait is bounded.
#pragma once

#include "common/pty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace ptyrun {

struct pty_t {
    pid_t pid = -1;
    int fd = -1;     // master side
    int slave = -1;  // kept open here, so the terminal's settings outlive the program
    termios before{}; // the terminal's settings before the program started
    std::string out; // every byte the program wrote
    int status = -1; // wait status once it ended
    bool ended = false;
    pty_t() = default;
    pty_t(const pty_t &) = delete;
    pty_t &operator=(const pty_t &) = delete;
    // A program still running when the test gives up is killed.
    ~pty_t()
    {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        for (int f : {fd, slave})
            if (f >= 0)
                ::close(f);
    }
};

inline double nowms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// How the program is started, beyond the defaults.
struct startopts_t {
    std::vector<int> ignored; // signals it starts with ignored, as under nohup
    // A session of its own with the pty as its controlling terminal, as a
    // login gives it. Without, it gets a process group of its own in the
    // test's session, as a shell's job does: a stop signal stops such a
    // group, while one alone in its session (an orphan) never stops.
    bool ownsession = true;
    std::vector<std::string> args; // after the program's name
    std::vector<std::string> env;  // extra "NAME=value" entries
    rlim_t aslimit = 0;            // an address-space limit in bytes; 0: none
    int rows = 25, cols = 80;      // the terminal's size at start
};

// Starts `prog` in `dir` on an 80 x 25 pty with TERM `term` and locale
// `lang`, PATH kept to the system's directories. False when it cannot.
inline bool start(pty_t &p, const std::string &prog, const std::string &dir, const char *term = "xterm-256color",
                  const char *lang = "C.UTF-8", const startopts_t &o = {})
{
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.cols);
    if (::openpty(&p.fd, &p.slave, nullptr, nullptr, &ws) != 0)
        return false;
    ::tcgetattr(p.slave, &p.before);
    p.pid = ::fork();
    if (p.pid < 0)
        return false;
    if (p.pid == 0) {
        ::close(p.fd);
        if (o.ownsession) {
            if (::login_tty(p.slave) != 0)
                ::_exit(125);
        } else {
            ::setpgid(0, 0);
            for (int f = 0; f < 3; ++f)
                ::dup2(p.slave, f);
            ::close(p.slave);
        }
        for (int sig : o.ignored)
            ::signal(sig, SIG_IGN);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::setenv("TERM", term, 1);
        ::setenv("LANG", lang, 1);
        ::setenv("LC_ALL", lang, 1);
        ::setenv("PATH", "/usr/bin:/bin", 1);
        ::unsetenv("ESCDELAY");
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        for (const char *v : {"NO_COLOR", "ZAVUZED_THEME", "ZAVUZED_READER"}) // the user's, not the test's
            ::unsetenv(v);
        for (const std::string &e : o.env)
            ::putenv(const_cast<char *>(e.c_str()));
        if (o.aslimit) {
            rlimit lim{o.aslimit, o.aslimit};
            ::setrlimit(RLIMIT_AS, &lim);
        }
        std::vector<char *> argv = {const_cast<char *>(prog.c_str())};
        for (const std::string &a : o.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    ::fcntl(p.fd, F_SETFL, ::fcntl(p.fd, F_GETFL) | O_NONBLOCK);
    return true;
}

// Gives the terminal a new size, as a sysop resizing the window does: the
// program gets its SIGWINCH.
inline void resize(pty_t &p, int rows, int cols)
{
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(p.fd, TIOCSWINSZ, &ws);
}

// Reads what is there; false once the program has hung up.
inline bool drain(pty_t &p, int waitms)
{
    pollfd pf{p.fd, POLLIN, 0};
    if (::poll(&pf, 1, waitms) <= 0)
        return true;
    char buf[65536];
    ssize_t n = ::read(p.fd, buf, sizeof buf);
    if (n > 0) {
        p.out.append(buf, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Reads until the program has been quiet for `quietms` after some output,
// or for `firstms` before any came, or `limitms` have passed.
inline void settle(pty_t &p, double quietms = 60, double firstms = 1000, double limitms = 5000)
{
    double start = nowms(), last = -1;
    std::size_t had = p.out.size();
    while (nowms() - start < limitms) {
        if (!drain(p, 10))
            return;
        if (p.out.size() != had) {
            had = p.out.size();
            last = nowms();
        } else if (last >= 0 ? nowms() - last >= quietms : nowms() - start >= firstms) {
            return;
        }
    }
}

// Reads until what the program wrote from `from` on holds `text`; false
// after `limitms`.
inline bool waitout(pty_t &p, const std::string &text, std::size_t from = 0, double limitms = 10000)
{
    double start = nowms();
    while (p.out.find(text, std::min(from, p.out.size())) == std::string::npos) {
        if (nowms() - start > limitms || !drain(p, 10))
            return p.out.find(text, std::min(from, p.out.size())) != std::string::npos;
    }
    return true;
}

// Waits up to `limitms` for the program to stop (a stop signal); reads its
// output meanwhile. The wait status once it stopped, else -1.
inline int waitstop(pty_t &p, double limitms = 10000)
{
    double start = nowms();
    while (nowms() - start < limitms) {
        drain(p, 10);
        int st = 0;
        pid_t got = ::waitpid(p.pid, &st, WNOHANG | WUNTRACED);
        if (got == p.pid && WIFSTOPPED(st))
            return st;
        if (got == p.pid) {
            p.status = st;
            p.ended = true;
            return -1;
        }
    }
    return -1;
}

// Writes `bytes` to the program at once, reading what it says meanwhile;
// no wait for an answer.
inline void write(pty_t &p, const std::string &bytes)
{
    std::size_t done = 0;
    double start = nowms();
    while (done < bytes.size() && nowms() - start < 5000) {
        ssize_t n = ::write(p.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else
            drain(p, 10);
    }
}

// Sends `keys` and waits for the program to answer them (a key that
// changes nothing is answered by silence).
inline void send(pty_t &p, const std::string &keys)
{
    std::size_t done = 0;
    double start = nowms();
    while (done < keys.size() && nowms() - start < 5000) {
        ssize_t n = ::write(p.fd, keys.data() + done, keys.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else
            drain(p, 10);
    }
    settle(p, 30, 300);
}

// Waits up to `limitms` for the program to end, reading its output; kills
// it if it does not. True when it ended by itself. The pty stays open.
inline bool finish(pty_t &p, double limitms = 10000)
{
    double start = nowms();
    for (;;) {
        drain(p, 10);
        int st = 0;
        if (::waitpid(p.pid, &st, WNOHANG) == p.pid) {
            p.status = st;
            p.ended = true;
            // What it wrote last may still wait in the pty.
            for (std::size_t had = p.out.size();; had = p.out.size())
                if (!drain(p, 20) || p.out.size() == had)
                    break;
            return true;
        }
        if (nowms() - start > limitms) {
            ::kill(p.pid, SIGKILL);
            ::waitpid(p.pid, &p.status, 0);
            p.ended = true;
            return false;
        }
    }
}

// The first byte of `out` that is a control byte (below 0x20, 0x7F, a C1
// byte 0x80..0x9F that is no part of a well-formed UTF-8 sequence, or a C1
// control encoded in UTF-8) other
// than a part of an escape sequence a terminal writer sends (CSI, a
// character-set choice, keypad mode, save and restore of the cursor, a
// window title of printable text) or a
// plain CR, LF, BS, TAB, SO or SI. npos when there is none.
inline std::size_t straycontrol(const std::string &out, std::string *what = nullptr)
{
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(out[i]); };
    auto fail = [&](std::size_t i, const char *why) {
        if (what)
            *what = why;
        return i;
    };
    std::size_t i = 0;
    while (i < out.size()) {
        unsigned char c = b(i);
        if (c == 0x1B) {
            if (i + 1 >= out.size())
                return fail(i, "an escape at the very end");
            unsigned char n = b(i + 1);
            if (n == '[') {
                std::size_t j = i + 2;
                while (j < out.size() && b(j) >= 0x30 && b(j) <= 0x3F)
                    ++j;
                while (j < out.size() && b(j) >= 0x20 && b(j) <= 0x2F)
                    ++j;
                if (j >= out.size() || b(j) < 0x40 || b(j) > 0x7E)
                    return fail(i, "a broken CSI sequence");
                i = j + 1;
            } else if (n == '(' || n == ')' || n == '*' || n == '+') {
                if (i + 2 >= out.size() || b(i + 2) < 0x30 || b(i + 2) > 0x7E)
                    return fail(i, "a broken character-set choice");
                i += 3;
            } else if (n == '=' || n == '>' || n == '7' || n == '8' || n == 'M') {
                i += 2;
            } else if (n == ']' && i + 3 < out.size() && (b(i + 2) == '0' || b(i + 2) == '2') && b(i + 3) == ';') {
                // The window's title: printable text up to a BEL.
                std::size_t j = i + 4;
                while (j < out.size() && b(j) >= 0x20 && b(j) != 0x7F)
                    ++j;
                if (j >= out.size() || b(j) != 0x07)
                    return fail(i, "a broken or unsafe title");
                i = j + 1;
            } else {
                return fail(i, "an escape no terminal writer sends");
            }
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            if (c != '\r' && c != '\n' && c != '\b' && c != '\t' && c != 0x0E && c != 0x0F)
                return fail(i, "a raw control byte");
            ++i;
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        // UTF-8: a lead byte and its continuation bytes, or a stray byte.
        std::size_t len = c >= 0xF0 ? (c <= 0xF4 ? 4 : 0) : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len && i + len <= out.size()) {
            bool ok = true;
            for (std::size_t k = 1; k < len; ++k)
                ok = ok && (b(i + k) & 0xC0) == 0x80;
            // A C1 control written as UTF-8 acts as one on some terminals.
            if (ok && c == 0xC2 && b(i + 1) <= 0x9F)
                return fail(i, "a C1 control in UTF-8");
            if (ok) {
                i += len;
                continue;
            }
        }
        if (c >= 0x80 && c <= 0x9F)
            return fail(i, "a raw C1 control byte");
        ++i; // another 8-bit byte (an 8-bit locale): no control
    }
    return std::string::npos;
}

} // namespace ptyrun
