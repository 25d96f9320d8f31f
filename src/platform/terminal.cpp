// The terminal backend. terminfo says what the terminal's strings are;
// the drawing itself is our own (screenout), one write per present, and
// keys are read raw and decoded by keydecode. The terminal is given back
// on every way out through terminalsig.cpp's one restore; the state of
// both files is the record `termstate` (terminalstate.h).
#include "platform/terminal.h"

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/platform.h"
#include "platform/screenout.h"
#include "platform/spoken.h"
#include "platform/terminalcaps.h"
#include "platform/terminalstate.h"
#include "platform/theme.h"
#include "platform/wraptext.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <term.h> // terminfo only: curses.h has a getch of its own

namespace {

// Draws: waits as long as the terminal takes, and ends the program as
// gone() does when the terminal has hung up.
void send(const std::string &s)
{
    std::size_t off = 0;
    while (off < s.size()) {
        ssize_t w = write(STDOUT_FILENO, s.data() + off, s.size() - off);
        if (w > 0)
            off += static_cast<std::size_t>(w);
        else if (w < 0 && errno == EINTR)
            continue;
        else if (w < 0 && errno == EAGAIN) {
            struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
            poll(&p, 1, 1000);
        } else
            gone();
    }
}

void querysize()
{
    struct winsize ws {};
    int rows = 0, cols = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    if (rows <= 0 || cols <= 0) {
        // A line that does not know its size (a serial line): the user may
        // say it in LINES and COLUMNS, else it is taken to fit. terminfo's
        // lines#24 is only a default, and would keep the picture away.
        const char *l = std::getenv("LINES"), *c = std::getenv("COLUMNS");
        rows = l ? std::atoi(l) : 0;
        cols = c ? std::atoi(c) : 0;
    }
    termstate.out.rows = rows > 0 ? rows : SCR_ROWS;
    termstate.out.cols = cols > 0 ? cols : SCR_COLS;
}

// The bytes of the message shown while the terminal is too small, on a
// terminal just cleared.
std::string sizemessage()
{
    const outstate_t &out = termstate.out;
    std::string text = "ZAVUZED needs a terminal of at least " + std::to_string(SCR_COLS) + " x " +
                       std::to_string(SCR_MINROWS) + "; this one is " + std::to_string(out.cols) + " x " +
                       std::to_string(out.rows) + ". Enlarge it to go on, or press Ctrl-C to leave without saving.";
    std::vector<std::string> ls = wraptext(text, static_cast<std::size_t>(out.cols));
    std::string o;
    for (int r = 0; r < static_cast<int>(ls.size()) && r < out.rows && r < SCR_ROWS; ++r) {
        std::string line = ls[static_cast<std::size_t>(r)];
        if (r == out.rows - 1 && !termstate.caps.lastcell && static_cast<int>(line.size()) >= out.cols)
            line.pop_back(); // writing the bottom-right cell would scroll
        o += termstate.caps.cup[r * SCR_COLS] + line;
    }
    return o;
}

// No real screen shows more rows or columns than this. Beyond them the
// cells are left in the terminal's own colours, so that answering any
// size costs at most this squared in blanks.
constexpr int PAINTMAX = 1000;

// On a larger terminal without background erase the clear leaves the cells
// beyond the picture in the terminal's own colours: they are painted in the
// clear's black, so that the picture looks the same on any colour theme.
std::string paintbeyond()
{
    if (termstate.caps.bce || termstate.caps.colours == CL_MONO)
        return {};
    const int rows = std::min(termstate.out.rows, PAINTMAX), cols = std::min(termstate.out.cols, PAINTMAX);
    const int pictrows = std::min<int>(rows, SCR_ROWS);
    std::string o;
    for (int r = 0; r < rows; ++r) {
        int from = r < pictrows ? SCR_COLS : 0;
        bool lastcell = r == termstate.out.rows - 1 && cols == termstate.out.cols;
        int n = cols - from - (lastcell && !termstate.caps.lastcell ? 1 : 0);
        if (n > 0)
            o += param(termstate.cupcap, r, from) + std::string(static_cast<std::size_t>(n), ' ');
    }
    if (!o.empty())
        termstate.out.row = termstate.out.col = -1;
    return o;
}

// Brings the terminal up to date after a resize, a continue or at the
// first present: the whole screen is drawn again, or the size message.
void checksize()
{
    if (!termstate.sig.resized)
        return;
    termstate.sig.resized = 0;
    char drain[64];
    while (read(termstate.sig.wakepipe[0], drain, sizeof drain) > 0) {
    }
    querysize();
    bool small = termstate.out.rows < SCR_MINROWS || termstate.out.cols < SCR_COLS;
    outforget(termstate.out);
    std::string o = outclear(termstate.out, termstate.caps);
    if (small) {
        o += sizemessage();
        outforget(termstate.out);
    } else {
        if (termstate.toosmall)
            keydroppaste(termstate.kd); // a paste begun at the message is not acted on, even where it ends now
        o += paintbeyond();
    }
    send(o);
    termstate.toosmall = small;
}

int16_t tmvideomode() { return termstate.mono ? 7 : 3; }

// Hands the details of a mouse report or paste that keynext just gave out
// on to the platform.
void passevent()
{
    if (termstate.kd.lastevent == KE_MOUSE) {
        // The cell of the picture under the pointer, as the screen is mapped
        // to this terminal's rows; -1 for none.
        mouse_t m = termstate.kd.mouse;
        m.row = m.col >= 0 && m.col < SCR_COLS ? termtovideorow(m.row, termstate.out.rows) : -1;
        if (m.row < 0)
            m.col = -1;
        postmouse(m);
    } else if (termstate.kd.lastevent == KE_PASTE) {
        postpaste(std::move(termstate.kd.pasted));
    }
}

// While the terminal is too small, what is typed is decoded as always and
// dropped: a paste or a mouse report stays one whole event, so that none
// of its bytes counts as a key, and only a Ctrl-C typed as a key leaves,
// without saving, with the shell's status for an interrupt.
void dropsmall()
{
    for (;;) {
        int k = keynext(termstate.kd);
        if (k < 0)
            return;
        if (k == 3)
            progexit(130);
    }
}

// Brings the terminal up to what video memory shows, unless the size
// message stands there.
void present()
{
    checksize();
    if (termstate.toosmall)
        return;
    static uint8_t themed[VIDSIZE];
    const uint8_t *vid = vidmem;
    if (termstate.theme != THEME_NORMAL) {
        themevid(termstate.theme, vidmem, themed);
        vid = themed;
    }
    spokenout_t o = outspoken(termstate.out, termstate.caps, vid, getcursor(), takespan());
    bool sent = false;
    const std::string *parts[] = {&o.blank, o.restlast ? &o.span : &o.rest, o.restlast ? &o.rest : &o.span};
    for (const std::string *part : parts) {
        if (part->empty())
            continue;
        if (sent) { // updates the terminal reads apart
            tcdrain(STDOUT_FILENO);
            struct timespec gap = {0, SPOKEN_GAPMS * 1000000L};
            nanosleep(&gap, nullptr);
        }
        send(*part);
        sent = true;
    }
    parklater(o.park);
}

// Waits for input, a resize or a continue, or for the decoder's delay to
// pass, and feeds what came to the decoder.
void waitinput()
{
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {termstate.sig.wakepipe[0], POLLIN, 0}};
    int n = poll(fds, 2, parkwait(keydelay(termstate.kd, std::max<int>(termstate.escdelay, escwait()))));
    if (n < 0 && errno != EINTR)
        gone();
    if (n == 0 && !parkdue())
        keytimeout(termstate.kd);
    // Keys are read before a resize is looked at, so that keys typed at
    // the size message are dropped even when they come with the resize.
    if (n <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    uint8_t buf[256];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0)
        gone();
    for (ssize_t i = 0; i < got; ++i)
        keyfeed(termstate.kd, buf[i]);
}

