#include "platform/screenout.h"

#include "platform/cp437.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int CELLS = SCR_ROWS * SCR_COLS;
constexpr int MAXGAP = 8; // unchanged cells rewritten at most to save a motion

bool isknown(const outstate_t &st, int i) { return st.known[i / SCR_COLS][i % SCR_COLS]; }
void setknown(outstate_t &st, int i, bool k) { st.known[i / SCR_COLS][i % SCR_COLS] = k; }

bool blank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// The monochrome adapter shows nothing of a cell with black on black.
bool invisible(const outcaps_t &caps, uint8_t attr) { return caps.colours == CL_MONO && (attr & 0x77) == 0; }

// The character a cell shows and the attribute it is shown in.
struct look_t {
    uint8_t ch;
    int attr;
};

look_t cellout(const outcaps_t &caps, uint8_t ch, uint8_t attr)
{
    return {invisible(caps, attr) ? uint8_t(' ') : ch, canonattr(caps, attr)};
}

// What of the attribute a blank cell shows: its background in colour,
// underline and reverse without.
int blankpart(const outcaps_t &caps, int canon) { return canon & (caps.colours == CL_MONO ? 0x77 : 0x70); }

// Two cells look alike on the terminal.
bool alike(const outcaps_t &caps, uint8_t c1, uint8_t a1, uint8_t c2, uint8_t a2)
{
    look_t l1 = cellout(caps, c1, a1), l2 = cellout(caps, c2, a2);
    if (blank(l1.ch) && blank(l2.ch))
        return blankpart(caps, l1.attr) == blankpart(caps, l2.attr);
    return l1.ch == l2.ch && l1.attr == l2.attr;
}

// Whether the terminal, set to `cur`, shows look `l` without an SGR change.
bool attrfits(const outcaps_t &caps, int cur, look_t l)
{
    if (cur == l.attr)
        return true;
    return cur >= 0 && blank(l.ch) && blankpart(caps, cur) == blankpart(caps, l.attr);
}

bool acsfits(const outcaps_t &caps, int acs, uint8_t ch)
{
    return caps.acsglyph[ch] ? acs == 1 : caps.smacs.empty() || acs == 0;
}

struct sgrparts_t {
    int fg = -1, bg = -1;
    bool bold = false, ul = false, blink = false, rev = false;
};

sgrparts_t sgrparts(const outcaps_t &caps, int a)
{
    sgrparts_t p;
    p.blink = a & 0x80;
    if (caps.colours == CL_MONO) {
        p.rev = (a & 0x77) == 0x70;
        p.ul = !p.rev && (a & 7) == 1;
        p.bold = !p.rev && (a & 8);
        return p;
    }
    int fg = a & 0x0F;
    if (caps.colours == CL_16) {
        p.fg = fg < 8 ? 30 + DOSTOANSI[fg] : 90 + DOSTOANSI[fg - 8];
    } else {
        p.fg = 30 + DOSTOANSI[fg & 7];
        p.bold = fg & 8;
    }
    p.bg = 40 + DOSTOANSI[(a >> 4) & 7];
    return p;
}


std::string csi(int n, char final)
{
    std::string s = "\033[";
    addnum(s, n);
    s += final;
    return s;
}

