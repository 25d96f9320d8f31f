#include "screen/msgwin.h"

#include "platform/platform.h"
#include "platform/spoken.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

constexpr std::size_t MAXTEXT = 68; // text columns; the box is four wider
constexpr std::size_t PICKTEXT = SCR_COLS - 4; // a pick window's lines may take the whole width
// The lowest row a window may use: a 24-row terminal leaves row 23 out,
// and row 24 holds the help bar.
constexpr int LASTROW = SCR_ROWS - 3;
constexpr std::size_t MAXLINES = LASTROW + 1 - 4; // the frame and a blank line above and below
static_assert(MAXLINES == WINLINES);


void put(int row, int col, uint8_t ch, uint8_t attr)
{
    uint8_t *v = vidptr(vidseg);
    std::size_t off = static_cast<std::size_t>(row * SCR_COLS + col) * 2;
    v[off] = ch;
    v[off + 1] = attr;
}

void puttext(int row, int col, std::string_view s, uint8_t attr)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        put(row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]), attr);
}

// A horizontal edge from `left` to `right` with `label` set into it at
// `at` between a ┤ and a ├.
void edge(int row, int left, int right, uint8_t c1, uint8_t c2, std::string_view label, int at, uint8_t attr)
{
    put(row, left, c1, attr);
    for (int c = left + 1; c < right; ++c)
        put(row, c, BOX_H, attr);
    put(row, right, c2, attr);
    if (label.empty())
        return;
    put(row, at - 1, BOX_TEEL, attr);
    puttext(row, at, label, attr);
    put(row, at + static_cast<int>(label.size()), BOX_TEER, attr);
}

// A window's frame from (top, left) to (bottom, right), `title` in its top
// edge, its inside blank, all in `attr`.
void frame(int top, int left, int bottom, int right, std::string_view title, uint8_t attr)
{
    edge(top, left, right, BOX_TL, BOX_TR, title, left + 3, attr);
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, BOX_V, attr);
        for (int c = left + 1; c < right; ++c)
            put(r, c, ' ', attr);
        put(r, right, BOX_V, attr);
    }
}

const char *keyname(int16_t key)
{
    switch (key) {
    case KEY_F10:
        return "F10";
    case KEY_ESC:
        return "Esc";
    case KEY_F2:
        return "F2";
    case KEY_F9:
        return "F9";
    default:
        return "Enter";
    }
}

// "Press [Enter] when ready" for Enter alone, else "Press [Enter] or [F10]",
// "Press [Enter], [F10] or [Esc]".
std::string promptfor(std::initializer_list<winkey_t> keys)
{
    if (keys.size() == 1 && keys.begin()->key == KEY_ENTER)
        return "Press [Enter] when ready";
    std::string p = "Press ";
    std::size_t i = 0;
    for (const winkey_t &k : keys) {
        p += i == 0 ? "" : i + 1 == keys.size() ? " or " : ", ";
        p += std::string("[") + keyname(k.key) + "]";
        ++i;
    }
    return p;
}

// The help bar while the window is up: "[Enter]:Back to edits  [F10]:Try again".
std::string legendsfor(std::initializer_list<winkey_t> keys)
{
    std::string bar;
    for (const winkey_t &k : keys)
        bar += (bar.empty() ? "" : "  ") + std::string("[") + keyname(k.key) + "]:" + k.does;
    return bar;
}

bool takes(std::initializer_list<winkey_t> keys, int16_t key)
{
    return std::any_of(keys.begin(), keys.end(), [key](const winkey_t &k) { return k.key == key; });
}

// The key of the window that input stands for, or 0.
int16_t windowkey(std::initializer_list<winkey_t> keys, int16_t key)
{
    if (key == KEY_MOUSE && leftclick(lastmouse()))
        key = lastmouse().row == SCR_ROWS - 1 ? helpbarkey(static_cast<int16_t>(lastmouse().col)) : KEY_ENTER;
    return takes(keys, key) ? key : 0;
}

