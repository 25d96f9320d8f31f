// The keys, one vocabulary from the platform up: what getch gives and the
// screens act on. A typed character is its CP437 code; every other key
// has a code of its own.
#pragma once

#include <cstdint>

constexpr int16_t KEY_BS = 8;
constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_ESC = 27;
constexpr int16_t KEY_F10 = 128;
constexpr int16_t KEY_UP = 129;
constexpr int16_t KEY_LEFT = 130;
constexpr int16_t KEY_RIGHT = 131;
constexpr int16_t KEY_DOWN = 132;
constexpr int16_t KEY_INS = 133;
constexpr int16_t KEY_DEL = 134;
constexpr int16_t KEY_F1 = 135;
constexpr int16_t KEY_PGUP = 136;
constexpr int16_t KEY_PGDN = 137;
// A typed character whose code is 128..137 arrives as KEY_CHAR | code, so
// that a typed é (0x82) is never taken for KEY_LEFT.
constexpr int16_t KEY_CHAR = 0x100;
// Keys and events beyond the ten, for the loops that want them; every
// other loop ignores them as it ignores any key without a meaning.
constexpr int16_t KEY_HOME = 0x200;
constexpr int16_t KEY_END = 0x201;
constexpr int16_t KEY_MOUSE = 0x202; // a mouse report: lastmouse() tells which
constexpr int16_t KEY_PASTE = 0x203; // pasted text: lastpaste()
// Keys a terminal sends that no screen acts on; inkey passes over them.
constexpr int16_t KEY_F2 = 0x204;
constexpr int16_t KEY_F3 = 0x205;
constexpr int16_t KEY_F4 = 0x206;
constexpr int16_t KEY_F5 = 0x207;
constexpr int16_t KEY_F6 = 0x208;
constexpr int16_t KEY_F7 = 0x209;
constexpr int16_t KEY_F8 = 0x20A;
constexpr int16_t KEY_F9 = 0x20B;
constexpr int16_t KEY_F11 = 0x20C;
constexpr int16_t KEY_F12 = 0x20D;
constexpr int16_t KEY_BACKTAB = 0x20E; // Shift-Tab
constexpr int16_t KEY_CENTER = 0x20F;  // keypad 5 with NumLock off
constexpr int16_t KEY_NUL = 0x210;     // Ctrl-@, a 0 byte
// The function keys by number: KEY_FN[0] is F1.
constexpr int16_t KEY_FN[12] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5,  KEY_F6,
                                KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
// Shift, Ctrl and Alt held with a key that is no character, added to its
// code. Shift leaves the grey keys (arrows, Home, Ins ...) as they are,
// as the PC's keyboard does; it marks only the function keys.
constexpr int16_t KEY_SHIFT = 0x1000;
constexpr int16_t KEY_CTRL = 0x2000;
constexpr int16_t KEY_ALT = 0x4000;
constexpr int16_t KEY_MODS = KEY_SHIFT | KEY_CTRL | KEY_ALT;

// `key` with the modifiers `mods` held.
constexpr int16_t keywith(int16_t key, int16_t mods) { return static_cast<int16_t>(key | mods); }

// Whether `code` is a key that is no typed character (and no event).
constexpr bool iskey(int16_t code)
{
    const int16_t k = static_cast<int16_t>(code & ~KEY_MODS);
    return (k >= KEY_F10 && k <= KEY_PGDN) || (k >= KEY_HOME && k <= KEY_NUL && k != KEY_MOUSE && k != KEY_PASTE);
}
