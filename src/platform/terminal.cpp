// The terminal backend. terminfo says what the terminal's strings are;
// the drawing itself is our own (screenout), one write per present, and
// keys are read raw and decoded by keydecode. The terminal is given back
// on every way out, from signal handlers with async-signal-safe calls only.
#include "platform/terminal.h"

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/platform.h"
#include "platform/screenout.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// --- what terminfo says -------------------------------------------------

std::string capstr(const char *name)
{
    char *s = tigetstr(name);
    if (!s || s == reinterpret_cast<char *>(-1))
        return {};
    return strippad(s);
}

bool capflag(const char *name) { return tigetflag(name) > 0; }

int capnum(const char *name) { return tigetnum(name); }

std::string param(const std::string &cap, int a, int b = 0)
{
    if (cap.empty())
        return {};
    char *s = tiparm(cap.c_str(), a, b);
    return s ? std::string(s) : std::string();
}

void addnum(std::string &s, int n)
{
    char buf[12];
    int len = 0;
    do
        buf[len++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0);
    while (len > 0)
        s += buf[--len];
}

// A capability with one number, expanded without tiparm where terminfo's
// expansion is the number in decimal between fixed text, as it nearly
// always is: a screen's worth of tiparm calls (5 million instructions)
// costs more than the rest of the start together, and the start is what a
// sysop waits for. Each shortcut is checked against tiparm before use.
struct numcap_t {
    std::string cap;
    bool plain = false; // pre + (n + off) + post
    std::string pre, post;
    int off = 0;
};

numcap_t numcap(const std::string &cap)
{
    numcap_t c;
    c.cap = cap;
    if (cap.empty())
        return c;
    std::string s = param(cap, 36);
    for (int off : {1, 0}) {
        std::string num = std::to_string(36 + off);
        std::size_t at = s.find(num);
        if (at == std::string::npos || s.find(num, at + 1) != std::string::npos)
            continue;
        c.pre = s.substr(0, at);
        c.post = s.substr(at + num.size());
        c.off = off;
        c.plain = true;
        for (int n : {0, 7, 79})
            if (param(cap, n) != c.pre + std::to_string(n + off) + c.post)
                c.plain = false;
        if (c.plain)
            return c;
    }
    return c;
}

std::string expand(const numcap_t &c, int n)
{
    if (c.cap.empty())
        return {};
    if (!c.plain)
        return param(c.cap, n);
    std::string s = c.pre;
    addnum(s, n + c.off);
    return s + c.post;
}

// Every cell's address, by the same shortcut for cup's two numbers.
void expandcup(outcaps_t &caps, const std::string &cup)
{
    std::string s = param(cup, 22, 66);
    for (int off : {1, 0}) {
        std::string r = std::to_string(22 + off), c = std::to_string(66 + off);
        std::size_t rat = s.find(r), cat = s.find(c);
        if (rat == std::string::npos || cat == std::string::npos || rat + r.size() > cat ||
            s.find(r, rat + 1) != std::string::npos || s.find(c, cat + 1) != std::string::npos)
            continue;
        std::string pre = s.substr(0, rat), mid = s.substr(rat + r.size(), cat - rat - r.size()),
                    post = s.substr(cat + c.size());
        auto make = [&](int row, int col) {
            std::string a = pre;
            addnum(a, row + off);
            a += mid;
            addnum(a, col + off);
            a += post;
            return a;
        };
        bool ok = true;
        for (auto [row, col] : {std::pair{0, 0}, {4, 9}, {9, 4}, {24, 79}})
            ok = ok && param(cup, row, col) == make(row, col);
        if (!ok)
            continue;
        for (int row = 0; row < SCR_ROWS; ++row)
            for (int col = 0; col < SCR_COLS; ++col)
                caps.cup[row * SCR_COLS + col] = make(row, col);
        return;
    }
    for (int row = 0; row < SCR_ROWS; ++row)
        for (int col = 0; col < SCR_COLS; ++col)
            caps.cup[row * SCR_COLS + col] = param(cup, row, col);
}

// A motion by n: the parametrised form or the single step repeated,
// whichever is shorter.
std::string stepped(const numcap_t &parm, const std::string &one, int n)
{
    std::string p = expand(parm, n);
    if (one.empty() || (!p.empty() && p.size() <= one.size() * static_cast<std::size_t>(n)))
        return p;
    std::string rep;
    for (int i = 0; i < n; ++i)
        rep += one;
    return rep;
}