std::string repeat(std::string_view s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The shortest candidate that is available.
void consider(std::string &best, bool &have, const std::string &cand)
{
    if (!have || cand.size() < best.size()) {
        best = cand;
        have = true;
    }
}

// The motion from the cursor's column to `c` along the same row, or false.
bool horizontal(const outcaps_t &caps, int from, int c, std::string &best)
{
    bool have = false;
    if (from == c) {
        best.clear();
        return true;
    }
    if (!caps.hpa[c].empty())
        consider(best, have, caps.hpa[c]);
    if (c > from && !caps.cuf[c - from].empty())
        consider(best, have, caps.cuf[c - from]);
    if (c < from && !caps.cub[from - c].empty())
        consider(best, have, caps.cub[from - c]);
    if (!caps.cr.empty()) {
        if (c == 0)
            consider(best, have, caps.cr);
        else if (!caps.cuf[c].empty())
            consider(best, have, caps.cr + caps.cuf[c]);
    }
    return have;
}

bool vertical(const outcaps_t &caps, int from, int r, std::string &best)
{
    bool have = false;
    if (from == r) {
        best.clear();
        return true;
    }
    if (!caps.vpa[r].empty())
        consider(best, have, caps.vpa[r]);
    if (r > from && !caps.cud[r - from].empty())
        consider(best, have, caps.cud[r - from]);
    if (r < from && !caps.cuu[from - r].empty())
        consider(best, have, caps.cuu[from - r]);
    return have;
}

// Rewriting the unchanged cells between the cursor and `c` instead of
// moving: possible when they need neither an SGR nor a charset change.
// `r` is the video row, `tr` the terminal row that shows it.
bool rewrite(const outstate_t &st, const outcaps_t &caps, int r, int tr, int c, std::string &out)
{
    if (st.row != tr || st.col >= c || c - st.col > MAXGAP || st.attr < 0)
        return false;
    out.clear();
    for (int col = st.col; col < c; ++col) {
        int i = r * SCR_COLS + col;
        if (!isknown(st, i))
            return false;
        look_t l = cellout(caps, st.shown[i * 2], st.shown[i * 2 + 1]);
        if (!attrfits(caps, st.attr, l) || !acsfits(caps, st.acs, l.ch))
            return false;
        out += caps.glyph[l.ch];
    }
    return true;
}

// Moves the cursor to video cell (r, c); the cursor is kept in terminal rows.
void moveto(std::string &o, outstate_t &st, const outcaps_t &caps, int r, int c)
{
    int tr = videototermrow(r, st.rows);
    if (st.row == tr && st.col == c)
        return;
    if (st.col == SCR_COLS && st.row + 1 == tr && c == 0) { // the next character wraps there
        st.row = tr;
        st.col = c;
        return;
    }
    std::string best = caps.cup[tr * SCR_COLS + c];
    bool have = !best.empty();
    if (tr == 0 && c == 0 && !caps.home.empty())
        consider(best, have, caps.home);
    if (st.row >= 0 && st.col >= 0 && st.col < SCR_COLS) {
        std::string v, h;
        if (vertical(caps, st.row, tr, v) && horizontal(caps, st.col, c, h))
            consider(best, have, v + h);
        if (rewrite(st, caps, r, tr, c, h))
            consider(best, have, h);
    }
    o += best;
    st.row = tr;
    st.col = c;
}

void setattr(std::string &o, outstate_t &st, const outcaps_t &caps, int attr)
{
    if (st.attr == attr)
        return;
    o += attrsgr(caps, st.attr, attr);
    if (!caps.ansisgr && st.acs == 1) // a full SGR string may leave the line-drawing set
        st.acs = -1;
    st.attr = attr;
}

void setacs(std::string &o, outstate_t &st, const outcaps_t &caps, bool on)
{
    if (caps.smacs.empty() || st.acs == (on ? 1 : 0))
        return;
    o += on ? caps.smacs : caps.rmacs;
    st.acs = on ? 1 : 0;
}

// Writes cell i as video memory has it.
void putcell(std::string &o, outstate_t &st, const outcaps_t &caps, const uint8_t *vid, int i)
{
    look_t l = cellout(caps, vid[i * 2], vid[i * 2 + 1]);
    moveto(o, st, caps, i / SCR_COLS, i % SCR_COLS);
    if (!attrfits(caps, st.attr, l))
        setattr(o, st, caps, l.attr);
    setacs(o, st, caps, caps.acsglyph[l.ch]);
    o += caps.glyph[l.ch];
    st.shown[i * 2] = vid[i * 2];
    st.shown[i * 2 + 1] = vid[i * 2 + 1];
    setknown(st, i, true);
    // Past the last column the cursor waits to wrap, or has wrapped: only
    // the next character's place is certain, and only where the line ends
    // at our last column.
    if (++st.col >= SCR_COLS && !(caps.am && st.cols == SCR_COLS && st.row + 1 < st.rows))
        st.row = st.col = -1;
}

// Whether cell i must be sent. A cell that only looks the same takes on
// video memory's bytes, so that the next present finds its row equal at once.
bool changed(outstate_t &st, const outcaps_t &caps, const uint8_t *vid, int i)
{
    if (!isknown(st, i))
        return true;
    if (st.shown[i * 2] == vid[i * 2] && st.shown[i * 2 + 1] == vid[i * 2 + 1])
        return false;
    if (!alike(caps, st.shown[i * 2], st.shown[i * 2 + 1], vid[i * 2], vid[i * 2 + 1]))
        return true;
    st.shown[i * 2] = vid[i * 2];
    st.shown[i * 2 + 1] = vid[i * 2 + 1];
    return false;
}

// The first column of the blank end of row r that one erase should clear
// rather than writing its changed cells one by one; SCR_COLS for none.
int erasefrom(outstate_t &st, const outcaps_t &caps, const uint8_t *vid, int r)
{
    if (caps.el.empty() || !caps.bce || caps.colours == CL_MONO || st.cols != SCR_COLS)
        return SCR_COLS;
    int base = r * SCR_COLS;
    int bg = vid[(base + SCR_COLS - 1) * 2 + 1] & 0x70;
    int t = SCR_COLS;
    while (t > 0 && blank(vid[(base + t - 1) * 2]) && (vid[(base + t - 1) * 2 + 1] & 0x70) == bg)
        --t;
    int first = -1, n = 0;
    for (int c = t; c < SCR_COLS; ++c)
        if (changed(st, caps, vid, base + c)) {
            if (first < 0)
                first = c;
            ++n;
        }
    if (first < 0 || n <= static_cast<int>(caps.el.size()))
        return SCR_COLS;
    return first;
}

// Clears row r from column `first` to its end with the background of its cells.
void erase(std::string &o, outstate_t &st, const outcaps_t &caps, const uint8_t *vid, int r, int first)
{
    int base = r * SCR_COLS;
    int i = base + first;
    look_t l = cellout(caps, vid[i * 2], vid[i * 2 + 1]);
    moveto(o, st, caps, r, first);
    if (!attrfits(caps, st.attr, l))
        setattr(o, st, caps, l.attr);
    o += caps.el;
    for (int c = first; c < SCR_COLS; ++c) {
        int j = base + c;
        st.shown[j * 2] = vid[j * 2];
        st.shown[j * 2 + 1] = vid[j * 2 + 1];
        setknown(st, j, true);
    }
}

} // namespace