int16_t tmreadkey()
{
    for (;;) {
        if (termstate.toosmall) {
            dropsmall();
        } else if (int k = keynext(termstate.kd); k >= 0) {
            passevent();
            keyheard(static_cast<int16_t>(k), termstate.kd.lastevent == KE_DIGIT);
            return static_cast<int16_t>(k);
        }
        present();
        waitinput();
    }
}

void tmnothing() {}

// The terminal given back; progexit then ends the program.
void tmexit(int) { terminal_stop(); }

const backend_t terminalbackend = {tmvideomode, tmreadkey, tmnothing, tmnothing, tmexit};

// What takes the terminal over: sent at start and again after a stop.
std::string initstring()
{
    std::string modeson, modesoff;
    inputmodes(termstate.wantmouse, modeson, modesoff);
    std::string titleon, titleoff;
    titlemodes(termstate.title, titleon, titleoff);
    return capstr("smcup") + termstate.caps.enacs + capstr("smkx") + (nowrap() ? capstr("rmam") : "") + modeson +
           titleon;
}

// What gives the terminal back: sent at the end, on a fatal signal and
// before a stop.
std::string restorestring()
{
    std::string modeson, modesoff, titleon, titleoff;
    inputmodes(termstate.wantmouse, modeson, modesoff);
    titlemodes(termstate.title, titleon, titleoff);
    // The modes first, so that no cut to the signal handlers' buffer can lose them.
    const outcaps_t &caps = termstate.caps;
    std::string s = modesoff + titleoff + capstr("sgr0") + (caps.smacs.empty() ? "" : caps.rmacs) + capstr("cnorm") +
                    capstr("rmkx") + (nowrap() ? capstr("smam") : "");
    std::string rmcup = capstr("rmcup");
    if (rmcup.empty()) // no second screen to leave: leave none of the picture behind
        s += termstate.caps.clear;
    return s + rmcup;
}