// How a window looks and which keys close it.
struct winlook_t {
    std::size_t textw;   // the text's columns at most
    std::string prompt;  // in its bottom edge
    std::string legends; // on the help bar while it is up
    std::string more;    // the last line, where the text is longer than a window holds ("": cut)
    uint8_t attr;
    // The key read that closes the window (what the window returns), or 0.
    std::function<int16_t(int16_t key)> closes;
    int16_t escwait; // how sure a lone Esc must be meanwhile
};

// Draws the window, waits for a key that closes it, and gives back every
// cell it covered, the help bar and the cursor.
int16_t showwin(std::string_view title, const std::vector<std::string> &paras, const winlook_t &look)
{
    const std::string &prompt = look.prompt;
    const uint8_t attr = look.attr;
    std::vector<std::string> lines;
    for (const auto &p : paras)
        for (auto &l : wraptext(p, look.textw))
            lines.push_back(std::move(l));
    if (lines.size() > MAXLINES) {
        lines.resize(MAXLINES);
        if (!look.more.empty())
            lines.back() = look.more;
    }
    title = title.substr(0, look.textw - 2);

    std::size_t textw = std::max(prompt.size() + 2, title.size() + 2);
    for (const auto &l : lines)
        textw = std::max(textw, l.size());
    const int width = static_cast<int>(textw) + 4;
    const int height = static_cast<int>(lines.size()) + 4;
    // Centred on the screen, or as far up as it must be to end above row 23.
    const int top = std::min((SCR_ROWS - height) / 2, LASTROW + 1 - height), left = (SCR_COLS - width) / 2;
    const int bottom = top + height - 1, right = left + width - 1;

    std::vector<uint16_t> under(static_cast<std::size_t>(width * height));
    snagwin(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
            static_cast<int16_t>(right), under.data());
    uint16_t helprow[SCR_COLS];
    snagwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    const cursor_t cursor = getcursor();
    setcursortype(CURSOR_NONE);

    frame(top, left, bottom, right, title, attr);
    for (std::size_t i = 0; i < lines.size(); ++i)
        puttext(top + 2 + static_cast<int>(i), left + 2, lines[i], attr);
    edge(bottom, left, right, BOX_BL, BOX_BR, prompt, right - 2 - static_cast<int>(prompt.size()), attr);
    helpbar(look.legends.c_str());
    gotoxy(static_cast<int16_t>(left + 2 + 1), static_cast<int16_t>(top + 2 + 1));
    speakspan(top, left, bottom, right);

    int16_t key = 0;
    while (key == 0) {
        setescwait(look.escwait);
        key = look.closes(inkey());
    }

    putwin(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
           static_cast<int16_t>(right), under.data());
    putwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    gotoxy(cursor.x, cursor.y);
    setcursortype(cursor.shape);
    return key;
}

} // namespace

int16_t msgwin(std::string_view title, const std::vector<std::string> &paras, std::initializer_list<winkey_t> keys)
{
    // Esc here leaves without saving: as sure as on the main screen.
    return showwin(title, paras,
                   {MAXTEXT, promptfor(keys), legendsfor(keys), "", AT_MSGWIN,
                    [keys](int16_t key) { return windowkey(keys, key); }, takes(keys, KEY_ESC) ? ESC_SURE : ESC_IDLE});
}

int16_t helpwin(std::string_view title, const std::vector<std::string> &paras)
{
    // Any key closes it, and is spent on that; so is a click. A step of the
    // wheel or a paste is no key. Esc closes it at once: the bytes of a key
    // a slow link split after it would be letters, which no list acts on.
    auto closes = [](int16_t key) -> int16_t {
        if (key == KEY_PASTE || (key == KEY_MOUSE && !leftclick(lastmouse())))
            return 0;
        return key;
    };
    return showwin(title, paras,
                   {HELPTEXTW, "Press any key when ready", HELPWINBAR, HELPWINMORE, AT_HELPWIN, closes, ESC_QUICK});
}

int16_t helpwin(const std::string &text)
{
    std::vector<std::string> paras;
    for (std::string_view p : splitlines(text))
        paras.emplace_back(p);
    if (paras.empty())
        paras.emplace_back();
    const std::string title = paras.front();
    paras.erase(paras.begin());
    return helpwin(title, paras);
}

