// The two help windows of the command fields, with their pictures.

#include "screen/screen.h"

#include "platform/platform.h"
#include "platform/spoken.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace {

constexpr int16_t HW_TOP = 5, HW_LEFT = 13, HW_BOTTOM = 15, HW_RIGHT = 66;
constexpr int HW_ROWS = HW_BOTTOM - HW_TOP + 1;  // 11
constexpr int HW_COLS = HW_RIGHT - HW_LEFT + 1;  // 54
constexpr int HW_CELLS = HW_ROWS * HW_COLS;      // 594

// The cells in window-buffer order, each its character then its attribute,
// and a closing zero byte that is never shown.
using helppic_t = std::array<uint8_t, HW_CELLS * 2 + 1>;

struct helpline_t {
    int col;
    std::string_view text;
};


// The frame with `title` set into the top edge and the closing prompt into
// the bottom edge, and `lines` on rows 1..9.
constexpr helppic_t makehelp(std::string_view title, std::initializer_list<helpline_t> lines)
{
    helppic_t pic{};
    auto put = [&pic](int r, int c, uint8_t ch) {
        if (c < 0 || c >= HW_COLS)
            throw "help text runs outside the window";
        pic[(r * HW_COLS + c) * 2] = ch;
    };
    auto puttext = [&put](int r, int c, std::string_view s) {
        for (char ch : s)
            put(r, c++, static_cast<uint8_t>(ch));
    };
    for (int i = 0; i < HW_CELLS; ++i) {
        pic[i * 2] = ' ';
        pic[i * 2 + 1] = AT_HELPWIN;
    }
    for (int c = 1; c < HW_COLS - 1; ++c) {
        put(0, c, BOX_H);
        put(HW_ROWS - 1, c, BOX_H);
    }
    for (int r = 1; r < HW_ROWS - 1; ++r) {
        put(r, 0, BOX_V);
        put(r, HW_COLS - 1, BOX_V);
    }
    put(0, 0, BOX_TL);
    put(0, HW_COLS - 1, BOX_TR);
    put(HW_ROWS - 1, 0, BOX_BL);
    put(HW_ROWS - 1, HW_COLS - 1, BOX_BR);

    put(0, 2, BOX_TEEL);
    puttext(0, 3, title);
    put(0, 3 + static_cast<int>(title.size()), BOX_TEER);

    constexpr std::string_view prompt = "Press [Enter] when ready";
    put(HW_ROWS - 1, 26, BOX_TEEL);
    puttext(HW_ROWS - 1, 27, prompt);
    put(HW_ROWS - 1, 27 + static_cast<int>(prompt.size()), BOX_TEER);

    int r = 1;
    for (const auto &l : lines) {
        if (l.col < 1 || l.col + static_cast<int>(l.text.size()) > HW_COLS - 1)
            throw "help text runs into the frame";
        puttext(r++, l.col, l.text);
    }
    pic[HW_CELLS * 2] = 0;
    return pic;
}

constexpr helppic_t archpic = makehelp("Archive Command Help", {
    {2, "Enter the command line for the archive program as"},
    {1, "it would normally be entered from DOS, except where"},
    {1, "the archive filename would appear, press [Ctrl-F]"},
    {1, "and optionally press .[Ctrl-E] is an extension is"},
    {1, "required. An example of this would be:"},
    {2, "PKZIP -a [FILE].[EXT]"},
    {1, "[FILE] will be substituted with the actual name of"},
    {1, "the archive and [EXT] will be the extension as shown"},
    {1, "by the archive tag."},
});

constexpr helppic_t protopic = makehelp("Protocol Definition Help", {
    {2, "Enter the external protocol followed by the port"},
    {1, "number matching pattern. For the port number, enter"},
    {1, "[PORT] or press [Ctrl-P]. This is used by KOLP to"},
    {1, "determine where on the command line the port number"},
    {1, "is. Some examples are:"},
    {2, "DSZ port [PORT]"},
    {2, "HYPERP port:[PORT]"},
    {2, "PCKERMIT -l com[PORT]"},
    {2, "CLINK /p[PORT]"},
});

// Up until Enter; the covered cells, the edited field among them, come back exactly.
void showhelp(const helppic_t &pic)
{
    uint16_t saved[HW_CELLS];
    uint16_t cells[HW_CELLS];
    for (int i = 0; i < HW_CELLS; ++i)
        cells[i] = static_cast<uint16_t>(pic[i * 2] | (pic[i * 2 + 1] << 8));

    setcursortype(CURSOR_NONE);
    snagwin(HW_TOP, HW_LEFT, HW_BOTTOM, HW_RIGHT, saved);
    putwin(HW_TOP, HW_LEFT, HW_BOTTOM, HW_RIGHT, cells);
    // The hidden cursor on the first character of the text, where a screen
    // reader looks, and back on the field afterwards.
    const cursor_t field = getcursor();
    gotoxy(HW_LEFT + 2 + 1, HW_TOP + 1 + 1);
    speakspan(HW_TOP, HW_LEFT, HW_BOTTOM, HW_RIGHT);
    setescwait(ESC_IDLE);
    for (;;) { // Enter, or a click anywhere
        int16_t c = getch();
        if (c == KEY_ENTER)
            break;
        if (c == KEY_MOUSE && leftclick(lastmouse()))
            break;
    }
    putwin(HW_TOP, HW_LEFT, HW_BOTTOM, HW_RIGHT, saved);
    gotoxy(field.x, field.y);
    setcursortype(CURSOR_NORMAL);
    // Back in the field: its row is what a screen reader should hear, not
    // every row the window covered.
    speakrow(field.y - 1, 0, SP_ATEND);
}

} // namespace

void archelp() { showhelp(archpic); }
void protohelp() { showhelp(protopic); }