// `s` into fixed storage for the signal handlers.
void keepfixed(const std::string &s, char *buf, std::size_t max, std::size_t &len)
{
    len = std::min(s.size(), max);
    std::memcpy(buf, s.data(), len);
}

// How typed bytes of 0x80 and up read in a locale of another 8-bit set.
void highmap(locale_t loc)
{
    locale_t prev = uselocale(loc);
    for (int b = 0x80; b < 0x100; ++b) {
        char c = static_cast<char>(b);
        wchar_t w = 0;
        std::mbstate_t ms{};
        std::size_t n = std::mbrtowc(&w, &c, 1, &ms);
        int cp = n == 1 ? unitocp437(static_cast<char32_t>(w)) : -1;
        termstate.kd.high[b - 0x80] = static_cast<int16_t>(cp >= 0x80 ? cp : -1);
    }
    uselocale(prev);
}

// The character set of the user's locale, read without changing the
// program's own (CP437 bytes must not be case-mapped by a Latin-1 locale).
int localecharset(locale_t &loc)
{
    loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!loc)
        loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    return loc ? charsetof(nl_langinfo_l(CODESET, loc)) : CS_OTHER;
}

bool samedevice(int a, int b)
{
    struct stat sa {}, sb {};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

} // namespace

bool terminal_caps(const char *term, int charset, outcaps_t &c, std::string &err, int theme)
{
    TERMINAL *prev = set_curterm(nullptr);
    bool ok = loadterm(term, -1, err);
    if (ok) {
        c = outcaps_t{};
        fillcaps(c, charset, theme == THEME_MONO);
        del_curterm(cur_term);
    }
    set_curterm(prev);
    return ok;
}

bool terminal_lineonly() { return noaddressing(nullptr); }

void terminal_setmouse(bool on) { termstate.wantmouse = on; }

void terminal_settitle(const std::string &t) { termstate.title = t; }

void terminal_settheme(int theme) { termstate.theme = theme; }