namespace {

// The text cut to `width` cells, with a » where some was left out.
std::string cut(std::string_view s, std::size_t width)
{
    if (s.size() <= width)
        return std::string(s);
    return std::string(s.substr(0, width - 1)) + "\xAF";
}

// Where a pick window stands and how many of its lines show at once.
struct picklayout_t {
    int top, left, bottom, right;
    int first;   // the row of the list's first visible line
    int visible;
};

picklayout_t picklayout(std::string_view title, const std::string &prompt, const std::vector<std::string> &head,
                        const std::vector<std::string> &lines)
{
    std::size_t textw = std::max(prompt.size() + 2, title.size() + 2);
    for (const auto &l : head)
        textw = std::max(textw, l.size());
    for (const auto &l : lines)
        textw = std::max(textw, l.size());
    textw = std::min(textw, PICKTEXT);
    const int headrows = static_cast<int>(head.size()) + (lines.empty() ? 0 : 1);
    // From row 1 (row 0 is the title) down to LASTROW.
    const int room = LASTROW - 1 + 1 - 4 - headrows;
    const int visible = std::min(static_cast<int>(lines.size()), std::max(room, 1));
    const int width = static_cast<int>(textw) + 4, height = headrows + visible + 4;
    const int top = std::max(1, std::min((SCR_ROWS - height) / 2, LASTROW + 1 - height)),
              left = (SCR_COLS - width) / 2;
    return {top, left, top + height - 1, left + width - 1, top + 2 + headrows, visible};
}

// The key a mouse report stands for in a pick window, or 0 after moving
// the bar itself.
int16_t pickmouse(const picklayout_t &p, int scroll, int count, int &bar)
{
    const mouse_t m = lastmouse();
    if (m.button == MB_WHEELUP || m.button == MB_WHEELDOWN)
        return m.button == MB_WHEELUP ? KEY_UP : KEY_DOWN;
    if (!leftclick(m))
        return 0;
    if (m.row == SCR_ROWS - 1)
        return helpbarkey(static_cast<int16_t>(m.col));
    const bool inlist = m.row >= p.first && m.row < p.first + p.visible && m.col > p.left && m.col < p.right;
    const int hit = inlist ? scroll + m.row - p.first : -1;
    if (hit >= 0 && hit < count && hit != bar) {
        bar = hit;
        return 0;
    }
    return KEY_ENTER;
}

// Where the bar goes for a moving key, or -1 for a key that moves nothing.
int pickmove(int16_t key, int bar, int count, int page)
{
    if (count == 0)
        return -1;
    switch (key) {
    case KEY_UP:
    case KEY_LEFT:
        return ringstep(static_cast<int16_t>(bar), -1, static_cast<int16_t>(count));
    case KEY_DOWN:
    case KEY_RIGHT:
        return ringstep(static_cast<int16_t>(bar), 1, static_cast<int16_t>(count));
    case KEY_HOME:
        return 0;
    case KEY_END:
        return count - 1;
    case KEY_PGUP:
        return std::max(0, bar - page);
    case KEY_PGDN:
        return std::min(count - 1, bar + page);
    default:
        return -1;
    }
}

// The lines from `scroll` on, the one at `bar` barred.
void drawpicklines(const picklayout_t &p, const std::vector<std::string> &lines, int scroll, int bar, std::size_t textw)
{
    for (int i = 0; i < p.visible && !lines.empty(); ++i) {
        std::string text = cut(lines[static_cast<std::size_t>(scroll + i)], textw);
        text.resize(textw, ' ');
        puttext(p.first + i, p.left + 2, text, scroll + i == bar ? AT_BAR : AT_MSGWIN);
    }
}

} // namespace

