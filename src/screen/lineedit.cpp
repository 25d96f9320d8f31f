// The one-line field editor. It only appends at the end and deletes from
// the end; every typed character goes straight into its screen cell.

#include "screen/screen.h"

#include "config/fieldrule.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Placeholder tokens KOLP replaces later, and the control keys that insert them.
struct token_t {
    int16_t key;
    std::string_view text;
    bool arccmd, protocmd; // field types that know the key
};
constexpr token_t words[] = {
    {5, "[EXT]", true, false},
    {6, "[FILE]", true, true},
    {16, "[PORT]", false, true},
};

// The character a key would store, or -1 when it is no character.
int keychar(int key)
{
    if ((key & ~0xFF) == KEY_CHAR)
        return key & 0xFF; // a typed character 128..137, not a special key
    if ((key >= 32 && key <= 126) || (key >= 138 && key <= 255))
        return key;
    return -1;
}

struct field_t {
    char *buff;
    int16_t row, col, len;
    int room;  // characters the field takes: len, but never past the buffer
    int cells; // cells the text may show in: the field and the blank ones after it
    int cap;   // characters shown before the cursor: cells, or one less where no cell follows them
    int pos;
};

void setchar(const field_t &f, int i, uint8_t ch)
{
    long off = (static_cast<long>(f.row) * SCR_COLS + f.col + i) * 2;
    if (off >= 0 && off < static_cast<long>(VIDSIZE))
        vidptr(vidseg)[off] = ch;
}

// The cursor after the text, or after the end of it that shows.
void placecursor(const field_t &f)
{
    int at = std::min(f.pos, f.cap);
    gotoxy(static_cast<int16_t>(f.col + at + 1), static_cast<int16_t>(f.row + 1));
}

// A text too long for its cells shows its end with the cursor after it,
// so that every Backspace changes what is seen.
void showtail(const field_t &f)
{
    for (int i = 0; i < f.cap; ++i)
        setchar(f, i, static_cast<uint8_t>(f.buff[f.pos - f.cap + i]));
    if (f.cap < f.cells)
        setchar(f, f.cap, ' ');
}

void store(field_t &f, uint8_t ch)
{
    setchar(f, f.pos, ch);
    f.buff[f.pos++] = static_cast<char>(ch);
    placecursor(f);
}

// A character typed or pasted, where it fits and the field's rule takes
// it, in the letter case the rule gives it.
void typechar(field_t &f, int16_t type, int ch)
{
    char stored;
    if (ch < 0 || f.pos >= f.room ||
        fieldchar(type, std::string_view(f.buff, static_cast<std::size_t>(f.pos)), static_cast<uint8_t>(ch), stored) != FC_TAKEN)
        return;
    store(f, static_cast<uint8_t>(stored));
}

void rubout(field_t &f)
{
    if (f.pos == 0)
        return;
    --f.pos;
    if (f.pos >= f.cap)
        showtail(f); // the view scrolls back; at pos == cap it is the plain text
    else
        setchar(f, f.pos, ' ');
    placecursor(f);
}

// The token key `key` inserts in a field of `type`, or null.
const token_t *tokenfor(int key, int16_t type)
{
    for (const auto &t : words)
        if (t.key == key && ((type == GL_ARCCMD && t.arccmd) || (type == GL_PROTOCMD && t.protocmd)))
            return &t;
    return nullptr;
}

// A paste, each character as if typed: it has no control keys, so it can
// neither end the edit nor insert a token.
void typepaste(field_t &f, int16_t type)
{
    for (char c : lastpaste())
        typechar(f, type, static_cast<uint8_t>(c));
}

// One key other than Enter.
void onkey(field_t &f, int16_t type, int key)
{
    if (key == KEY_LEFT || key == KEY_BS) {
        rubout(f);
    } else if (const token_t *tok = tokenfor(key, type)) {
        // A token goes in whole or not at all.
        if (f.pos + static_cast<int>(tok->text.size()) <= f.room)
            for (char ch : tok->text)
                store(f, static_cast<uint8_t>(ch));
    } else if (key == KEY_F1 && type == GL_ARCCMD) {
        archelp();
    } else if (key == KEY_F1 && type == GL_PROTOCMD) {
        protohelp();
    } else {
        typechar(f, type, keychar(key)); // clicks, Home and End are no characters
    }
}

// The end of the edit: the text ended, an overlong one shown the way every
// screen shows such a value, the field back in the value colour.
void finish(field_t &f)
{
    f.buff[f.pos] = 0;
    if (f.pos > f.cap) {
        // Shown whole where it fits the cells, else cut as every screen shows it.
        std::string shown = *fitfield(std::string(f.buff), static_cast<int16_t>(f.cells));
        for (std::size_t i = 0; i < shown.size(); ++i)
            setchar(f, static_cast<int>(i), static_cast<uint8_t>(shown[i]));
    }
    drawbar(f.row, f.col, f.len, AT_VALUE);
    setcursortype(CURSOR_NONE);
}

} // namespace

void lineedit(char *buff, int16_t row, int16_t col, int16_t len, int16_t type, int16_t room)
{
    field_t f{buff, row, col, std::max<int16_t>(len, 0), 0, 0, 0, 0};
    f.room = std::min<int>(f.len, BUFFLEN - 1);
    // The text and the cursor after it stay on the row (only a test gives
    // a field wider than the row).
    f.cells = std::max<int>(f.len, std::min<int>(room, SCR_COLS - col));
    f.cap = col + f.cells < SCR_COLS ? f.cells : f.cells - 1;
    f.pos = static_cast<int>(strnlen(buff, BUFFLEN - 1));

    placecursor(f);
    setcursortype(CURSOR_NORMAL);
    drawbar(row, col, f.len, AT_BAR);
    if (f.pos > f.cap)
        showtail(f);
    for (;;) {
        setescwait(ESC_IDLE); // Esc means nothing in a field
        int key = inkey();
        if (key == KEY_PASTE) {
            typepaste(f, type);
            continue;
        }
        if (key == KEY_ENTER)
            break;
        onkey(f, type, key);
    }
    finish(f);
}
