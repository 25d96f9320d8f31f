// The text-mode screen toolkit: screen images, highlight bars, formatted
// text, the help bar, window save and restore, the key reader, and the
// one-line field editor with its two help windows.
//
// All drawing goes straight into video memory at segment `vidseg`.
#pragma once

#include "config/data.h"
#include "config/fieldrule.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

// The segment of text video memory, set once at start.
extern uint16_t vidseg;

// 0xB000 when the video mode is 7 (monochrome), else 0xB800.
uint16_t getvidseg();

// The keys inkey gives are those of platform/keys.h.

// Attributes every screen uses.
constexpr uint8_t AT_TITLE = 0x1F;
constexpr uint8_t AT_BLANK = 0x0F;
constexpr uint8_t AT_RULE = 0x0C;
constexpr uint8_t AT_LABEL = 0x04;
constexpr uint8_t AT_BAR = 0x70;
constexpr uint8_t AT_VALUE = 0x0E;
constexpr uint8_t AT_HELPWIN = 0x30;

// The code page 437 box-drawing characters the screens and windows are
// framed with: lines, corners, and the tees ┤ ├ ┴ and the cross ┼.
constexpr uint8_t BOX_H = 0xC4, BOX_V = 0xB3, BOX_TL = 0xDA, BOX_TR = 0xBF, BOX_BL = 0xC0, BOX_BR = 0xD9;
constexpr uint8_t BOX_TEEL = 0xB4, BOX_TEER = 0xC3, BOX_TEEUP = 0xC1, BOX_CROSS = 0xC5;

// A stored 80 x 25 picture in video-memory layout plus a closing zero byte.
using image_t = std::array<uint8_t, 4001>;

// Pieces a screen image is built from, at compile time.
struct imgattr_t { // attribute `attr` on columns c1..c2 of `row`
    int16_t row, c1, c2;
    uint8_t attr;
};
struct imgtext_t { // characters from (row, col)
    int16_t row, col;
    std::string_view text;
};
struct imgfill_t { // `len` copies of `ch` from (row, col)
    int16_t row, col, len;
    uint8_t ch;
};

// Builds an image: blanks with attribute 0x0F, then the attribute runs,
// the texts and the fills laid over it in that order.
constexpr image_t makeimage(std::initializer_list<imgattr_t> attrs, std::initializer_list<imgtext_t> texts,
                            std::initializer_list<imgfill_t> fills = {})
{
    image_t img{};
    for (int i = 0; i < 2000; ++i) {
        img[i * 2] = ' ';
        img[i * 2 + 1] = AT_BLANK;
    }
    for (const auto &a : attrs)
        for (int c = a.c1; c <= a.c2; ++c)
            img[(a.row * 80 + c) * 2 + 1] = a.attr;
    for (const auto &t : texts)
        for (std::size_t i = 0; i < t.text.size(); ++i)
            img[(t.row * 80 + t.col + i) * 2] = static_cast<uint8_t>(t.text[i]);
    for (const auto &f : fills)
        for (int i = 0; i < f.len; ++i)
            img[(f.row * 80 + f.col + i) * 2] = f.ch;
    img[4000] = 0;
    return img;
}

// Copies the image's 4000 picture bytes to video memory; the cursor is untouched.
void showimage(const image_t &img);
// How many times the screen image shown has been another than the one
// before: a list loop that sees it change speaks the new screen.
unsigned imagecount();
// Counts as a new screen, to be spoken from its title by the next list
// loop, although its image is the one shown: the definition editor begins
// and ends on the archiver screen. True from then until imagecount is
// next another (retoldscreen asks).
void retellscreen();
bool retoldscreen();

// Sets the attribute of `len` cells from (row, col) to the low byte of
// `bkgrd`; characters untouched. Runs on past column 79 into the next row.
void drawbar(int16_t row, int16_t col, int16_t len, int16_t bkgrd);

// printf-style text written from (row, col) in attribute 0x0E; cells after
// the text are untouched. An absent text argument (text_t without a value,
// or a null char pointer) makes the whole conversion format as the empty
// text, so "%-32s" of an absent value shows 32 blanks. At most 159
// characters; nothing is written past the end of the screen.
void printf_raw(int16_t row, int16_t col, const char *format, ...);

namespace printfdetail {
// Each absent text goes in as the empty text in its own place, so that a
// width given as an argument ("%-*s") still lines up with its conversion.
inline const char *arg(const text_t &t) { return t ? t->c_str() : ""; }
inline const char *arg(const char *p) { return p ? p : ""; }
inline const char *arg(char *p) { return p ? p : ""; }
template <class T> T arg(T v) { return v; }
} // namespace printfdetail

