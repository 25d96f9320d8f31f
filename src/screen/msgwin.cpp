#include "screen/msgwin.h"

#include "platform/platform.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view PROMPT = "Press [Enter] when ready";
constexpr std::string_view PROMPT2 = "Press [Enter] or [F10]";
constexpr std::size_t MAXTEXT = 68; // text columns; the box is four wider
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

} // namespace

int16_t msgwin(std::string_view title, const std::vector<std::string> &paras, bool orf10)
{
    const std::string_view prompt = orf10 ? PROMPT2 : PROMPT;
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

    std::vector<uint16_t> under(static_cast<std::size_t>(width * height));
    snagwin(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
            static_cast<int16_t>(right), under.data());
    const int16_t shape = getcursor().shape;
    setcursortype(CURSOR_NONE);

    edge(top, left, right, BOX_TL, BOX_TR, title, left + 3);
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, BOX_V);
        for (int c = left + 1; c < right; ++c)
            put(r, c, ' ');
        put(r, right, BOX_V);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        puttext(top + 2 + static_cast<int>(i), left + 2, lines[i]);
    edge(bottom, left, right, BOX_BL, BOX_BR, prompt, right - 2 - static_cast<int>(prompt.size()));

    int16_t key;
    for (;;) { // Enter (a click anywhere counts as Enter), or F10 where it is offered
        key = inkey();
        if (key == KEY_MOUSE && leftclick(lastmouse()))
            key = KEY_ENTER;
        if (key == KEY_ENTER || (orf10 && key == KEY_F10))
            break;
    }

    putwin(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
           static_cast<int16_t>(right), under.data());
    setcursortype(shape);
    return key;
}
