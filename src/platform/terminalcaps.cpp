// What terminfo says of the terminal: its strings and flags, and the
// tables the screen writer and the key decoder are filled from. The first
// room of the terminal backend; terminal.cpp, the second, runs the terminal.
#include "platform/terminalcaps.h"

#include "platform/cp437.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <term.h> // terminfo only: curses.h has a getch of its own

std::string capstr(const char *name)
{
    char *s = tigetstr(name);
    if (!s || s == reinterpret_cast<char *>(-1))
        return {};
    return strippad(s);
}

bool capflag(const char *name) { return tigetflag(name) > 0; }

int capnum(const char *name) { return tigetnum(name); }

std::string param(const std::string &cap, int a, int b)
{
    if (cap.empty())
        return {};
    char *s = tiparm(cap.c_str(), a, b);
    return s ? std::string(s) : std::string();
}

namespace {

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

} // namespace

bool hascolours()
{
    return capnum("colors") >= 8 &&
           ((!capstr("setaf").empty() && !capstr("setab").empty()) || (!capstr("setf").empty() && !capstr("setb").empty()));
}

// Fills `caps` from the terminal description now set up.
void fillcaps(outcaps_t &caps, int charset, bool nocolour)
{
    int ncolors = capnum("colors");
    std::string setaf = capstr("setaf"), setab = capstr("setab");
    std::string setf = capstr("setf"), setb = capstr("setb");
    caps.ansisgr = false;
    if (nocolour || !hascolours()) {
        caps.colours = CL_MONO;
        std::string blink = capstr("blink");
        caps.ansisgr = capstr("bold") == "\033[1m" && capstr("smul") == "\033[4m" &&
                       capstr("rev") == "\033[7m" && (blink.empty() || blink == "\033[5m");
        if (!caps.ansisgr)
            fullsgr(caps, {}, {}, false);
    } else if (!setaf.empty() && !setab.empty()) {
        // The 256-colour form belongs to terminals that know the ANSI codes too.
        std::string f1 = param(setaf, 1), b1 = param(setab, 1);
        bool ansi = (f1 == "\033[31m" || f1 == "\033[38;5;1m") && (b1 == "\033[41m" || b1 == "\033[48;5;1m");
        bool bright = ncolors >= 16;
        caps.colours = bright ? CL_16 : CL_8;
        caps.ansisgr = ansi;
        if (!ansi)
            fullsgr(caps, setaf, setab, true);
    } else {
        caps.colours = ncolors >= 16 ? CL_16 : CL_8;
        fullsgr(caps, setf, setb, false);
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
    };
    static constexpr capkey_t capkeys[] = {
        {"kf1", KEY_F1},     {"kf2", KEY_F2},       {"kf3", KEY_F3},
        {"kf4", KEY_F4},     {"kf5", KEY_F5},       {"kf6", KEY_F6},
        {"kf7", KEY_F7},     {"kf8", KEY_F8},       {"kf9", KEY_F9},
        {"kf10", KEY_F10},   {"kf11", KEY_F11},     {"kf12", KEY_F12},
        {"kcuu1", KEY_UP},   {"kcud1", KEY_DOWN},   {"kcub1", KEY_LEFT},
        {"kcuf1", KEY_RIGHT}, {"khome", KEY_HOME},  {"kend", KEY_END},
        {"kich1", KEY_INS},  {"kdch1", KEY_DEL},    {"kpp", KEY_PGUP},
        {"knp", KEY_PGDN},   {"kcbt", KEY_BACKTAB}, {"kb2", KEY_CENTER},
        {"kent", 13},               {"kbs", 8},
    };
    for (const capkey_t &k : capkeys) {
        char *s = tigetstr(k.cap);
        if (s && s != reinterpret_cast<char *>(-1))
            keyadd(kd, s, k.code);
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

bool noaddressing(const char *term)
{
    const char *name = term ? term : std::getenv("TERM");
    if (!name || !*name)
        return false;
    if (std::string_view(name) == "dumb")
        return true;
    TERMINAL *prev = set_curterm(nullptr);
    int e = 0;
    bool none = false;
    if (setupterm(const_cast<char *>(name), -1, &e) == 0) {
        none = capstr("cup").empty();
        del_curterm(cur_term);
    } else {
        none = e == 1; // a hardcopy terminal
        // ncurses may keep the description it read even when it refuses
        // the terminal; it is this call's, since none was current.
        if (cur_term)
            del_curterm(cur_term);
    }
    set_curterm(prev);
    return none;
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

// Margins that wrap at once would scroll the screen when the last cell is
// written; switched off where the terminal can.
bool nowrap() { return capflag("am") && !capflag("xenl") && !capstr("rmam").empty(); }

void titlemodes(const std::string &title, std::string &on, std::string &off)
{
    on.clear();
    off.clear();
    if (title.empty())
        return;
    // C0 controls and DEL go here; the caller has already made a path's C1
    // bytes safe, which only it can tell from UTF-8. The cut falls before a
    // character, never inside one.
    std::size_t cut = std::min<std::size_t>(title.size(), TITLEMAX);
    while (cut > 0 && cut < title.size() && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80)
        --cut;
    std::string t;
    for (unsigned char c : title.substr(0, cut))
        t += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    const std::string tsl = capstr("tsl"), fsl = capstr("fsl"), dsl = capstr("dsl");
    if (xtermlike(std::getenv("TERM"))) {
        // The title stack: the old title saved, ours set; at the end ours
        // cleared and the old one taken back, where the terminal keeps one.
        on = "\033[22;0t\033]0;" + t + "\007";
        off = (dsl.empty() ? std::string("\033]0;\007") : dsl) + "\033[23;0t";
    } else if (capflag("hs") && !tsl.empty() && !fsl.empty()) {
        on = tsl + t + fsl;
        off = dsl;
    }
}