int videototermrow(int row, int termrows)
{
    if (termrows >= SCR_ROWS)
        return row;
    if (row == SCR_LEFTOUT)
        return -1;
    return row < SCR_LEFTOUT ? row : row - 1;
}

int termtovideorow(int trow, int termrows)
{
    if (trow < 0 || trow >= std::min<int>(termrows, SCR_ROWS))
        return -1;
    return termrows >= SCR_ROWS || trow < SCR_LEFTOUT ? trow : trow + 1;
}

int canonattr(const outcaps_t &caps, uint8_t a)
{
    if (caps.colours != CL_MONO)
        return a;
    int fg = a & 7, bg = (a >> 4) & 7;
    if (fg == 0 && bg == 0) // not shown at all
        return 0x07;
    if (fg == 0 && bg == 7)
        return 0x70 | (a & 0x80);
    return (fg == 1 ? 0x01 : 0x07) | (a & 0x88);
}

std::string attrsgr(const outcaps_t &caps, int from, int to)
{
    if (from == to)
        return {};
    if (!caps.ansisgr) // the same string twice changes nothing
        return from >= 0 && caps.sgr[from] == caps.sgr[to] ? std::string() : caps.sgr[to];
    sgrparts_t p = sgrparts(caps, to);
    sgrparts_t q;
    bool reset = from < 0;
    if (!reset) {
        q = sgrparts(caps, from);
        reset = (q.bold && !p.bold) || (q.ul && !p.ul) || (q.blink && !p.blink) || (q.rev && !p.rev);
    }
    std::string s = "\033[";
    auto param = [&s](int n) {
        if (s.size() > 2)
            s += ';';
        addnum(s, n);
    };
    if (reset)
        param(0);
    if (p.bold && (reset || !q.bold))
        param(1);
    if (p.ul && (reset || !q.ul))
        param(4);
    if (p.blink && (reset || !q.blink))
        param(5);
    if (p.rev && (reset || !q.rev))
        param(7);
    if (p.fg >= 0 && (reset || p.fg != q.fg))
        param(p.fg);
    if (p.bg >= 0 && (reset || p.bg != q.bg))
        param(p.bg);
    if (s.size() == 2)
        return {};
    s += 'm';
    return s;
}

