#include "screen/msgwin.h"

#include "platform/platform.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t MAXTEXT = 68; // text columns; the box is four wider
constexpr std::size_t PICKTEXT = SCR_COLS - 4; // a pick window's lines may take the whole width
// The lowest row a window may use: a 24-row terminal leaves row 23 out,
// and row 24 holds the help bar.
constexpr int LASTROW = SCR_ROWS - 3;
constexpr std::size_t MAXLINES = LASTROW + 1 - 4; // the frame and a blank line above and below


void put(int row, int col, uint8_t ch)
{
    uint8_t *v = vidptr(vidseg);
    std::size_t off = static_cast<std::size_t>(row * SCR_COLS + col) * 2;
    v[off] = ch;
    v[off + 1] = AT_MSGWIN;
}

void puttext(int row, int col, std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        put(row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]));
}

// A horizontal edge from `left` to `right` with `label` set into it at
// `at` between a ┤ and a ├.
void edge(int row, int left, int right, uint8_t c1, uint8_t c2, std::string_view label, int at)
{
    put(row, left, c1);
    for (int c = left + 1; c < right; ++c)
        put(row, c, BOX_H);
    put(row, right, c2);
    if (label.empty())
        return;
    put(row, at - 1, BOX_TEEL);
    puttext(row, at, label);
    put(row, at + static_cast<int>(label.size()), BOX_TEER);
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

} // namespace

int16_t msgwin(std::string_view title, const std::vector<std::string> &paras, std::initializer_list<winkey_t> keys)
{
    const std::string prompt = promptfor(keys);
    std::vector<std::string> lines;
    for (const auto &p : paras)
        for (auto &l : wraptext(p, MAXTEXT))
            lines.push_back(std::move(l));
    if (lines.size() > MAXLINES)
        lines.resize(MAXLINES);
    title = title.substr(0, MAXTEXT - 2);

    std::size_t textw = std::max(prompt.size() + 2, title.size() + 2);
    for (const auto &l : lines)
        textw = std::max(textw, l.size());
    const int width = static_cast<int>(textw) + 4;
    const int height = static_cast<int>(lines.size()) + 4;
    // Centred on the screen, or as far up as it must be to end above row 23.
    const int top = std::min((SCR_ROWS - height) / 2, LASTROW + 1 - height), left = (SCR_COLS - width) / 2;
    const int bottom = top + height - 1, right = left + width - 1;

    framed_t f(top, left, bottom, right);
    f.draw(title, prompt, keys);
    for (std::size_t i = 0; i < lines.size(); ++i)
        puttext(top + 2 + static_cast<int>(i), left + 2, lines[i]);
    gotoxy(static_cast<int16_t>(left + 2 + 1), static_cast<int16_t>(top + 2 + 1));

    int16_t key = 0;
    while (key == 0) {
        // Esc here leaves without saving: as sure as on the main screen.
        setescwait(takes(keys, KEY_ESC) ? ESC_SURE : ESC_IDLE);
        key = windowkey(keys, inkey());
    }
    f.close();
    return key;
}

namespace {

// The text cut to `width` cells, with a » where some was left out.
std::string cut(std::string_view s, std::size_t width)
{
    if (s.size() <= width)
        return std::string(s);
    return std::string(s.substr(0, width - 1)) + "\xAF";
}

// Where the list of a pick window stands, and how far it is scrolled.
struct picklayout_t {
    int top, left, bottom, right;
    int first;   // the window row of the list's first visible line
    int visible; // how many of the lines show at once
};

picklayout_t picklayout(std::string_view title, const std::string &prompt, const std::vector<std::string> &head,
                        const std::vector<std::string> &lines)
{
    std::size_t textw = std::max(prompt.size() + 2, title.size() + 2);
    for (const auto &l : head)
        textw = std::max(textw, l.size());
    for (const auto &l : lines)
        textw = std::max(textw, l.size());
    textw = std::min<std::size_t>(textw, PICKTEXT);
    const int headrows = static_cast<int>(head.size()) + (lines.empty() ? 0 : 1);
    const int room = static_cast<int>(MAXLINES) - 1 - headrows; // row 1 up: one more than msgwin's centring gives
    const int visible = std::min(static_cast<int>(lines.size()), std::max(room, 1));
    const int width = static_cast<int>(textw) + 4, height = headrows + visible + 4;
    const int top = std::max(1, std::min((SCR_ROWS - height) / 2, LASTROW + 1 - height)),
              left = (SCR_COLS - width) / 2;
    return {top, left, top + height - 1, left + width - 1, top + 2 + headrows, visible};
}

} // namespace