// Full strings for terminals whose SGR is not the ANSI one: each sets its
// attribute from any state, starting from sgr0.
void fullsgr(outcaps_t &caps, const std::string &setfg, const std::string &setbg, bool ansiorder)
{
    std::string sgr0 = capstr("sgr0"), bold = capstr("bold"), blink = capstr("blink");
    std::string smul = capstr("smul"), rev = capstr("rev"), sgr = capstr("sgr");
    for (int a = 0; a < 256; ++a) {
        int c = canonattr(caps, static_cast<uint8_t>(a));
        std::string &s = caps.sgr[a];
        bool bl = c & 0x80;
        if (caps.colours == CL_MONO) {
            bool rv = (c & 0x77) == 0x70, ul = !rv && (c & 7) == 1, bo = !rv && (c & 8);
            if (!sgr.empty())
                s = strippad(tiparm(sgr.c_str(), 0, ul, rv, bl, 0, bo, 0, 0, 0));
            else
                s = sgr0 + (bo ? bold : "") + (ul ? smul : "") + (rv ? rev : "") + (bl ? blink : "");
            continue;
        }
        int fg = c & 0x0F, bg = (c >> 4) & 7;
        int f = ansiorder ? DOSTOANSI[fg & 7] : (fg & 7);
        int b = ansiorder ? DOSTOANSI[bg] : bg;
        s = sgr0;
        if (bl)
            s += blink;
        if (fg & 8) {
            if (caps.colours == CL_16)
                f += 8;
            else
                s += bold;
        }
        s += param(setfg, f) + param(setbg, b);
    }
}

// Fills `caps` from the terminal description now set up.
void fillcaps(outcaps_t &caps, int charset)
{
    int ncolors = capnum("colors");
    std::string setaf = capstr("setaf"), setab = capstr("setab");
    std::string setf = capstr("setf"), setb = capstr("setb");
    caps.ansisgr = false;
    if (ncolors >= 8 && !setaf.empty() && !setab.empty()) {
        // The 256-colour form belongs to terminals that know the ANSI codes too.
        std::string f1 = param(setaf, 1), b1 = param(setab, 1);
        bool ansi = (f1 == "\033[31m" || f1 == "\033[38;5;1m") && (b1 == "\033[41m" || b1 == "\033[48;5;1m");
        bool bright = ncolors >= 16;
        caps.colours = bright ? CL_16 : CL_8;
        caps.ansisgr = ansi;
        if (!ansi)
            fullsgr(caps, setaf, setab, true);
    } else if (ncolors >= 8 && !setf.empty() && !setb.empty()) {
        caps.colours = ncolors >= 16 ? CL_16 : CL_8;
        fullsgr(caps, setf, setb, false);
    } else {
        caps.colours = CL_MONO;
        std::string blink = capstr("blink");
        caps.ansisgr = capstr("bold") == "\033[1m" && capstr("smul") == "\033[4m" &&
                       capstr("rev") == "\033[7m" && (blink.empty() || blink == "\033[5m");
        if (!caps.ansisgr)
            fullsgr(caps, {}, {}, false);
    }

    std::string cup = capstr("cup");
    expandcup(caps, cup);
    // An ANSI terminal takes a missing column as column 1.
    if (param(cup, 4, 0) == "\033[5;1H")
        for (int r = 0; r < SCR_ROWS; ++r)
            caps.cup[r * SCR_COLS] = "\033[" + std::to_string(r + 1) + "H";
    numcap_t hpa = numcap(capstr("hpa")), vpa = numcap(capstr("vpa"));
    numcap_t cuf = numcap(capstr("cuf")), cub = numcap(capstr("cub"));
    numcap_t cud = numcap(capstr("cud")), cuu = numcap(capstr("cuu"));
    std::string cuf1 = capstr("cuf1"), cub1 = capstr("cub1"), cud1 = capstr("cud1"), cuu1 = capstr("cuu1");
    for (int n = 0; n < SCR_COLS; ++n) {
        caps.hpa[n] = expand(hpa, n);
        if (n > 0) {
            caps.cuf[n] = stepped(cuf, cuf1, n);
            caps.cub[n] = stepped(cub, cub1, n);
        }
    }
    for (int n = 0; n < SCR_ROWS; ++n) {
        caps.vpa[n] = expand(vpa, n);
        if (n > 0) {
            caps.cud[n] = stepped(cud, cud1, n);
            caps.cuu[n] = stepped(cuu, cuu1, n);
        }
    }
    caps.cr = capstr("cr");
    caps.home = capstr("home");
    caps.clear = capstr("clear");
    if (caps.clear.empty()) // home and erase to the end of the screen does the same
        caps.clear = caps.home.empty() || capstr("ed").empty() ? std::string() : caps.home + capstr("ed");
    caps.el = capstr("el");
    caps.bce = capflag("bce");
    caps.civis = capstr("civis");
    caps.cnorm = capstr("cnorm");
    caps.smacs = capstr("smacs");
    caps.rmacs = capstr("rmacs");
    if (caps.rmacs.empty())
        caps.smacs.clear();
    caps.enacs = capstr("enacs");
    caps.am = capflag("am");
    caps.lastcell = !(capflag("am") && !capflag("xenl")) || !capstr("rmam").empty();
    setglyphs(caps, charset, capstr("acsc"));
}

