/*
 * Runs a child program on a pseudo-terminal and plays the terminal for it. Output read from the
 * master goes both to a byte log and into the libvterm screen, which the row and bar checks then
 * look at. What libvterm has to send, key presses and replies alike, collects in `pending` until
 * flushpending writes it. A session starts with ptystart, alternates key sends with ptyburst, and
 * ends with ptyclose, which also frees the screen, so cells must be read before it.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

double nowms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

namespace {

void termreply(const char *bytes, size_t len, void *user)
{
    // Only queues: libvterm calls this while it parses output or encodes a key, and the write is
    // left to flushpending.
    static_cast<ptysession_t *>(user)->pending.append(bytes, len);
}

int termprop(VTermProp prop, VTermValue *val, void *user)
{
    if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<ptysession_t *>(user)->cursorvisible = val->boolean != 0;
    return 1;
}

// libvterm takes these by position; the fourth slot is the one for terminal property changes.
const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr, nullptr, nullptr, termprop, nullptr, nullptr, nullptr, nullptr,
};

// Sends what the emulated terminal owes the program (key bytes, replies to
// queries). The pty buffer takes a few bytes at once, so a short write is
// only retried, never dropped.
void flushpending(ptysession_t &s)
{
    size_t done = 0;
    while (done < s.pending.size()) {
        ssize_t n = write(s.fd, s.pending.data() + done, s.pending.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The master is non-blocking, so a full buffer shows as EAGAIN; wait up to 100 ms for
            // room, then try again.
            pollfd p{s.fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    s.pending.clear();
}

// Reads what is there now. False once the slave side has closed.
bool readsome(ptysession_t &s, burst_t *b, double when)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n > 0) {
            if (b) {
                // All that is drained in one call gets the same time, the one the caller took when
                // poll returned, so parsing the bytes does not delay the stamp.
                if (b->first < 0)
                    b->first = when;
                b->last = when;
                b->bytes += size_t(n);
            }
            s.output.append(buf, size_t(n));
            vterm_input_write(s.vt, buf, size_t(n));
            // A program may wait for the answer to a terminal query before it draws on, so replies
            // leave before the next read.
            flushpending(s);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        s.hungup = true; // EIO or end of file: nobody holds the slave any more
        return false;
    }
}

int pollfor(pollfd *fds, nfds_t n, double ms)
{
    if (ms < 0)
        ms = 0;
    timespec ts{};
    ts.tv_sec = time_t(ms / 1e3);
    // 1500.25 ms becomes 1 s and 500250000 ns; whole milliseconds would be too coarse for the 0.1
    // ms waits of ptywaitexit.
    ts.tv_nsec = long((ms - double(ts.tv_sec) * 1e3) * 1e6);
    int r;
    do
        r = ppoll(fds, n, &ts, nullptr);
    while (r < 0 && errno == EINTR);
    return r;
}

void reap(ptysession_t &s, int flags)
{
    // A status of 0 or more means already reaped; waiting for the pid again would fail.
    if (s.pid > 0 && s.status < 0) {
        int st = 0;
        if (waitpid(s.pid, &st, flags) == s.pid)
            s.status = st;
    }
}

} // namespace

bool ptystart(ptysession_t &s, const std::vector<std::string> &argv, const std::string &dir,
              std::string &err)
{
    winsize ws{};
    ws.ws_row = PTY_ROWS;
    ws.ws_col = PTY_COLS;
    s.vt = vterm_new(PTY_ROWS, PTY_COLS);
    vterm_set_utf8(s.vt, 1);
    // libvterm keeps the address of `s` for its callbacks, so the session must stay where it is
    // until ptyclose.
    vterm_output_set_callback(s.vt, termreply, &s);
    s.vs = vterm_obtain_screen(s.vt);
    vterm_screen_set_callbacks(s.vs, &SCREEN_CALLBACKS, &s);
    vterm_screen_enable_altscreen(s.vs, 1);
    vterm_screen_reset(s.vs, 1);

    std::vector<char *> args;
    // The pointers borrow the strings of `argv`, which outlive the fork and exec below.
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    // Taken before the fork, so the first frame's time includes fork, exec and loading.
    s.started = nowms();
    s.pid = forkpty(&s.fd, nullptr, nullptr, &ws);
    if (s.pid < 0) {
        err = std::string("forkpty: ") + std::strerror(errno);
        return false;
    }
    if (s.pid == 0) {
        // The child leaves by _exit, which does not flush stdio buffers copied from the parent. As
        // in a shell, 126 and 127 tell a failed start from the program's own status.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        for (const char *v : {"ESCDELAY", "LINES", "COLUMNS", "TERMCAP", "NCURSES_NO_UTF8_ACS", "TMUX", "NO_COLOR",
                              "ZAVUZED_THEME", "ZAVUZED_READER"})
            unsetenv(v);
        execvp(args[0], args.data());
        _exit(127);
    }
    // readsome reads until EAGAIN, so a blocking master would hang it once the output is drained.
    fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) | O_NONBLOCK);
    // A kernel without this call gives -1, and ptywaitexit then falls back to polling with
    // waitpid.
    s.pidfd = int(syscall(SYS_pidfd_open, s.pid, 0));
    return true;
}

burst_t ptyburst(ptysession_t &s, double quietms, double firstms)
{
    burst_t b;
    b.from = s.output.size();
    double begin = nowms();
    while (!s.hungup) {
        double now = nowms();
        // Before the first byte the limit runs from the start of the call, afterwards from the
        // last byte: with quietms 30 and a last byte 10 ms ago, 20 ms are left.
        double wait = b.first < 0 ? firstms - (now - begin) : quietms - (now - b.last);
        if (wait <= 0)
            break;
        pollfd p{s.fd, POLLIN, 0};
        int r = pollfor(&p, 1, wait);
        double when = nowms();
        if (r > 0)
            readsome(s, &b, when);
    }
    return b;
}

static double sendkey(ptysession_t &s, VTermKey key)
{
    // Older replies go out first, so that the timed write holds the key alone.
    flushpending(s);
    vterm_keyboard_key(s.vt, key, VTERM_MOD_NONE);
    double t = nowms();
    flushpending(s);
    return t;
}

double ptysenddown(ptysession_t &s) { return sendkey(s, VTERM_KEY_DOWN); }
double ptysendesc(ptysession_t &s) { return sendkey(s, VTERM_KEY_ESCAPE); }

double ptywaitexit(ptysession_t &s, double limitms)
{
    double begin = nowms();
    while (s.status < 0) {
        double left = limitms - (nowms() - begin);
        if (left <= 0)
            break;
        pollfd p[2] = {{s.fd, short(s.hungup ? 0 : POLLIN), 0}, {s.pidfd, POLLIN, 0}};
        // Without a pidfd the child is looked for every 0.1 ms.
        int r = s.pidfd >= 0 ? pollfor(p, 2, left) : pollfor(p, 1, left < 0.1 ? left : 0.1);
        double when = nowms();
        if (r > 0 && (p[0].revents & (POLLIN | POLLHUP)) && !s.hungup)
            readsome(s, nullptr, when);
        if (s.pidfd >= 0 ? (r > 0 && (p[1].revents & POLLIN)) : true) {
            reap(s, s.pidfd >= 0 ? 0 : WNOHANG);
            if (s.status >= 0) {
                // Output written just before the exit can still sit in the pty, so drain it once
                // more.
                if (!s.hungup)
                    readsome(s, nullptr, when);
                return when;
            }
        }
    }
    return -1;
}

void ptyclose(ptysession_t &s)
{
    if (s.pid > 0 && s.status < 0) {
        // SIGKILL cannot be caught, so the blocking wait that follows comes to an end.
        kill(s.pid, SIGKILL);
        reap(s, 0);
    }
    if (s.fd >= 0)
        close(s.fd);
    if (s.pidfd >= 0)
        close(s.pidfd);
    if (s.vt)
        vterm_free(s.vt);
    s.fd = s.pidfd = -1;
    s.vt = nullptr;
    s.vs = nullptr;
}

static void pututf8(std::string &out, uint32_t c)
{
    // The leading byte tells the length, the others carry six bits each: U+2500 takes three bytes,
    // E2 94 80.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string ptyrowtext(const ptysession_t &s, int row)
{
    std::string out;
    for (int col = 0; col < PTY_COLS; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(s.vs, VTermPos{row, col}, &cell);
        // A cell never written holds 0 and is given as a blank, which keeps the columns in place.
        pututf8(out, cell.chars[0] ? cell.chars[0] : ' ');
        // A double-width character fills two cells; the second has no text of its own.
        if (cell.width == 2)
            ++col;
    }
    return out;
}

bool ptyisbar(const ptysession_t &s, int row, int c1, int c2, int beside)
{
    VTermScreenCell first{}, other{};
    vterm_screen_get_cell(s.vs, VTermPos{row, c1}, &first);
    for (int col = c1 + 1; col <= c2; ++col) {
        vterm_screen_get_cell(s.vs, VTermPos{row, col}, &other);
        if (!vterm_color_is_equal(&first.bg, &other.bg))
            return false;
    }
    vterm_screen_get_cell(s.vs, VTermPos{row, beside}, &other);
    return !vterm_color_is_equal(&first.bg, &other.bg);
}
