#include "platform/keydecode.h"

#include "platform/cp437.h"
#include "platform/platform.h"

#include <charconv>
#include <cstdlib>

namespace {

// What every terminal of the VT220 line sends alike: the arrows in both
// cursor-key modes, the six editing keys' tilde codes and F5 to F12.
constexpr keyseq_t vt220keys[] = {
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},  {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},  {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},  {"\033[2~", KEY_INS},
    {"\033[3~", KEY_DEL},  {"\033[5~", KEY_PGUP}, {"\033[6~", KEY_PGDN},
    {"\033[15~", KEY_F5},  {"\033[17~", KEY_F6},  {"\033[18~", KEY_F7},
    {"\033[19~", KEY_F8},  {"\033[20~", KEY_F9},  {"\033[21~", KEY_F10},
    {"\033[23~", KEY_F11}, {"\033[24~", KEY_F12}, {"\033[Z", KEY_BACKTAB},
};

// Current xterm, and VTE (GNOME Terminal and its kin), which copies it.
constexpr keyseq_t xtermkeys[] = {
    {"\033OP", KEY_F1},    {"\033OQ", KEY_F2},    {"\033OR", KEY_F3},
    {"\033OS", KEY_F4},    {"\033[H", KEY_HOME},  {"\033[F", KEY_END},
    {"\033OH", KEY_HOME},  {"\033OF", KEY_END},   {"\033[E", KEY_CENTER},
    {"\033OE", KEY_CENTER},
};

// The tilde codes of F1 to F4 (X11R6 xterm, rxvt, PuTTY's default mode).
constexpr keyseq_t tildefkeys[] = {
    {"\033[11~", KEY_F1}, {"\033[12~", KEY_F2}, {"\033[13~", KEY_F3},
    {"\033[14~", KEY_F4},
};

// Home and End as the VT220 numbers them (X11R6 xterm, screen, tmux,
// PuTTY, the Linux console).
constexpr keyseq_t tildehomekeys[] = {
    {"\033[1~", KEY_HOME},
    {"\033[4~", KEY_END},
};

// The VT220's F11 to F20, which rxvt and the Linux console send for
// Shift-F1 to Shift-F10; F11 and F12 themselves are among the common keys.
constexpr keyseq_t vt220shiftkeys[] = {
    {"\033[25~", keywith(KEY_F3, KEY_SHIFT)}, {"\033[26~", keywith(KEY_F4, KEY_SHIFT)}, {"\033[28~", keywith(KEY_F5, KEY_SHIFT)}, {"\033[29~", keywith(KEY_F6, KEY_SHIFT)},
    {"\033[31~", keywith(KEY_F7, KEY_SHIFT)}, {"\033[32~", keywith(KEY_F8, KEY_SHIFT)}, {"\033[33~", keywith(KEY_F9, KEY_SHIFT)}, {"\033[34~", keywith(KEY_F10, KEY_SHIFT)},
};