// The terminal's own key strings, over the built-in tables.
void addterminfokeys(keydecoder_t &kd)
{
    struct capkey_t {
        const char *cap;
        int16_t code;
        bool ext;
    };
    static constexpr capkey_t capkeys[] = {
        {"kf1", SCAN_F1, true},     {"kf2", SCAN_F2, true},       {"kf3", SCAN_F3, true},
        {"kf4", SCAN_F4, true},     {"kf5", SCAN_F5, true},       {"kf6", SCAN_F6, true},
        {"kf7", SCAN_F7, true},     {"kf8", SCAN_F8, true},       {"kf9", SCAN_F9, true},
        {"kf10", SCAN_F10, true},   {"kf11", SCAN_F11, true},     {"kf12", SCAN_F12, true},
        {"kcuu1", SCAN_UP, true},   {"kcud1", SCAN_DOWN, true},   {"kcub1", SCAN_LEFT, true},
        {"kcuf1", SCAN_RIGHT, true}, {"khome", SCAN_HOME, true},  {"kend", SCAN_END, true},
        {"kich1", SCAN_INS, true},  {"kdch1", SCAN_DEL, true},    {"kpp", SCAN_PGUP, true},
        {"knp", SCAN_PGDN, true},   {"kcbt", SCAN_BACKTAB, true}, {"kb2", SCAN_CENTER, true},
        {"kent", 13, false},        {"kbs", 8, false},
    };
    for (const capkey_t &k : capkeys) {
        char *s = tigetstr(k.cap);
        if (s && s != reinterpret_cast<char *>(-1))
            keyadd(kd, s, k.code, k.ext);
    }
}

// Sets up the description of `term` (null: $TERM) for fd, or explains why not.
bool loadterm(const char *term, int fd, std::string &err)
{
    const char *name = term ? term : std::getenv("TERM");
    if (!name || !*name) {
        err = "TERM is not set, so the terminal type is unknown";
        return false;
    }
    int e = 0;
    if (setupterm(const_cast<char *>(name), fd, &e) != 0) {
        if (e == 1)
            err = std::string("terminal type '") + name + "' is a hardcopy terminal";
        else if (e == -1)
            err = "no terminfo database found";
        else
            err = std::string("terminal type '") + name + "' is not known to terminfo";
        return false;
    }
    if (capstr("cup").empty()) {
        err = std::string("terminal type '") + name + "' cannot position the cursor";
        del_curterm(cur_term);
        return false;
    }
    return true;
}

// --- mouse and paste ----------------------------------------------------

constexpr const char *MOUSEON = "\033[?1000h\033[?1006h"; // press and release reports, SGR coordinates
constexpr const char *MOUSEOFF = "\033[?1006l\033[?1000l";
constexpr const char *PASTEON = "\033[?2004h";
constexpr const char *PASTEOFF = "\033[?2004l";

// Terminals of the xterm line, whose mouse reports and bracketed pastes
// their terminfo entries do not always tell of.
bool xtermlike(const char *term)
{
    static constexpr std::string_view families[] = {
        "xterm", "screen", "tmux", "rxvt", "putty", "gnome", "vte", "konsole", "alacritty",
        "kitty", "foot", "st", "mintty", "iterm", "iterm2", "wezterm", "contour",
    };
    std::string_view t = term ? term : "";
    t = t.substr(0, t.find_first_of("-.")); // xterm-256color, screen.xterm-256color
    for (std::string_view f : families)
        if (t == f)
            return true;
    return false;
}

