// The terminal backend. terminfo says what the terminal's strings are;
// the drawing itself is our own (screenout), one write per present, and
// keys are read raw and decoded by keydecode. The terminal is given back
// on every way out, from signal handlers with async-signal-safe calls only.
#include "platform/terminal.h"

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/platform.h"
#include "platform/screenout.h"
#include "platform/spoken.h"
#include "platform/terminalcaps.h"
#include "platform/theme.h"
#include "platform/wraptext.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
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

// --- the running backend ------------------------------------------------

constexpr std::size_t RESTOREMAX = 512;
constexpr std::size_t INITMAX = 1024; // room for the modes and a title of 200 bytes

outcaps_t caps;
outstate_t out;
keydecoder_t kd;
int escdelay = 50;
bool mono = false;
bool wantmouse = true;
int theme = THEME_NORMAL;
std::string title; // the window's title while we run, "" for none
bool started = false;
bool toosmall = false;
std::string cupcap;     // terminfo's cursor address, for cells beyond the picture
std::string stopstring; // the restore string, for the normal path

// Signals whose default action ends the process, besides the real-time ones.
constexpr int fatalsigs[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

template <class F> void eachfatal(F f)
{
    for (int sig : fatalsigs)
        f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        f(sig);
}

// Raised by the processor for the instruction that runs; it raises them
// again by itself when that instruction runs again.
bool faultsig(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

bool atexitdone = false;

// What the signal handlers read and write, in fixed storage. terminal_start
// fills it before it installs the handlers and terminal_stop empties it
// after it has removed them, so that no handler ever sees it half made; while
// they are installed only the three flags change, each one sig_atomic_t
// that the handlers and the program both write.
struct sigstate_t {
    char restorebuf[RESTOREMAX]; // what gives the terminal back
    std::size_t restorelen = 0;
    char initbuf[INITMAX]; // what takes it again after a stop
    std::size_t initlen = 0;
    struct termios savedin, savedout; // as the terminal was before we took it
    struct termios rawin, rawout;     // as we run it
    bool outseparate = false;         // standard output is another terminal than standard input
    int wakepipe[2] = {-1, -1};       // wakes the key wait for a resize or a continue
    int sigout = -1;                  // the terminal opened anew, non-blocking, for sigwrite
    volatile sig_atomic_t active = 0;  // the terminal is in our modes now
    volatile sig_atomic_t running = 0; // between start and stop, stopped or not
    volatile sig_atomic_t resized = 0; // the size, or the whole screen, must be looked at again
    // The handlers there were before ours, and which signals have ours.
    struct sigaction oldact[NSIG];
    bool installed[NSIG];
    bool ignoredatstart[NSIG];
    struct sigaction fatalact, stopact;
    struct sigaction oldwinch, oldcont;
    std::terminate_handler oldterminate = nullptr;
    // The handlers run on a stack of their own, so that a stack overflow too
    // gives the terminal back.
    alignas(16) char stack[128 * 1024];
    stack_t oldstack;
    bool ownstack = false;
    bool handlers = false; // ours are installed
};
sigstate_t sg;



// Writes `buf` to the terminal from a signal handler. Output that cannot go
// out at once is given up rather than waited for, so a stuck terminal
// cannot keep a dying or stopping program alive. It goes through `sigout`,
// a description of the terminal of the handlers' own that never blocks:
// switching standard output itself to non-blocking would switch the
// shell's too, and a second signal arriving meanwhile could end the
// program before it switched back. Without one, it waits for room briefly.
void sigwrite(const char *buf, std::size_t len)
{
    const int fd = sg.sigout >= 0 ? sg.sigout : STDOUT_FILENO;
    std::size_t off = 0;
    while (off < len) {
        if (sg.sigout < 0) {
            struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&p, 1, 100) <= 0)
                break;
        }
        ssize_t w = write(fd, buf + off, len - off);
        if (w > 0)
            off += static_cast<std::size_t>(w);
        else if (!(w < 0 && errno == EINTR))
            break;
    }
}

// Gives the terminal back; async-signal-safe.
void restoreraw()
{
    if (!sg.active)
        return;
    sg.active = 0;
    sigwrite(sg.restorebuf, sg.restorelen);
    tcflush(STDIN_FILENO, TCIFLUSH); // what was typed for us is no command for the shell
    tcsetattr(STDIN_FILENO, TCSANOW, &sg.savedin);
    if (sg.outseparate)
        tcsetattr(STDOUT_FILENO, TCSANOW, &sg.savedout);
}