void setglyphs(outcaps_t &caps, int charset, std::string_view acsc)
{
    char acsmap[128] = {};
    if (!caps.smacs.empty())
        for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
            auto from = static_cast<uint8_t>(acsc[i]), to = static_cast<uint8_t>(acsc[i + 1]);
            if (from < 0x80 && to >= 0x20 && to != 0x7F) // never a control character
                acsmap[from] = static_cast<char>(to);
        }
    caps.acsglyph.reset();
    for (int b = 0; b < 256; ++b) {
        std::string &g = caps.glyph[b];
        if (charset == CS_UTF8) {
            g = unitoutf8(cp437glyph(static_cast<uint8_t>(b)));
        } else if (b >= 0x20 && b < 0x7F) {
            g = std::string(1, static_cast<char>(b));
        } else if (charset == CS_CP437 && b >= 0x80) {
            g = std::string(1, static_cast<char>(b));
        } else if (cp437alt[b].acs && acsmap[static_cast<uint8_t>(cp437alt[b].acs)]) {
            g = std::string(1, acsmap[static_cast<uint8_t>(cp437alt[b].acs)]);
            caps.acsglyph[b] = true;
        } else {
            g = std::string(1, cp437alt[b].ascii);
        }
    }
}

outcaps_t ansicaps(int colours, int charset)
{
    outcaps_t caps;
    caps.colours = colours;
    caps.ansisgr = true;
    for (int r = 0; r < SCR_ROWS; ++r)
        for (int c = 0; c < SCR_COLS; ++c) {
            std::string s = "\033[";
            addnum(s, r + 1);
            if (c > 0) {
                s += ';';
                addnum(s, c + 1);
            }
            s += 'H';
            caps.cup[r * SCR_COLS + c] = s;
        }
    for (int n = 1; n < SCR_COLS; ++n) {
        caps.hpa[n] = csi(n + 1, 'G');
        caps.cuf[n] = n == 1 ? "\033[C" : csi(n, 'C');
        caps.cub[n] = n <= 3 ? repeat("\b", n) : csi(n, 'D');
    }
    caps.hpa[0] = "\033[G";
    for (int n = 1; n < SCR_ROWS; ++n) {
        caps.vpa[n] = csi(n + 1, 'd');
        caps.cud[n] = n <= 3 ? repeat("\n", n) : csi(n, 'B');
        caps.cuu[n] = n == 1 ? "\033[A" : csi(n, 'A');
    }
    caps.vpa[0] = "\033[d";
    caps.cr = "\r";
    caps.home = "\033[H";
    caps.clear = "\033[H\033[2J";
    caps.el = "\033[K";
    caps.bce = true;
    caps.civis = "\033[?25l";
    caps.cnorm = "\033[?25h";
    caps.smacs = "\033(0";
    caps.rmacs = "\033(B";
    setglyphs(caps, charset, "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
    return caps;
}

void outforget(outstate_t &st)
{
    for (auto &row : st.known)
        row.reset();
    st.attr = -1;
    st.acs = -1;
    st.row = st.col = -1;
    st.shape = -1;
}

std::string outclear(outstate_t &st, const outcaps_t &caps)
{
    // Blank black cells are the commonest; with background erase the
    // clear draws them all at once.
    constexpr uint8_t CLEARATTR = 0x07;
    std::string o;
    int want = canonattr(caps, CLEARATTR);
    o += attrsgr(caps, st.attr, want);
    if (!caps.ansisgr && st.acs == 1)
        st.acs = -1;
    st.attr = want;
    // A terminal left in the line-drawing set would show letters as lines.
    if (!caps.smacs.empty() && st.acs != 0) {
        o += caps.rmacs;
        st.acs = 0;
    }
    o += caps.clear;
    st.row = st.col = 0;
    bool certain = caps.colours == CL_MONO || caps.bce;
    for (int i = 0; i < CELLS; ++i) {
        st.shown[i * 2] = ' ';
        st.shown[i * 2 + 1] = CLEARATTR;
        setknown(st, i, certain);
    }
    return o;
}

std::string outpresent(outstate_t &st, const outcaps_t &caps, const uint8_t *vid, cursor_t cur)
{
    std::string o;
    bool visible = cur.shape != CURSOR_NONE;
    if (!visible && st.shape != 0) {
        o += caps.civis;
        st.shape = 0;
    }
    // Writing the bottom-right cell of a terminal that scrolls when it is
    // written would push the whole picture up a line.
    bool bottom = videototermrow(SCR_ROWS - 1, st.rows) == st.rows - 1 && st.cols == SCR_COLS;
    int cells = !caps.lastcell && bottom ? CELLS - 1 : CELLS;
    for (int r = 0; r < SCR_ROWS; ++r) {
        if (videototermrow(r, st.rows) < 0)
            continue; // not on this terminal
        // Most rows are as the terminal shows them: one comparison each.
        if (st.known[r].all() && std::memcmp(&st.shown[r * SCR_COLS * 2], vid + r * SCR_COLS * 2, SCR_COLS * 2) == 0)
            continue;
        int end = erasefrom(st, caps, vid, r);
        for (int c = 0; c < end; ++c) {
            int i = r * SCR_COLS + c;
            if (i < cells && changed(st, caps, vid, i))
                putcell(o, st, caps, vid, i);
        }
        if (end < SCR_COLS)
            erase(o, st, caps, vid, r, end);
    }
    // Hidden or not, a cursor that was put somewhere goes there: a screen
    // reader or a braille display follows it to the entry with the bar.
    if (!visible && !cur.placed)
        return o;
    int r = std::clamp<int>(cur.y, 1, SCR_ROWS) - 1;
    int c = std::clamp<int>(cur.x, 1, SCR_COLS) - 1;
    if (videototermrow(r, st.rows) < 0) // a row the terminal leaves out: the one above it
        --r;
    moveto(o, st, caps, r, c);
    if (visible && st.shape != 1) {
        o += caps.cnorm;
        st.shape = 1;
    }
    return o;
}

std::string strippad(std::string_view s)
{
    std::string o;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            std::size_t close = s.find('>', i + 2);
            if (close != std::string_view::npos) {
                std::string_view inner = s.substr(i + 2, close - i - 2);
                if (!inner.empty() &&
                    inner.find_first_not_of("0123456789.*/") == std::string_view::npos) {
                    i = close;
                    continue;
                }
            }
        }
        o += s[i];
    }
    return o;
}

void addnum(std::string &o, int n)
{
    char buf[12];
    int len = 0;
    do
        buf[len++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0);
    while (len > 0)
        o += buf[--len];
}