// The mode strings that switch the mouse and paste on, and off.
void inputmodes(bool wantmouse, std::string &on, std::string &off)
{
    const char *term = std::getenv("TERM");
    bool mouse = wantmouse && (!capstr("kmous").empty() || xtermlike(term));
    bool paste = !capstr("BE").empty() || xtermlike(term);
    on = std::string(mouse ? MOUSEON : "") + (paste ? PASTEON : "");
    off = std::string(mouse ? MOUSEOFF : "") + (paste ? PASTEOFF : "");
}

// --- the running backend ------------------------------------------------

constexpr std::size_t RESTOREMAX = 512;
constexpr std::size_t INITMAX = 512;

outcaps_t caps;
outstate_t out;
keydecoder_t kd;
int escdelay = 50;
bool mono = false;
bool wantmouse = true;
bool started = false;
bool toosmall = false;
std::string cupcap;     // terminfo's cursor address, for cells beyond the picture
std::string stopstring; // the restore string, for the normal path

// Read by the signal handlers: fixed storage only.
char restorebuf[RESTOREMAX];
std::size_t restorelen = 0;
char initbuf[INITMAX];
std::size_t initlen = 0;
struct termios savedin, savedout; // as the terminal was before we took it
struct termios rawin, rawout;     // as we run it
bool outseparate = false;  // standard output is another terminal than standard input
volatile sig_atomic_t active = 0;  // the terminal is in our modes now
volatile sig_atomic_t running = 0; // between start and stop, stopped or not
volatile sig_atomic_t resized = 0; // the size, or the whole screen, must be looked at again
int wakepipe[2] = {-1, -1};        // wakes the key wait for a resize or a continue
int sigout = -1;                   // the terminal opened anew, non-blocking, for sigwrite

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

struct sigaction oldact[NSIG];
bool installed[NSIG];
bool ignoredatstart[NSIG];
struct sigaction fatalact, stopact;
struct sigaction oldwinch, oldcont;
std::terminate_handler oldterminate = nullptr;
// The handlers run on a stack of their own, so that a stack overflow too
// gives the terminal back.
alignas(16) char sigstack[128 * 1024];
stack_t oldsigstack;
bool ownstack = false;
bool atexitdone = false;

// Writes `buf` to the terminal from a signal handler. Output that cannot go
// out at once is given up rather than waited for, so a stuck terminal
// cannot keep a dying or stopping program alive. It goes through `sigout`,
// a description of the terminal of the handlers' own that never blocks:
// switching standard output itself to non-blocking would switch the
// shell's too, and a second signal arriving meanwhile could end the
// program before it switched back. Without one, it waits for room briefly.
void sigwrite(const char *buf, std::size_t len)
{
    const int fd = sigout >= 0 ? sigout : STDOUT_FILENO;
    std::size_t off = 0;
    while (off < len) {
        if (sigout < 0) {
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
    if (!active)
        return;
    active = 0;
    sigwrite(restorebuf, restorelen);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedin);
    if (outseparate)
        tcsetattr(STDOUT_FILENO, TCSANOW, &savedout);
}

// Takes the terminal again after a stop (ours, or SIGSTOP, after which the
// shell may have set its own modes); async-signal-safe. The key wait then
// looks at the size and redraws everything.
void retake()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &rawin);
    if (outseparate)
        tcsetattr(STDOUT_FILENO, TCSANOW, &rawout);
    sigwrite(initbuf, initlen);
    active = 1;
    resized = 1;
    char b = 1;
    if (write(wakepipe[1], &b, 1) < 0) {
        // the pipe is full: a wake-up is already waiting
    }
}

void onfatal(int sig, siginfo_t *info, void *)
{
    bool fault = faultsig(sig) && info && info->si_code > 0;
    if (ignoredatstart[sig]) {
        // Caught only so that a real fault, or abort(), gives the terminal
        // back; sent from elsewhere it stays ignored.
        bool ownabort = sig == SIGABRT && info && info->si_code <= 0 && info->si_pid == getpid();
        if (!fault && !ownabort) {
            sigaction(sig, &fatalact, nullptr); // the handler was reset on entry
            return;
        }
    }
    if (void (*fn)() = sighook())
        fn();
    restoreraw();
    // Whoever handled the signal before us (the default action, or a
    // sanitizer's report) gets it now. A fault comes back by itself when
    // the instruction runs again, with its true details.
    sigaction(sig, &oldact[sig], nullptr);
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
    sigaction(SIGTSTP, &stopact, nullptr);
    // A group no shell controls (an orphan) is not stopped: nothing
    // continues it, so the terminal is taken again here.
    if (!active && running)
        retake();
    errno = saved;
}