// Takes the terminal again after a stop (ours, or SIGSTOP, after which the
// shell may have set its own modes); async-signal-safe. The key wait then
// looks at the size and redraws everything.
void retake()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &sg.rawin);
    if (sg.outseparate)
        tcsetattr(STDOUT_FILENO, TCSANOW, &sg.rawout);
    sigwrite(sg.initbuf, sg.initlen);
    sg.active = 1;
    sg.resized = 1;
    char b = 1;
    if (write(sg.wakepipe[1], &b, 1) < 0) {
        // the pipe is full: a wake-up is already waiting
    }
}

void onfatal(int sig, siginfo_t *info, void *)
{
    bool fault = faultsig(sig) && info && info->si_code > 0;
    if (sg.ignoredatstart[sig]) {
        // Caught only so that a real fault, or abort(), gives the terminal
        // back; sent from elsewhere it stays ignored.
        bool ownabort = sig == SIGABRT && info && info->si_code <= 0 && info->si_pid == getpid();
        if (!fault && !ownabort) {
            sigaction(sig, &sg.fatalact, nullptr); // the handler was reset on entry
            return;
        }
    }
    if (void (*fn)() = sighook())
        fn();
    restoreraw();
    // Whoever handled the signal before us (the default action, or a
    // sanitizer's report) gets it now. A fault comes back by itself when
    // the instruction runs again, with its true details.
    sigaction(sig, &sg.oldact[sig], nullptr);
    if (!fault)
        raise(sig);
}

// SIGTSTP: the terminal is given back, then the program stops as the
// signal would stop it; SIGCONT's handler takes the terminal again.
void onstop(int)
{
    int saved = errno;
    restoreraw();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP); // stopped here until continued
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &sg.stopact, nullptr);
    // A group no shell controls (an orphan) is not stopped: nothing
    // continues it, so the terminal is taken again here.
    if (!sg.active && sg.running)
        retake();
    errno = saved;
}

void oncont(int)
{
    int saved = errno;
    if (sg.running)
        retake();
    errno = saved;
}

void onwinch(int)
{
    int saved = errno;
    sg.resized = 1;
    char b = 1;
    if (write(sg.wakepipe[1], &b, 1) < 0) {
        // the pipe is full: a wake-up is already waiting
    }
    errno = saved;
}

[[noreturn]] void onterminate()
{
    restoreraw();
    if (sg.oldterminate)
        sg.oldterminate();
    std::abort();
}

void installhandlers()
{
    stack_t ss{};
    ss.ss_sp = sg.stack;
    ss.ss_size = sizeof sg.stack;
    sg.ownstack = sigaltstack(&ss, &sg.oldstack) == 0;
    sg.fatalact = {};
    sg.fatalact.sa_sigaction = onfatal;
    sigemptyset(&sg.fatalact.sa_mask);
    sg.fatalact.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND | SA_ONSTACK;
    eachfatal([](int sig) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        sg.ignoredatstart[sig] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        // Started with it ignored (nohup, a background job): left so, but
        // for the faults and abort(), which end the program all the same.
        if (sg.ignoredatstart[sig] && !faultsig(sig) && sig != SIGABRT)
            return;
        sigaction(sig, &sg.fatalact, &sg.oldact[sig]);
        sg.installed[sig] = true;
    });

    sg.stopact = {};
    sg.stopact.sa_handler = onstop;
    sigemptyset(&sg.stopact.sa_mask);
    sg.stopact.sa_flags = SA_RESTART | SA_ONSTACK;
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) {
        sigaction(SIGTSTP, &sg.stopact, &sg.oldact[SIGTSTP]);
        sg.installed[SIGTSTP] = true;
    }
    // SIGCONT continues the program whatever its action; the handler is
    // needed to take the terminal again, so it is set even where ignored.
    struct sigaction sa {};
    sa.sa_handler = oncont;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(SIGCONT, &sa, &sg.oldcont);

    sa.sa_handler = onwinch;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &sg.oldwinch);
    sg.oldterminate = std::set_terminate(onterminate);
    sg.handlers = true;
}

void removehandlers()
{
    if (!sg.handlers)
        return;
    sg.handlers = false;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sg.installed[sig]) {
            sigaction(sig, &sg.oldact[sig], nullptr);
            sg.installed[sig] = false;
        }
    sigaction(SIGCONT, &sg.oldcont, nullptr);
    sigaction(SIGWINCH, &sg.oldwinch, nullptr);
    std::set_terminate(sg.oldterminate);
    if (sg.ownstack) {
        sigaltstack(&sg.oldstack, nullptr);
        sg.ownstack = false;
    }
}

[[noreturn]] void gone()
{
    // The terminal hung up or failed: nothing can be shown or read any more.
    if (void (*fn)() = sighook())
        fn();
    restoreraw();
    std::_Exit(1);
}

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
    out.rows = rows > 0 ? rows : SCR_ROWS;
    out.cols = cols > 0 ? cols : SCR_COLS;
}