framed_t::framed_t(int t, int l, int b, int r)
    : top(t), left(l), bottom(b), right(r), under(static_cast<std::size_t>((b - t + 1) * (r - l + 1))),
      cursor(getcursor())
{
    snagwin(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
            static_cast<int16_t>(right), under.data());
    snagwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    setcursortype(CURSOR_NONE);
}

void framed_t::draw(std::string_view title, std::string_view prompt, std::initializer_list<winkey_t> keys) const
{
    edge(top, left, right, BOX_TL, BOX_TR, title, left + 3);
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, BOX_V);
        for (int c = left + 1; c < right; ++c)
            put(r, c, ' ');
        put(r, right, BOX_V);
    }
    edge(bottom, left, right, BOX_BL, BOX_BR, prompt, right - 2 - static_cast<int>(prompt.size()));
    helpbar(legendsfor(keys).c_str());
}

void framed_t::close() const
{
    putwin(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
           static_cast<int16_t>(right), under.data());
    putwin(SCR_ROWS - 1, 0, SCR_ROWS - 1, SCR_COLS - 1, helprow);
    gotoxy(cursor.x, cursor.y);
    setcursortype(cursor.shape);
}

pick_t pickwin(std::string_view title, const std::vector<std::string> &head, const std::vector<std::string> &lines,
               int16_t at, std::initializer_list<winkey_t> keys)
{
    const std::string prompt = promptfor(keys);
    title = title.substr(0, MAXTEXT - 2);
    const picklayout_t p = picklayout(title, prompt, head, lines);
    const auto textw = static_cast<std::size_t>(p.right - p.left - 3);
    const int count = static_cast<int>(lines.size());
    int bar = count ? std::clamp<int>(at, 0, count - 1) : 0, scroll = 0;

    framed_t f(p.top, p.left, p.bottom, p.right);
    f.draw(title, prompt, keys);
    for (std::size_t i = 0; i < head.size(); ++i)
        puttext(p.top + 2 + static_cast<int>(i), p.left + 2, cut(head[i], textw));
    for (;;) {
        scroll = std::clamp(scroll, std::max(0, bar - p.visible + 1), bar);
        for (int i = 0; i < p.visible && count; ++i) {
            const int row = p.first + i;
            std::string text = cut(lines[static_cast<std::size_t>(scroll + i)], textw);
            text.resize(textw, ' ');
            puttext(row, p.left + 2, text);
            if (scroll + i == bar)
                drawbar(static_cast<int16_t>(row), static_cast<int16_t>(p.left + 2), static_cast<int16_t>(textw), AT_BAR);
        }
        // The focus: the barred line, or the first line of text.
        const int focus = count ? p.first + bar - scroll : p.top + 2;
        gotoxy(static_cast<int16_t>(p.left + 2 + 1), static_cast<int16_t>(focus + 1));
        setescwait(ESC_QUICK);
        int16_t key = inkeywith({KEY_F2, KEY_F9});
        if (key == KEY_MOUSE) {
            const mouse_t m = lastmouse();
            const int hit = m.row >= p.first && m.row < p.first + p.visible && m.col > p.left && m.col < p.right
                                ? scroll + m.row - p.first
                                : -1;
            if (m.button == MB_WHEELUP || m.button == MB_WHEELDOWN)
                key = m.button == MB_WHEELUP ? KEY_UP : KEY_DOWN;
            else if (leftclick(m) && m.row == SCR_ROWS - 1)
                key = helpbarkey(static_cast<int16_t>(m.col));
            else if (leftclick(m) && hit >= 0 && hit < count && hit != bar) {
                bar = hit;
                continue;
            } else
                key = leftclick(m) && (hit == bar || !count) ? KEY_ENTER : 0;
        }
        switch (key) {
        case KEY_UP:
        case KEY_LEFT:
            bar = count ? ringstep(static_cast<int16_t>(bar), -1, static_cast<int16_t>(count)) : 0;
            continue;
        case KEY_DOWN:
        case KEY_RIGHT:
            bar = count ? ringstep(static_cast<int16_t>(bar), 1, static_cast<int16_t>(count)) : 0;
            continue;
        case KEY_HOME:
            bar = 0;
            continue;
        case KEY_END:
            bar = std::max(0, count - 1);
            continue;
        case KEY_PGUP:
            bar = std::max(0, bar - p.visible);
            continue;
        case KEY_PGDN:
            bar = std::max(0, std::min(count - 1, bar + p.visible));
            continue;
        default:
            if (takes(keys, key)) {
                f.close();
                return {key, static_cast<int16_t>(count ? bar : -1)};
            }
        }
    }
}