pick_t pickwin(std::string_view title, const std::vector<std::string> &head, const std::vector<std::string> &lines,
               int16_t at, std::initializer_list<winkey_t> keys, bool digits)
{
    const std::string prompt = promptfor(keys);
    title = title.substr(0, MAXTEXT - 2);
    const picklayout_t p = picklayout(title, prompt, head, lines);
    const auto textw = static_cast<std::size_t>(p.right - p.left - 3);
    const int count = static_cast<int>(lines.size());
    int bar = count ? std::clamp<int>(at, 0, count - 1) : 0, scroll = 0;

    std::vector<uint16_t> under(static_cast<std::size_t>((p.bottom - p.top + 1) * (p.right - p.left + 1)));
    snagwin(static_cast<int16_t>(p.top), static_cast<int16_t>(p.left), static_cast<int16_t>(p.bottom),
            static_cast<int16_t>(p.right), under.data());
    uint16_t helprow[SCR_COLS];
    snagwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    const cursor_t cursor = getcursor();
    setcursortype(CURSOR_NONE);

    frame(p.top, p.left, p.bottom, p.right, title, AT_MSGWIN);
    edge(p.bottom, p.left, p.right, BOX_BL, BOX_BR, prompt, p.right - 2 - static_cast<int>(prompt.size()), AT_MSGWIN);
    helpbar(legendsfor(keys).c_str());
    for (std::size_t i = 0; i < head.size(); ++i)
        puttext(p.top + 2 + static_cast<int>(i), p.left + 2, cut(head[i], textw), AT_MSGWIN);
    // A reader hears the whole window first, then the line the bar moves to.
    speakspan(p.top, p.left, p.bottom, p.right);

    pick_t out{};
    for (bool first = true;; first = false) {
        scroll = std::clamp(scroll, std::max(0, bar - p.visible + 1), bar);
        drawpicklines(p, lines, scroll, bar, textw);
        // The focus: the barred line, or the first line of text.
        const int focus = count ? p.first + bar - scroll : p.top + 2;
        gotoxy(static_cast<int16_t>(p.left + 2 + 1), static_cast<int16_t>(focus + 1));
        if (!first && count)
            speakrow(focus, p.left + 2, SP_ATEND | SP_AGAIN);
        setescwait(ESC_QUICK);
        int16_t key = inkeywith({KEY_F2, KEY_F9});
        if (key == KEY_MOUSE)
            key = pickmouse(p, scroll, count, bar);
        if (const int to = pickmove(key, bar, count, p.visible); to >= 0) {
            bar = to;
        } else if (digits && key >= '1' && key <= '9' && key - '1' < count) {
            out = {KEY_ENTER, static_cast<int16_t>(key - '1')};
            break;
        } else if (takes(keys, key)) {
            out = {key, static_cast<int16_t>(count ? bar : -1)};
            break;
        }
    }

    putwin(static_cast<int16_t>(p.top), static_cast<int16_t>(p.left), static_cast<int16_t>(p.bottom),
           static_cast<int16_t>(p.right), under.data());
    putwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    gotoxy(cursor.x, cursor.y);
    setcursortype(cursor.shape);
    return out;
}

std::string promptwin(std::string_view title, std::string_view what)
{
    constexpr int width = 44, height = 5, top = 9, left = (SCR_COLS - width) / 2;
    constexpr int bottom = top + height - 1, right = left + width - 1;
    std::vector<uint16_t> under(static_cast<std::size_t>(width * height));
    snagwin(top, left, bottom, right, under.data());
    uint16_t helprow[SCR_COLS];
    snagwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    const cursor_t cursor = getcursor();

    frame(top, left, bottom, right, title, AT_MSGWIN);
    edge(bottom, left, right, BOX_BL, BOX_BR, "Press [Enter]", right - 2 - 13, AT_MSGWIN);
    puttext(top + 1, left + 2, what.substr(0, width - 4), AT_MSGWIN);
    helpbar(std::string(what).c_str());
    speakspan(top, left, bottom, right);
    char buff[BUFFLEN] = "";
    lineedit(buff, top + 2, left + 2, width - 4, GL_TEXT);

    putwin(top, left, bottom, right, under.data());
    putwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    gotoxy(cursor.x, cursor.y);
    setcursortype(cursor.shape);
    return buff;
}