// rxvt and urxvt, which mark Shift, Ctrl and Ctrl-Shift on the tilde keys
// with a last byte of $, ^ and @ (decoded with the modifiers); Shift-arrows
// act as arrows, as the PC's grey arrows do with Shift.
constexpr keyseq_t rxvtkeys[] = {
    {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
    {"\033[a", KEY_UP},   {"\033[b", KEY_DOWN},  {"\033[c", KEY_RIGHT},
    {"\033[d", KEY_LEFT}, {"\033Oa", keywith(KEY_UP, KEY_CTRL)},       {"\033Ob", keywith(KEY_DOWN, KEY_CTRL)},
    {"\033Oc", keywith(KEY_RIGHT, KEY_CTRL)},      {"\033Od", keywith(KEY_LEFT, KEY_CTRL)},
};

// GNU screen and tmux: F1 to F4 as xterm's, Home and End as the VT220's.
constexpr keyseq_t screenkeys[] = {
    {"\033OP", KEY_F1}, {"\033OQ", KEY_F2}, {"\033OR", KEY_F3}, {"\033OS", KEY_F4},
};

// PuTTY's VT100+ mode, where F1 to F12 are SS3 P to SS3 [. Its default
// mode is the tilde codes, its Linux mode the Linux console's, its Xterm
// R6 and VT400 modes xterm's.
constexpr keyseq_t puttykeys[] = {
    {"\033OP", KEY_F1},  {"\033OQ", KEY_F2},  {"\033OR", KEY_F3}, {"\033OS", KEY_F4},
    {"\033OT", KEY_F5},  {"\033OU", KEY_F6},  {"\033OV", KEY_F7}, {"\033OW", KEY_F8},
    {"\033OX", KEY_F9},  {"\033OY", KEY_F10}, {"\033OZ", KEY_F11}, {"\033O[", KEY_F12},
};

// The Linux console's F1 to F5, its keypad 5 and its Shift-Tab.
constexpr keyseq_t linuxkeys[] = {
    {"\033[[A", KEY_F1}, {"\033[[B", KEY_F2}, {"\033[[C", KEY_F3},
    {"\033[[D", KEY_F4}, {"\033[[E", KEY_F5}, {"\033[G", KEY_CENTER},
    {"\033\t", KEY_BACKTAB},
};

// The VT100 keypad in application mode, which the terminal is put in so
// that terminfo's key strings hold: the keys still type what is on them.
constexpr keyseq_t keypadkeys[] = {
    {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'},
    {"\033Ot", '4'}, {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'},
    {"\033Ox", '8'}, {"\033Oy", '9'}, {"\033Oj", '*'}, {"\033Ok", '+'},
    {"\033Ol", ','}, {"\033Om", '-'}, {"\033On", '.'}, {"\033Oo", '/'},
    {"\033OM", 13},
};

constexpr keytable_t tables[] = {
    {"vt220", vt220keys},          {"xterm", xtermkeys},   {"tilde-f", tildefkeys},
    {"tilde-home", tildehomekeys}, {"vt220-shift", vt220shiftkeys}, {"rxvt", rxvtkeys},
    {"screen", screenkeys},        {"putty", puttykeys},   {"linux", linuxkeys},
    {"keypad", keypadkeys},
};

constexpr uint8_t ESC = 0x1B;
constexpr std::size_t MAXSEQ = 32; // longer than any key: a runaway is dropped

enum seqstate_t { SEQ_MORE, SEQ_DONE, SEQ_BAD };

// Where a control sequence (CSI or SS3) ends, by the shape of control
// sequences, so that one no table knows is dropped whole rather than typed.
seqstate_t seqstate(std::string_view s)
{
    if (s.size() < 3)
        return SEQ_MORE;
    const char c = s[1];
    if (c == '[' && s[2] == '[') { // Linux console F1-F5
        if (s.size() == 3)
            return SEQ_MORE;
        auto f = static_cast<uint8_t>(s[3]);
        return f >= 0x40 && f <= 0x7E ? SEQ_DONE : SEQ_BAD;
    }
    for (std::size_t i = 2; i < s.size(); ++i) {
        auto b = static_cast<uint8_t>(s[i]);
        bool last = i + 1 == s.size();
        if (b >= 0x30 && b <= 0x3F) // parameters
            continue;
        if (c == '[' && b >= 0x20 && b <= 0x2F && b != '$') // intermediates
            continue;
        if ((b >= 0x40 && b <= 0x7E) || (c == '[' && b == '$')) // rxvt ends Shift keys with $
            return last ? SEQ_DONE : SEQ_BAD;
        return SEQ_BAD;
    }
    return SEQ_MORE;
}

void emit(keydecoder_t &kd, int16_t code) { kd.out.push_back(code); }

// Marks a function key that came as Esc and a digit while it waits in
// `out`; no key code has this bit.
constexpr int16_t DIGITMARK = 0x0800;

// A typed character, CP437: 128..137 marked, so that none passes for a key.
void typed(keydecoder_t &kd, int c)
{
    kd.out.push_back(static_cast<int16_t>(c >= KEY_F10 && c <= KEY_PGDN ? KEY_CHAR | c : c));
}

const int16_t *findkey(const keydecoder_t &kd, std::string_view s)
{
    auto it = kd.keys.find(s);
    return it == kd.keys.end() ? nullptr : &it->second;
}

// Whether some known sequence is longer than `s` and starts with it.
bool haslonger(const keydecoder_t &kd, std::string_view s)
{
    auto it = kd.keys.upper_bound(s);
    return it != kd.keys.end() && it->first.starts_with(s);
}

// Whether `s` (Esc and more) is a control sequence begun: CSI or SS3.
bool controlseq(std::string_view s) { return s.size() >= 2 && (s[1] == '[' || s[1] == 'O'); }

// What is begun is no key: the Esc is a lone Esc, and what came after it is
// read afresh, in order. There is no Alt key: Esc and a letter are the two.
void loneesc(keydecoder_t &kd)
{
    std::string rest = kd.pend.substr(1);
    kd.pend.clear();
    kd.out.push_back(27);
    for (char c : rest)
        keyfeed(kd, static_cast<uint8_t>(c));
}

// `key` with xterm's modifier parameter `mod`: 1, plus 1 for Shift, 2 for
// Alt, 4 for Ctrl and 8 for Meta, which counts as Alt.
int16_t modified(int16_t key, int mod)
{
    const int bits = mod - 1;
    int16_t m = 0;
    if (bits & (2 | 8))
        m |= KEY_ALT;
    if (bits & 4)
        m |= KEY_CTRL;
    const int16_t base = static_cast<int16_t>(key & ~KEY_MODS);
    const bool fkey = base == KEY_F1 || base == KEY_F10 || (base >= KEY_F2 && base <= KEY_F12);
    if ((bits & 1) && fkey)
        m |= KEY_SHIFT;
    return keywith(key, m);
}

// A modified key: xterm's CSI 1;m X, CSI n;m ~ and SS3 m X, and rxvt's
// CSI n $, CSI n ^, CSI n @. The key without modifiers must be known.
bool decodemodified(keydecoder_t &kd, std::string_view s)
{
    if (s.size() < 4 || (s[1] != '[' && s[1] != 'O'))
        return false;
    char intro = s[1];
    char final = s.back();
    std::string_view params = s.substr(2, s.size() - 3);
    std::string_view first = params;
    int mod = 0;
    if (auto semi = params.find(';'); semi != std::string_view::npos) {
        first = params.substr(0, semi);
        std::string_view m = params.substr(semi + 1);
        auto r = std::from_chars(m.data(), m.data() + m.size(), mod);
        if (r.ec != std::errc() || r.ptr != m.data() + m.size())
            return false;
    } else if (intro == '[' && (final == '$' || final == '^' || final == '@')) {
        mod = final == '$' ? 2 : final == '^' ? 5 : 6;
        final = '~';
    } else if (intro == 'O') {
        auto r = std::from_chars(params.data(), params.data() + params.size(), mod);
        if (r.ec != std::errc() || r.ptr != params.data() + params.size())
            return false;
        first = {};
    } else {
        return false;
    }
    if (mod < 1 || mod > 16)
        return false;
    for (char c : first)
        if (c < '0' || c > '9')
            return false;

    std::string cands[2];
    if (intro == '[' && !first.empty() && first != "1") {
        cands[0] = std::string("\033[") + std::string(first) + final;
    } else {
        cands[0] = std::string("\033[") + final;
        cands[1] = std::string("\033O") + final;
    }
    for (const std::string &c : cands) {
        if (c.empty())
            continue;
        const int16_t *v = findkey(kd, c);
        if (!v || !iskey(*v))
            continue;
        emit(kd, modified(*v, mod));
        return true;
    }
    return false;
}

// A byte that is not part of an escape sequence or a UTF-8 character.
void plain(keydecoder_t &kd, uint8_t b, bool aftercr)
{
    if (b == '\r') {
        kd.out.push_back(13);
        kd.aftercr = true;
    } else if (b == '\n' || b == 0) {
        if (aftercr) // the second half of a telnet CR LF or CR NUL
            return;
        if (b == 0)
            emit(kd, KEY_NUL);
        else
            kd.out.push_back(10);
    } else if (b == 0x7F || b == 0x08) {
        kd.out.push_back(8);
    } else if (b < 0x80 || kd.charset == CS_CP437) {
        typed(kd, b);
    } else if (kd.charset == CS_OTHER) {
        if (kd.high[b - 0x80] > 0)
            typed(kd, kd.high[b - 0x80]);
    }
    // a stray byte of 0x80 and up in UTF-8 is not a character: dropped
}

void feedutf8(keydecoder_t &kd, uint8_t b)
{
    char32_t u = 0;
    switch (utf8step(kd.pend, b, u)) {
    case U8_MORE:
        return;
    case U8_BAD:
        keyfeed(kd, b);
        return;
    case U8_DONE:
        if (int c = unitocp437(u); c >= 0)
            typed(kd, c);
    }
}

// --- mouse reports --------------------------------------------------------

// A report's button byte (xterm's numbering: the low two bits the button,
// 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 the wheel, 128 the extra
// buttons) and its 1-based cell, 0 for one the terminal could not say.
mouse_t mousereport(int cb, int x, int y, bool release)
{
    mouse_t m;
    int low = cb & 3;
    if (cb & 128)
        m.button = MB_OTHER;
    else if (cb & 64)
        m.button = low == 0 ? MB_WHEELUP : low == 1 ? MB_WHEELDOWN : MB_OTHER;
    else if (low == 3)
        m.button = MB_NONE;
    else
        m.button = static_cast<int16_t>(MB_LEFT + low);
    m.release = release || (low == 3 && !(cb & (64 | 128)));
    m.motion = cb & 32;
    m.mods = static_cast<int16_t>((cb & 4 ? MM_SHIFT : 0) | (cb & 8 ? MM_ALT : 0) | (cb & 16 ? MM_CTRL : 0));
    m.row = y - 1;
    m.col = x - 1;
    return m;
}

void emitmouse(keydecoder_t &kd, const mouse_t &m)
{
    kd.mice.push_back(m);
    emit(kd, KEY_MOUSE);
}

// xterm's SGR form, CSI < button ; column ; row M (press) or m (release).
bool sgrmouse(keydecoder_t &kd, std::string_view s)
{
    if (!s.starts_with("\033[<") || (s.back() != 'M' && s.back() != 'm'))
        return false;
    std::string_view p = s.substr(3, s.size() - 4);
    int v[3];
    for (int i = 0; i < 3; ++i) {
        auto r = std::from_chars(p.data(), p.data() + p.size(), v[i]);
        if (r.ec != std::errc() || r.ptr == p.data() || v[i] < 0)
            return false;
        p.remove_prefix(static_cast<std::size_t>(r.ptr - p.data()));
        if (i < 2) {
            if (p.empty() || p[0] != ';')
                return false;
            p.remove_prefix(1);
        }
    }
    if (!p.empty())
        return false;
    emitmouse(kd, mousereport(v[0], v[1], v[2], s.back() == 'm'));
    return true;
}

// The old form, CSI M and three bytes of 32 + value, which a terminal
// without the SGR form sends; cells past 223 it cannot tell.
void x10mouse(keydecoder_t &kd)
{
    auto at = [&kd](int i) { return static_cast<uint8_t>(kd.pend[static_cast<std::size_t>(i)]) - 32; };
    int x = at(4), y = at(5);
    emitmouse(kd, mousereport(at(3), x > 0 ? x : 0, y > 0 ? y : 0, false));
}

// --- bracketed paste ------------------------------------------------------

constexpr std::string_view PASTESTART = "\033[200~";
constexpr std::string_view PASTEEND = "\033[201~";

// A character of the paste: kept unless it is a control character, up to
// the limit.
void keep(keydecoder_t &kd, int c)
{
    if (c < 32 || c == 127 || kd.pastebuf.size() >= PASTEMAX)
        return;
    kd.pastebuf += static_cast<char>(c);
}

void pastebyte(keydecoder_t &kd, uint8_t b);

void pasteutf8(keydecoder_t &kd, uint8_t b)
{
    std::string &u = kd.pasteu8;
    if (u.empty()) {
        if (utf8lead(b))
            u += static_cast<char>(b);
        return; // a stray byte of 0x80 and up is no character
    }
    char32_t c = 0;
    switch (utf8step(u, b, c)) {
    case U8_MORE:
        return;
    case U8_BAD:
        pastebyte(kd, b);
        return;
    case U8_DONE:
        if (int cp = unitocp437(c); cp >= 0)
            keep(kd, cp);
    }
}

// One byte of pasted text, read in the terminal's character set.
void pastebyte(keydecoder_t &kd, uint8_t b)
{
    if (kd.charset == CS_UTF8 && (b >= 0x80 || !kd.pasteu8.empty()))
        pasteutf8(kd, b);
    else if (b < 0x80 || kd.charset == CS_CP437)
        keep(kd, b);
    else if (kd.charset == CS_OTHER && kd.high[b - 0x80] > 0)
        keep(kd, kd.high[b - 0x80]);
}

void endpaste(keydecoder_t &kd)
{
    kd.pasting = false;
    kd.pasteend.clear();
    kd.pasteu8.clear();
    if (kd.droppaste) {
        kd.droppaste = false;
        kd.pastebuf.clear();
        return;
    }
    kd.pastes.push_back(std::move(kd.pastebuf));
    kd.pastebuf.clear();
    emit(kd, KEY_PASTE);
}

// Inside a paste every byte is text until the closing bracket; an Esc
// that begins no closing bracket is a control character like any other.
void feedpaste(keydecoder_t &kd, uint8_t b)
{
    if (static_cast<char>(b) == PASTEEND[kd.pasteend.size()]) {
        kd.pasteend += static_cast<char>(b);
        if (kd.pasteend.size() == PASTEEND.size())
            endpaste(kd);
        return;
    }
    if (!kd.pasteend.empty()) {
        std::string held = std::move(kd.pasteend);
        kd.pasteend.clear();
        for (char c : held)
            pastebyte(kd, static_cast<uint8_t>(c));
        if (b == ESC) {
            kd.pasteend = "\033";
            return;
        }
    }
    pastebyte(kd, b);
}

} // namespace

const std::span<const keytable_t> keytables = tables;

void keyinit(keydecoder_t &kd, int charset)
{
    kd = keydecoder_t{};
    kd.charset = charset;
    kd.high.fill(-1);
    for (const keytable_t &t : tables)
        for (const keyseq_t &k : t.keys)
            kd.keys.emplace(std::string(k.seq), k.code); // the first table wins
}

void keyadd(keydecoder_t &kd, std::string_view seq, int16_t code)
{
    if (seq.size() < 2 || seq[0] != '\033' || seq.size() > MAXSEQ)
        return;
    if (code == KEY_MOUSE || code == KEY_PASTE) // the decoder's own, with details kept aside
        return;
    kd.keys.insert_or_assign(std::string(seq), code);
}

void keyfeed(keydecoder_t &kd, uint8_t b)
{
    if (kd.pasting) {
        feedpaste(kd, b);
        return;
    }
    if (kd.x10) { // the three bytes of an old-style mouse report, whatever they are
        kd.pend += static_cast<char>(b);
        if (kd.pend.size() == 6) {
            x10mouse(kd);
            kd.pend.clear();
            kd.x10 = false;
        }
        return;
    }
    bool aftercr = kd.aftercr;
    kd.aftercr = false;
    if (kd.skipping) { // up to the final byte, or anything that cannot be in a sequence
        if (b >= 0x20 && b < 0x40)
            return;
        kd.skipping = false;
        if (b >= 0x40 && b <= 0x7E)
            return;
    }
    if (kd.pend.empty()) {
        if (b == ESC || (kd.charset == CS_UTF8 && utf8lead(b)))
            kd.pend += static_cast<char>(b);
        else
            plain(kd, b, aftercr);
        return;
    }
    if (kd.pend[0] != '\033') {
        feedutf8(kd, b);
        return;
    }
    kd.pend += static_cast<char>(b);
    if (kd.pend.size() == 2 && b >= '0' && b <= '9') { // Esc 1 ... Esc 0: F1 ... F10
        emit(kd, static_cast<int16_t>((b == '0' ? KEY_F10 : KEY_FN[b - '1']) | DIGITMARK));
        kd.pend.clear();
        return;
    }
    const int16_t *v = findkey(kd, kd.pend);
    bool longer = haslonger(kd, kd.pend);
    if (v && !longer) {
        emit(kd, *v);
        kd.pend.clear();
        return;
    }
    if (longer)
        return;
    if (!controlseq(kd.pend)) { // Esc and a byte no known key goes on with
        loneesc(kd);
        return;
    }
    seqstate_t st = seqstate(kd.pend);
    if (st == SEQ_MORE && kd.pend.size() < MAXSEQ)
        return;
    if (st == SEQ_MORE) { // longer than any key can be: drop it and what follows of it
        kd.pend.clear();
        kd.skipping = true;
        return;
    }
    if (st == SEQ_BAD) { // drop what came before, then take the byte afresh
        kd.pend.clear();
        keyfeed(kd, b);
        return;
    }
    if (kd.pend == PASTESTART) {
        kd.pend.clear();
        kd.pasting = true;
        return;
    }
    if (kd.pend == "\033[M") {
        kd.x10 = true;
        return;
    }
    if (!sgrmouse(kd, kd.pend))
        decodemodified(kd, kd.pend);
    kd.pend.clear();
}

void keytimeout(keydecoder_t &kd)
{
    if (kd.pasting) {
        endpaste(kd);
        return;
    }
    if (kd.pend == "\033")
        kd.out.push_back(27);
    else if (const int16_t *v = findkey(kd, kd.pend); v && kd.pend[0] == '\033')
        emit(kd, *v);
    else if (kd.pend[0] == '\033' && !controlseq(kd.pend)) // the start of a key some table knows, cut short
        loneesc(kd);
    kd.pend.clear();
    kd.skipping = false;
    kd.aftercr = false;
    kd.x10 = false;
}

bool keywaiting(const keydecoder_t &kd) { return !kd.pend.empty() || kd.skipping || kd.pasting; }

int keydelay(const keydecoder_t &kd, int escdelay)
{
    if (kd.pasting)
        return PASTEWAITMS;
    if (!keywaiting(kd))
        return -1;
    return kd.pend == "\033" ? escdelay : SEQWAITMS;
}

int keynext(keydecoder_t &kd)
{
    kd.lastevent = KE_NONE;
    if (kd.out.empty())
        return -1;
    int k = kd.out.front();
    kd.out.pop_front();
    if (k == KEY_MOUSE && !kd.mice.empty()) {
        kd.mouse = kd.mice.front();
        kd.mice.pop_front();
        kd.lastevent = KE_MOUSE;
    } else if (k == KEY_PASTE && !kd.pastes.empty()) {
        kd.pasted = std::move(kd.pastes.front());
        kd.pastes.pop_front();
        kd.lastevent = KE_PASTE;
    } else if (k & DIGITMARK) {
        k &= ~DIGITMARK;
        kd.lastevent = KE_DIGIT;
    }
    return k;
}

void keyreset(keydecoder_t &kd)
{
    kd.pend.clear();
    kd.out.clear();
    kd.aftercr = false;
    kd.skipping = false;
    kd.x10 = false;
    kd.pasting = false;
    kd.pastebuf.clear();
    kd.pasteend.clear();
    kd.pasteu8.clear();
    kd.mice.clear();
    kd.pastes.clear();
    kd.droppaste = false;
}

void keydroppaste(keydecoder_t &kd) { kd.droppaste = kd.pasting; }

int escdelayms(const char *env)
{
    if (!env || !*env)
        return 50;
    int ms = 0;
    const char *end = env + std::char_traits<char>::length(env);
    auto r = std::from_chars(env, end, ms);
    if (r.ec != std::errc() || r.ptr != end || ms < 0)
        return 50;
    return ms > 10000 ? 10000 : ms;
}
