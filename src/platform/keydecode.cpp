#include "platform/keydecode.h"

#include "platform/cp437.h"
#include "platform/platform.h"

#include <charconv>
#include <cstdlib>

namespace {

// What every terminal of the VT220 line sends alike: the arrows in both
// cursor-key modes, the six editing keys' tilde codes and F5 to F12.
constexpr keyseq_t vt220keys[] = {
    {"\033[A", SCAN_UP, true},    {"\033[B", SCAN_DOWN, true},  {"\033[C", SCAN_RIGHT, true},
    {"\033[D", SCAN_LEFT, true},  {"\033OA", SCAN_UP, true},    {"\033OB", SCAN_DOWN, true},
    {"\033OC", SCAN_RIGHT, true}, {"\033OD", SCAN_LEFT, true},  {"\033[2~", SCAN_INS, true},
    {"\033[3~", SCAN_DEL, true},  {"\033[5~", SCAN_PGUP, true}, {"\033[6~", SCAN_PGDN, true},
    {"\033[15~", SCAN_F5, true},  {"\033[17~", SCAN_F6, true},  {"\033[18~", SCAN_F7, true},
    {"\033[19~", SCAN_F8, true},  {"\033[20~", SCAN_F9, true},  {"\033[21~", SCAN_F10, true},
    {"\033[23~", SCAN_F11, true}, {"\033[24~", SCAN_F12, true}, {"\033[Z", SCAN_BACKTAB, true},
};

// Current xterm, and VTE (GNOME Terminal and its kin), which copies it.
constexpr keyseq_t xtermkeys[] = {
    {"\033OP", SCAN_F1, true},    {"\033OQ", SCAN_F2, true},    {"\033OR", SCAN_F3, true},
    {"\033OS", SCAN_F4, true},    {"\033[H", SCAN_HOME, true},  {"\033[F", SCAN_END, true},
    {"\033OH", SCAN_HOME, true},  {"\033OF", SCAN_END, true},   {"\033[E", SCAN_CENTER, true},
    {"\033OE", SCAN_CENTER, true},
};

// The tilde codes of F1 to F4 (X11R6 xterm, rxvt, PuTTY's default mode).
constexpr keyseq_t tildefkeys[] = {
    {"\033[11~", SCAN_F1, true}, {"\033[12~", SCAN_F2, true}, {"\033[13~", SCAN_F3, true},
    {"\033[14~", SCAN_F4, true},
};

// Home and End as the VT220 numbers them (X11R6 xterm, screen, tmux,
// PuTTY, the Linux console).
constexpr keyseq_t tildehomekeys[] = {
    {"\033[1~", SCAN_HOME, true},
    {"\033[4~", SCAN_END, true},
};

// The VT220's F11 to F20, which rxvt and the Linux console send for
// Shift-F1 to Shift-F10; F11 and F12 themselves are among the common keys.
constexpr keyseq_t vt220shiftkeys[] = {
    {"\033[25~", 0x56, true}, {"\033[26~", 0x57, true}, {"\033[28~", 0x58, true}, {"\033[29~", 0x59, true},
    {"\033[31~", 0x5A, true}, {"\033[32~", 0x5B, true}, {"\033[33~", 0x5C, true}, {"\033[34~", 0x5D, true},
};

// rxvt and urxvt, which mark Shift, Ctrl and Ctrl-Shift on the tilde keys
// with a last byte of $, ^ and @ (decoded with the modifiers); Shift-arrows
// act as arrows, as the PC's grey arrows do with Shift.
constexpr keyseq_t rxvtkeys[] = {
    {"\033[7~", SCAN_HOME, true}, {"\033[8~", SCAN_END, true},
    {"\033[a", SCAN_UP, true},   {"\033[b", SCAN_DOWN, true},  {"\033[c", SCAN_RIGHT, true},
    {"\033[d", SCAN_LEFT, true}, {"\033Oa", 0x8D, true},       {"\033Ob", 0x91, true},
    {"\033Oc", 0x74, true},      {"\033Od", 0x73, true},
};

// GNU screen and tmux: F1 to F4 as xterm's, Home and End as the VT220's.
constexpr keyseq_t screenkeys[] = {
    {"\033OP", SCAN_F1, true}, {"\033OQ", SCAN_F2, true}, {"\033OR", SCAN_F3, true}, {"\033OS", SCAN_F4, true},
};

// PuTTY's VT100+ mode, where F1 to F12 are SS3 P to SS3 [. Its default
// mode is the tilde codes, its Linux mode the Linux console's, its Xterm
// R6 and VT400 modes xterm's.
constexpr keyseq_t puttykeys[] = {
    {"\033OP", SCAN_F1, true},  {"\033OQ", SCAN_F2, true},  {"\033OR", SCAN_F3, true}, {"\033OS", SCAN_F4, true},
    {"\033OT", SCAN_F5, true},  {"\033OU", SCAN_F6, true},  {"\033OV", SCAN_F7, true}, {"\033OW", SCAN_F8, true},
    {"\033OX", SCAN_F9, true},  {"\033OY", SCAN_F10, true}, {"\033OZ", SCAN_F11, true}, {"\033O[", SCAN_F12, true},
};

// The Linux console's F1 to F5, its keypad 5 and its Shift-Tab.
constexpr keyseq_t linuxkeys[] = {
    {"\033[[A", SCAN_F1, true}, {"\033[[B", SCAN_F2, true}, {"\033[[C", SCAN_F3, true},
    {"\033[[D", SCAN_F4, true}, {"\033[[E", SCAN_F5, true}, {"\033[G", SCAN_CENTER, true},
    {"\033\t", SCAN_BACKTAB, true},
};

// The VT100 keypad in application mode, which the terminal is put in so
// that terminfo's key strings hold: the keys still type what is on them.
constexpr keyseq_t keypadkeys[] = {
    {"\033Op", '0', false}, {"\033Oq", '1', false}, {"\033Or", '2', false}, {"\033Os", '3', false},
    {"\033Ot", '4', false}, {"\033Ou", '5', false}, {"\033Ov", '6', false}, {"\033Ow", '7', false},
    {"\033Ox", '8', false}, {"\033Oy", '9', false}, {"\033Oj", '*', false}, {"\033Ok", '+', false},
    {"\033Ol", ',', false}, {"\033Om", '-', false}, {"\033On", '.', false}, {"\033Oo", '/', false},
    {"\033OM", 13, false},
};

constexpr keytable_t tables[] = {
    {"vt220", vt220keys},          {"xterm", xtermkeys},   {"tilde-f", tildefkeys},
    {"tilde-home", tildehomekeys}, {"vt220-shift", vt220shiftkeys}, {"rxvt", rxvtkeys},
    {"screen", screenkeys},        {"putty", puttykeys},   {"linux", linuxkeys},
    {"keypad", keypadkeys},
};

constexpr keymods_t mods[] = {
    {SCAN_F1, 0x54, 0x5E, 0x68},        {SCAN_F2, 0x55, 0x5F, 0x69},
    {SCAN_F3, 0x56, 0x60, 0x6A},        {SCAN_F4, 0x57, 0x61, 0x6B},
    {SCAN_F5, 0x58, 0x62, 0x6C},        {SCAN_F6, 0x59, 0x63, 0x6D},
    {SCAN_F7, 0x5A, 0x64, 0x6E},        {SCAN_F8, 0x5B, 0x65, 0x6F},
    {SCAN_F9, 0x5C, 0x66, 0x70},        {SCAN_F10, 0x5D, 0x67, 0x71},
    {SCAN_F11, 0x87, 0x89, 0x8B},       {SCAN_F12, 0x88, 0x8A, 0x8C},
    {SCAN_HOME, SCAN_HOME, 0x77, 0x97}, {SCAN_UP, SCAN_UP, 0x8D, 0x98},
    {SCAN_PGUP, SCAN_PGUP, 0x84, 0x99}, {SCAN_LEFT, SCAN_LEFT, 0x73, 0x9B},
    {SCAN_CENTER, SCAN_CENTER, 0x8F, SCAN_CENTER}, {SCAN_RIGHT, SCAN_RIGHT, 0x74, 0x9D},
    {SCAN_END, SCAN_END, 0x75, 0x9F},   {SCAN_DOWN, SCAN_DOWN, 0x91, 0xA0},
    {SCAN_PGDN, SCAN_PGDN, 0x76, 0xA1}, {SCAN_INS, SCAN_INS, 0x92, 0xA2},
    {SCAN_DEL, SCAN_DEL, 0x93, 0xA3},   {SCAN_BACKTAB, SCAN_BACKTAB, 0x94, 0xA5},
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

void emit(keydecoder_t &kd, keyval_t v)
{
    if (v.ext)
        kd.out.push_back(0);
    kd.out.push_back(v.code);
}

const keyval_t *findkey(const keydecoder_t &kd, std::string_view s)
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

int16_t modscan(int16_t base, int mod)
{
    for (const keymods_t &m : mods) {
        if (m.base != base)
            continue;
        int bits = mod - 1;
        if (bits & (2 | 8)) // Alt or Meta
            return m.alt;
        if (bits & 4)
            return m.ctrl;
        if (bits & 1)
            return m.shift;
        return m.base;
    }
    return -1;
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
        const keyval_t *v = findkey(kd, c);
        if (!v || !v->ext)
            continue;
        int16_t scan = modscan(v->code, mod);
        if (scan < 0)
            return false;
        emit(kd, {scan, true});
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
            emit(kd, {SCAN_NUL, true});
        else
            kd.out.push_back(10);
    } else if (b == 0x7F || b == 0x08) {
        kd.out.push_back(8);
    } else if (b < 0x80 || kd.charset == CS_CP437) {
        kd.out.push_back(b);
    } else if (kd.charset == CS_OTHER) {
        if (kd.high[b - 0x80] > 0)
            kd.out.push_back(kd.high[b - 0x80]);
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
        if (int c = unicp437(u); c >= 0)
            kd.out.push_back(static_cast<int16_t>(c));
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
    emit(kd, {SCAN_MOUSE, true});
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
        if (int cp = unicp437(c); cp >= 0)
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
    emit(kd, {SCAN_PASTE, true});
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
const std::span<const keymods_t> keymods = mods;

void keyinit(keydecoder_t &kd, int charset)
{
    kd = keydecoder_t{};
    kd.charset = charset;
    kd.high.fill(-1);
    for (const keytable_t &t : tables)
        for (const keyseq_t &k : t.keys)
            kd.keys.emplace(std::string(k.seq), keyval_t{k.code, k.ext}); // the first table wins
}

void keyadd(keydecoder_t &kd, std::string_view seq, int16_t code, bool ext)
{
    if (seq.size() < 2 || seq[0] != '\033' || seq.size() > MAXSEQ)
        return;
    if (ext && (code == SCAN_MOUSE || code == SCAN_PASTE)) // the decoder's own, with details kept aside
        return;
    kd.keys.insert_or_assign(std::string(seq), keyval_t{code, ext});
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
        emit(kd, {static_cast<int16_t>(b == '0' ? SCAN_F10 : SCAN_F1 + (b - '1')), true});
        kd.pend.clear();
        return;
    }
    const keyval_t *v = findkey(kd, kd.pend);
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
    else if (const keyval_t *v = findkey(kd, kd.pend); v && kd.pend[0] == '\033')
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
    if (!kd.afterzero) {
        kd.afterzero = k == 0; // a 0 is only ever the start of an extended key
        return k;
    }
    kd.afterzero = false;
    if (k == SCAN_MOUSE && !kd.mice.empty()) {
        kd.mouse = kd.mice.front();
        kd.mice.pop_front();
        kd.lastevent = KE_MOUSE;
    } else if (k == SCAN_PASTE && !kd.pastes.empty()) {
        kd.pasted = std::move(kd.pastes.front());
        kd.pastes.pop_front();
        kd.lastevent = KE_PASTE;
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
    kd.afterzero = false;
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