void oncont(int)
{
    int saved = errno;
    if (running)
        retake();
    errno = saved;
}

void onwinch(int)
{
    int saved = errno;
    resized = 1;
    char b = 1;
    if (write(wakepipe[1], &b, 1) < 0) {
        // the pipe is full: a wake-up is already waiting
    }
    errno = saved;
}

[[noreturn]] void onterminate()
{
    restoreraw();
    if (oldterminate)
        oldterminate();
    std::abort();
}

void installhandlers()
{
    stack_t ss{};
    ss.ss_sp = sigstack;
    ss.ss_size = sizeof sigstack;
    ownstack = sigaltstack(&ss, &oldsigstack) == 0;
    fatalact = {};
    fatalact.sa_sigaction = onfatal;
    sigemptyset(&fatalact.sa_mask);
    fatalact.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND | SA_ONSTACK;
    eachfatal([](int sig) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        ignoredatstart[sig] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        // Started with it ignored (nohup, a background job): left so, but
        // for the faults and abort(), which end the program all the same.
        if (ignoredatstart[sig] && !faultsig(sig) && sig != SIGABRT)
            return;
        sigaction(sig, &fatalact, &oldact[sig]);
        installed[sig] = true;
    });

    stopact = {};
    stopact.sa_handler = onstop;
    sigemptyset(&stopact.sa_mask);
    stopact.sa_flags = SA_RESTART | SA_ONSTACK;
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) {
        sigaction(SIGTSTP, &stopact, &oldact[SIGTSTP]);
        installed[SIGTSTP] = true;
    }
    // SIGCONT continues the program whatever its action; the handler is
    // needed to take the terminal again, so it is set even where ignored.
    struct sigaction sa {};
    sa.sa_handler = oncont;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(SIGCONT, &sa, &oldcont);

    sa.sa_handler = onwinch;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &oldwinch);
    oldterminate = std::set_terminate(onterminate);
}

void removehandlers()
{
    for (int sig = 1; sig < NSIG; ++sig)
        if (installed[sig]) {
            sigaction(sig, &oldact[sig], nullptr);
            installed[sig] = false;
        }
    sigaction(SIGCONT, &oldcont, nullptr);
    sigaction(SIGWINCH, &oldwinch, nullptr);
    std::set_terminate(oldterminate);
    if (ownstack) {
        sigaltstack(&oldsigstack, nullptr);
        ownstack = false;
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

// `text` in lines of at most `width` characters, cut at blanks.
std::vector<std::string> wrapped(const std::string &text, std::size_t width)
{
    std::vector<std::string> ls(1);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = std::min(text.find(' ', i), text.size());
        std::string word = text.substr(i, end - i);
        i = end + 1;
        while (!word.empty()) {
            std::string &line = ls.back();
            std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
            if (need <= width) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (!line.empty()) {
                ls.emplace_back();
            } else {
                line = word.substr(0, width);
                word.erase(0, width);
                ls.emplace_back();
            }
        }
    }
    if (ls.size() > 1 && ls.back().empty())
        ls.pop_back();
    return ls;
}

// The bytes of the message shown while the terminal is too small, on a
// terminal just cleared.
std::string sizemessage()
{
    std::string text = "ZAVUZED needs a terminal of at least " + std::to_string(SCR_COLS) + " x " +
                       std::to_string(SCR_MINROWS) + "; this one is " + std::to_string(out.cols) + " x " +
                       std::to_string(out.rows) + ". Enlarge it to go on, or press Ctrl-C to leave without saving.";
    std::vector<std::string> ls = wrapped(text, static_cast<std::size_t>(out.cols));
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
    if (!resized)
        return;
    resized = 0;
    char drain[64];
    while (read(wakepipe[0], drain, sizeof drain) > 0) {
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

int16_t tmreadkey()
{
    for (;;) {
        if (toosmall) {
            dropsmall();
        } else if (int k = keynext(kd); k >= 0) {
            passevent();
            return static_cast<int16_t>(k);
        }
        checksize();
        if (!toosmall) {
            std::string o = outpresent(out, caps, vidmem, getcursor());
            if (!o.empty())
                send(o);
        }
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakepipe[0], POLLIN, 0}};
        int n = poll(fds, 2, keydelay(kd, escdelay));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            gone();
        }
        if (n == 0) {
            keytimeout(kd);
            continue;
        }
        // Keys are read before a resize is looked at, so that keys typed at
        // the size message are dropped even when they come with the resize.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t buf[256];
            ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                gone();
            for (ssize_t i = 0; i < got; ++i)
                keyfeed(kd, buf[i]);
        }
    }
}