template <class... A> void printf_at(int16_t row, int16_t col, const char *format, const A &...args)
{
    printf_raw(row, col, format, printfdetail::arg(args)...);
}

// The value as it is shown in `len` cells: a longer text is cut to len - 1
// characters and a » (0xAF). Absent stays absent.
text_t fitfield(const text_t &t, int16_t len);

// The cells a value written from (row, col) into a field of `len` cells may
// take on a screen showing `img`: the field, then every cell after it that
// is blank in the image, up to the first that holds something or to
// column 79. A longer value (only from a hand-edited file) runs on there
// whole, as on the PC, but never into another entry's cells or the next row.
int16_t fieldroom(const image_t &img, int16_t row, int16_t col, int16_t len);

// A value in its field of `len` cells on a screen showing `img`: padded to
// the field, shown whole where fieldroom has room for it, else cut with a
// »; the cells past the field that a longer value took before get the
// image's own back.
void drawvalue(const image_t &img, int16_t row, int16_t col, int16_t len, const text_t &value);

// Blanks row 24's characters and writes `str` there from column 1.
void helpbar(const char *str);

// Saves rows r1..r2, columns c1..c2 of the screen into `buffer` (character
// in the low byte, attribute in the high byte). A null buffer prints
// "Error in SnagWindow module." and ends the program with status 0.
void snagwin(int16_t r1, int16_t c1, int16_t r2, int16_t c2, uint16_t *buffer);
// Puts `buffer` back into the same rectangle. A null buffer prints
// "Error in PutWindow module." and ends the program with status 0.
void putwin(int16_t r1, int16_t c1, int16_t r2, int16_t c2, const uint16_t *buffer);

// Waits for one key: its character code, a KEY_ code for the ten special
// keys and for Home and End, or KEY_CHAR | code for a typed character
// 128..137; KEY_MOUSE for a left click or a step of the wheel, KEY_PASTE
// for a paste. The keys no screen acts on (F2 ... F9, F11, F12, keys with
// Ctrl or Alt ...), and releases, drags and the other buttons, are
// passed over. Never returns 0.
int16_t inkey();
// inkey, giving the keys of `also` too (F2, F9 ...) where a loop acts on them.
int16_t inkeywith(std::initializer_list<int16_t> also);

// Whether `m` is the press of the left button.
bool leftclick(const mouse_t &m);

// The key that the help bar's key legend at column `col` names, as shown
// in row 24 now ("[F10]:Save/Exit" is F10 over its whole length; in
// "[Arrows/PgUp/PgDn]:Move" each name is its own key); 0 where none is.
int16_t helpbarkey(int16_t col);

// The key the last mouse report stands for on a list screen. `hit` is
// the entry under it (-1 for none) and `bar` the entry with the bar: a
// left click on another entry moves `bar` there and gives 0, a click on
// the entry with the bar is Enter, a click on a key legend of the help
// bar is that key, the wheel is Up or Down; anything else gives 0.
int16_t listmouse(int16_t &bar, int16_t hit);

// The entry after (step 1) or before (step -1) `pos` in a ring of `count`
// entries, wrapping at both ends; the arrow keys of every list screen.
constexpr int16_t ringstep(int16_t pos, int16_t step, int16_t count)
{
    return static_cast<int16_t>(((pos + step) % count + count) % count);
}

constexpr std::size_t BUFFLEN = 160;

// Edits the zero-terminated text in `buff` (BUFFLEN bytes) in the field of
// `len` cells at (row, col) until Enter, each character under the rule of
// its `type` (fieldchar: a ";" or a key that is no character does nothing);
// the new value is left in `buff`.
// The current value must already be shown. A text longer than the field
// (only from a hand-edited file) runs on past it into `room` cells (the
// fieldroom; 0: the field's own), with the cursor after it and each
// Backspace blanking the cell it frees, as on the PC; one longer still shows
// its end with the cursor after it. On return the cursor is hidden and the
// field's cells carry 0x0E.
void lineedit(char *buff, int16_t row, int16_t col, int16_t len, int16_t type, int16_t room = 0);

// The two help windows, up until Enter or a click; the covered cells come back exactly.
void archelp();
void protohelp();

// One edit of a text field as every screen does it: the old value into
// the buffer, the editor, then a fresh copy of the buffer stored (an
// empty buffer stores an empty text, not an absent one).
void editfield(text_t &field, int16_t row, int16_t col, int16_t len, int16_t type, int16_t room = 0);