// The bytes of the message shown while the terminal is too small, on a
// terminal just cleared.
std::string sizemessage()
{
    std::string text = "ZAVUZED needs a terminal of at least " + std::to_string(SCR_COLS) + " x " +
                       std::to_string(SCR_MINROWS) + "; this one is " + std::to_string(out.cols) + " x " +
                       std::to_string(out.rows) + ". Enlarge it to go on, or press Ctrl-C to leave without saving.";
    std::vector<std::string> ls = wraptext(text, static_cast<std::size_t>(out.cols));
    std::string o;
    for (int r = 0; r < static_cast<int>(ls.size()) && r < out.rows && r < SCR_ROWS; ++r) {
        std::string line = ls[static_cast<std::size_t>(r)];
        if (r == out.rows - 1 && !caps.lastcell && static_cast<int>(line.size()) >= out.cols)
            line.pop_back(); // writing the bottom-right cell would scroll
        o += caps.cup[r * SCR_COLS] + line;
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
    if (caps.bce || caps.colours == CL_MONO)
        return {};
    const int rows = std::min(out.rows, PAINTMAX), cols = std::min(out.cols, PAINTMAX);
    const int pictrows = std::min<int>(rows, SCR_ROWS);
    std::string o;
    for (int r = 0; r < rows; ++r) {
        int from = r < pictrows ? SCR_COLS : 0;
        bool lastcell = r == out.rows - 1 && cols == out.cols;
        int n = cols - from - (lastcell && !caps.lastcell ? 1 : 0);
        if (n > 0)
            o += param(cupcap, r, from) + std::string(static_cast<std::size_t>(n), ' ');
    }
    if (!o.empty())
        out.row = out.col = -1;
    return o;
}

// Brings the terminal up to date after a resize, a continue or at the
// first present: the whole screen is drawn again, or the size message.
void checksize()
{
    if (!sg.resized)
        return;
    sg.resized = 0;
    char drain[64];
    while (read(sg.wakepipe[0], drain, sizeof drain) > 0) {
    }
    querysize();
    bool small = out.rows < SCR_MINROWS || out.cols < SCR_COLS;
    outforget(out);
    std::string o = outclear(out, caps);
    if (small) {
        o += sizemessage();
        outforget(out);
    } else {
        if (toosmall)
            keydroppaste(kd); // a paste begun at the message is not acted on, even where it ends now
        o += paintbeyond();
    }
    send(o);
    toosmall = small;
}

int16_t tmvideomode() { return mono ? 7 : 3; }

// Hands the details of a mouse report or paste that keynext just gave out
// on to the platform.
void passevent()
{
    if (kd.lastevent == KE_MOUSE) {
        // The cell of the picture under the pointer, as the screen is mapped
        // to this terminal's rows; -1 for none.
        mouse_t m = kd.mouse;
        m.row = m.col >= 0 && m.col < SCR_COLS ? videorow(m.row, out.rows) : -1;
        if (m.row < 0)
            m.col = -1;
        postmouse(m);
    } else if (kd.lastevent == KE_PASTE) {
        postpaste(std::move(kd.pasted));
    }
}

// While the terminal is too small, what is typed is decoded as always and
// dropped: a paste or a mouse report stays one whole event, so that none
// of its bytes counts as a key, and only a Ctrl-C typed as a key leaves,
// without saving, with the shell's status for an interrupt.
void dropsmall()
{
    for (;;) {
        const bool scancode = kd.afterzero;
        int k = keynext(kd);
        if (k < 0)
            return;
        if (!scancode && k == 3)
            progexit(130);
    }
}

// Brings the terminal up to what video memory shows, unless the size
// message stands there.
void present()
{
    checksize();
    if (toosmall)
        return;
    static uint8_t themed[VIDSIZE];
    const uint8_t *vid = vidmem;
    if (theme != THEME_NORMAL) {
        themevid(theme, vidmem, themed);
        vid = themed;
    }
    spokenout_t o = outspoken(out, caps, vid, getcursor(), takespan());
    bool sent = false;
    for (const std::string *part : {&o.blank, &o.rest, &o.span}) {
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
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sg.wakepipe[0], POLLIN, 0}};
    int n = poll(fds, 2, parkwait(keydelay(kd, std::max<int>(escdelay, escwait()))));
    if (n < 0 && errno != EINTR)
        gone();
    if (n == 0 && !parkdue())
        keytimeout(kd);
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
        keyfeed(kd, buf[i]);
}

int16_t tmreadkey()
{
    for (;;) {
        if (toosmall) {
            dropsmall();
        } else if (int k = keynext(kd); k >= 0) {
            passevent();
            return static_cast<int16_t>(k);
        }
        present();
        waitinput();
    }
}

void tmnothing() {}

void tmexit(int status)
{
    terminal_stop();
    std::exit(status);
}

const backend_t terminalbackend = {tmvideomode, tmreadkey, tmnothing, tmnothing, tmexit};