namespace {

// The terminal's settings for raw keys and unprocessed output, from those it had.
void makeraw()
{
    sigstate_t &sg = termstate.sig;
    sg.rawin = sg.savedin;
    sg.rawin.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    sg.rawin.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    sg.rawin.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    sg.rawin.c_cc[VMIN] = 1;
    sg.rawin.c_cc[VTIME] = 0;
    sg.rawout = sg.savedout;
    sg.rawout.c_oflag &= ~static_cast<tcflag_t>(OPOST);
}

// What the terminal's description and the user's locale say: the writer's
// strings, the keys, the Esc delay, the strings that take and give back.
void learnterminal()
{
    locale_t loc = static_cast<locale_t>(0);
    int charset = localecharset(loc);
    termstate.caps = outcaps_t{};
    termstate.mono = !hascolours(); // the terminal's own, whatever the theme
    fillcaps(termstate.caps, charset, termstate.theme == THEME_MONO);
    keyinit(termstate.kd, charset);
    addterminfokeys(termstate.kd);
    if (charset == CS_OTHER && loc)
        highmap(loc);
    if (loc)
        freelocale(loc);
    termstate.escdelay = escdelayms(std::getenv("ESCDELAY"));
    termstate.cupcap = capstr("cup");
    keepfixed(initstring(), termstate.sig.initbuf, INITMAX, termstate.sig.initlen);
    keepfixed(restorestring(), termstate.sig.restorebuf, RESTOREMAX, termstate.sig.restorelen);
}

void closefd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Undoes whatever terminal_start has done, in the reverse order: the
// terminal's settings and modes, the handlers, the pipe and the second
// description, terminfo. The one way back, for a start that fails half
// way and for terminal_stop alike; each step is skipped where it was not
// done.
void undostart()
{
    termstate.sig.running = 0; // a continue from now on takes nothing back
    // The restore string in full, waiting a bounded time for a terminal
    // slow to read it, and the settings; what was typed for us and left
    // unread is dropped, so that none of it reaches the shell.
    restoreterminal();
    removehandlers();
    closefd(termstate.sig.wakepipe[0]);
    closefd(termstate.sig.wakepipe[1]);
    closefd(termstate.sig.sigout);
    if (cur_term)
        del_curterm(cur_term);
    setbackend(nullptr);
}

} // namespace

bool terminal_start(std::string &err)
{
    if (termstate.started)
        return true;
    err.clear();
    do {
        if (!isatty(STDIN_FILENO)) {
            err = "standard input is not a terminal";
            break;
        }
        if (!isatty(STDOUT_FILENO)) {
            err = "standard output is not a terminal";
            break;
        }
        if (!loadterm(nullptr, STDOUT_FILENO, err))
            break;
        learnterminal();
        if (tcgetattr(STDIN_FILENO, &termstate.sig.savedin) != 0) {
            err = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
            break;
        }
        termstate.sig.outseparate = !samedevice(STDIN_FILENO, STDOUT_FILENO);
        if (termstate.sig.outseparate && tcgetattr(STDOUT_FILENO, &termstate.sig.savedout) != 0)
            termstate.sig.outseparate = false;
        makeraw();
        if (pipe2(termstate.sig.wakepipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            err = std::string("cannot create a pipe: ") + std::strerror(errno);
            break;
        }
        termstate.sig.sigout = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (termstate.sig.sigout >= 0 && !samedevice(termstate.sig.sigout, STDOUT_FILENO))
            closefd(termstate.sig.sigout);
        installhandlers();
        termstate.sig.running = 1;
        if (tcsetattr(STDIN_FILENO, TCSADRAIN, &termstate.sig.rawin) != 0) {
            err = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
            break;
        }
        termstate.sig.active = 1;
        if (termstate.sig.outseparate)
            tcsetattr(STDOUT_FILENO, TCSADRAIN, &termstate.sig.rawout);
    } while (false);
    if (!err.empty()) {
        undostart();
        return false;
    }
    termstate.started = true;
    if (!termstate.atexitdone) {
        std::atexit(terminal_stop);
        termstate.atexitdone = true;
    }
    termstate.out = outstate_t{};
    termstate.toosmall = false;
    termstate.sig.resized = 1; // the first present draws everything
    send(initstring());
    setbackend(&terminalbackend);
    return true;
}

void terminal_stop()
{
    if (!termstate.started)
        return;
    termstate.started = false;
    undostart();
}