void tmnothing() {}

void tmexit(int status)
{
    terminal_stop();
    std::exit(status);
}

const backend_t terminalbackend = {tmvideomode, tmreadkey, tmnothing, tmnothing, tmexit};

// Margins that wrap at once would scroll the screen when the last cell is
// written; switched off where the terminal can.
bool nowrap() { return capflag("am") && !capflag("xenl") && !capstr("rmam").empty(); }

// What takes the terminal over: sent at start and again after a stop.
std::string initstring()
{
    std::string modeson, modesoff;
    inputmodes(wantmouse, modeson, modesoff);
    return capstr("smcup") + caps.enacs + capstr("smkx") + (nowrap() ? capstr("rmam") : "") + modeson;
}

// What gives the terminal back: sent at the end, on a fatal signal and
// before a stop.
std::string restorestring()
{
    std::string modeson, modesoff;
    inputmodes(wantmouse, modeson, modesoff);
    // The modes first, so that no cut to the signal handlers' buffer can lose them.
    std::string s = modesoff + capstr("sgr0") + (caps.smacs.empty() ? "" : caps.rmacs) + capstr("cnorm") +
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

bool terminal_start(std::string &err)
{
    if (started)
        return true;
    if (!isatty(STDIN_FILENO)) {
        err = "standard input is not a terminal";
        return false;
    }
    if (!isatty(STDOUT_FILENO)) {
        err = "standard output is not a terminal";
        return false;
    }
    if (!loadterm(nullptr, STDOUT_FILENO, err))
        return false;

    locale_t loc = static_cast<locale_t>(0);
    int charset = localecharset(loc);
    caps = outcaps_t{};
    fillcaps(caps, charset);
    mono = caps.colours == CL_MONO;
    keyinit(kd, charset);
    addterminfokeys(kd);
    if (charset == CS_OTHER && loc)
        highmap(loc);
    if (loc)
        freelocale(loc);
    escdelay = escdelayms(std::getenv("ESCDELAY"));

    if (tcgetattr(STDIN_FILENO, &savedin) != 0) {
        err = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    outseparate = !samedevice(STDIN_FILENO, STDOUT_FILENO);
    if (outseparate && tcgetattr(STDOUT_FILENO, &savedout) != 0)
        outseparate = false;

    cupcap = capstr("cup");
    std::string init = initstring();
    stopstring = restorestring();
    keepfixed(init, initbuf, INITMAX, initlen);
    keepfixed(stopstring, restorebuf, RESTOREMAX, restorelen);

    if (pipe2(wakepipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        err = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    sigout = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (sigout >= 0 && !samedevice(sigout, STDOUT_FILENO)) {
        close(sigout);
        sigout = -1;
    }

    rawin = savedin;
    rawin.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    rawin.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawin.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawin.c_cc[VMIN] = 1;
    rawin.c_cc[VTIME] = 0;
    rawout = savedout;
    rawout.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    installhandlers();
    active = 1;
    running = 1;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &rawin) != 0) {
        err = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
        active = 0;
        running = 0;
        removehandlers();
        close(wakepipe[0]);
        close(wakepipe[1]);
        wakepipe[0] = wakepipe[1] = -1;
        if (sigout >= 0)
            close(sigout);
        sigout = -1;
        return false;
    }
    if (outseparate)
        tcsetattr(STDOUT_FILENO, TCSADRAIN, &rawout);
    started = true;
    if (!atexitdone) {
        std::atexit(terminal_stop);
        atexitdone = true;
    }
    out = outstate_t{};
    toosmall = false;
    resized = 1; // the first present draws everything
    send(init);
    setbackend(&terminalbackend);
    return true;
}

void terminal_stop()
{
    if (!started)
        return;
    started = false;
    running = 0; // a continue from now on takes nothing back
    if (active) {
        send(stopstring);
        active = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedin);
        if (outseparate)
            tcsetattr(STDOUT_FILENO, TCSADRAIN, &savedout);
    }
    removehandlers();
    close(wakepipe[0]);
    close(wakepipe[1]);
    wakepipe[0] = wakepipe[1] = -1;
    if (sigout >= 0)
        close(sigout);
    sigout = -1;
    if (cur_term)
        del_curterm(cur_term);
    setbackend(nullptr);
}