// What takes the terminal over: sent at start and again after a stop.
std::string initstring()
{
    std::string modeson, modesoff;
    inputmodes(wantmouse, modeson, modesoff);
    std::string titleon, titleoff;
    titlemodes(title, titleon, titleoff);
    return capstr("smcup") + caps.enacs + capstr("smkx") + (nowrap() ? capstr("rmam") : "") + modeson + titleon;
}

// What gives the terminal back: sent at the end, on a fatal signal and
// before a stop.
std::string restorestring()
{
    std::string modeson, modesoff, titleon, titleoff;
    inputmodes(wantmouse, modeson, modesoff);
    titlemodes(title, titleon, titleoff);
    // The modes first, so that no cut to the signal handlers' buffer can lose them.
    std::string s = modesoff + titleoff + capstr("sgr0") + (caps.smacs.empty() ? "" : caps.rmacs) + capstr("cnorm") +
                    capstr("rmkx") + (nowrap() ? capstr("smam") : "");
    std::string rmcup = capstr("rmcup");
    if (rmcup.empty()) // no second screen to leave: leave none of the picture behind
        s += caps.clear;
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
        int cp = n == 1 ? unicp437(static_cast<char32_t>(w)) : -1;
        kd.high[b - 0x80] = static_cast<int16_t>(cp >= 0x80 ? cp : -1);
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

bool terminal_caps(const char *term, int charset, outcaps_t &c, std::string &err)
{
    TERMINAL *prev = set_curterm(nullptr);
    bool ok = loadterm(term, -1, err);
    if (ok) {
        c = outcaps_t{};
        fillcaps(c, charset);
        del_curterm(cur_term);
    }
    set_curterm(prev);
    return ok;
}

void terminal_setmouse(bool on) { wantmouse = on; }

void terminal_settitle(const std::string &t) { title = t; }

void terminal_settheme(int t) { theme = t; }

namespace {

// The terminal's settings for raw keys and unprocessed output, from those it had.
void makeraw()
{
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
    caps = outcaps_t{};
    fillcaps(caps, charset);
    mono = caps.colours == CL_MONO;
    themecaps(theme, caps);
    keyinit(kd, charset);
    addterminfokeys(kd);
    if (charset == CS_OTHER && loc)
        highmap(loc);
    if (loc)
        freelocale(loc);
    escdelay = escdelayms(std::getenv("ESCDELAY"));
    cupcap = capstr("cup");
    stopstring = restorestring();
    keepfixed(initstring(), sg.initbuf, INITMAX, sg.initlen);
    keepfixed(stopstring, sg.restorebuf, RESTOREMAX, sg.restorelen);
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
    sg.running = 0; // a continue from now on takes nothing back
    if (sg.active) {
        send(stopstring);
        sg.active = 0;
        // Input left unread is ours: none of it may reach the shell as typed.
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &sg.savedin);
        if (sg.outseparate)
            tcsetattr(STDOUT_FILENO, TCSADRAIN, &sg.savedout);
    }
    removehandlers();
    closefd(sg.wakepipe[0]);
    closefd(sg.wakepipe[1]);
    closefd(sg.sigout);
    if (cur_term)
        del_curterm(cur_term);
    setbackend(nullptr);
}

} // namespace

bool terminal_start(std::string &err)
{
    if (started)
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
        if (tcgetattr(STDIN_FILENO, &sg.savedin) != 0) {
            err = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
            break;
        }
        sg.outseparate = !samedevice(STDIN_FILENO, STDOUT_FILENO);
        if (sg.outseparate && tcgetattr(STDOUT_FILENO, &sg.savedout) != 0)
            sg.outseparate = false;
        makeraw();
        if (pipe2(sg.wakepipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            err = std::string("cannot create a pipe: ") + std::strerror(errno);
            break;
        }
        sg.sigout = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (sg.sigout >= 0 && !samedevice(sg.sigout, STDOUT_FILENO))
            closefd(sg.sigout);
        installhandlers();
        sg.running = 1;
        if (tcsetattr(STDIN_FILENO, TCSADRAIN, &sg.rawin) != 0) {
            err = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
            break;
        }
        sg.active = 1;
        if (sg.outseparate)
            tcsetattr(STDOUT_FILENO, TCSADRAIN, &sg.rawout);
    } while (false);
    if (!err.empty()) {
        undostart();
        return false;
    }
    started = true;
    if (!atexitdone) {
        std::atexit(terminal_stop);
        atexitdone = true;
    }
    out = outstate_t{};
    toosmall = false;
    sg.resized = 1; // the first present draws everything
    send(initstring());
    setbackend(&terminalbackend);
    return true;
}

void terminal_stop()
{
    if (!started)
        return;
    started = false;
    undostart();
}
