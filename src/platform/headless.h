// The headless backend: scripted keys in, video memory and cursor open to
// inspection. Used by the tests; a script that runs out of keys throws
// keysout_t instead of waiting for ever.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

struct keysout_t : std::runtime_error {
    keysout_t() : std::runtime_error("key script ran out of keys") {}
};

// Thrown by progexit under the headless backend, so a test sees the exit.
struct progexit_t {
    int status;
};

// Installs the headless backend with an empty key script and blank video
// memory (zero bytes), cursor at 1,1 normal. `mode` is what the BIOS query answers.
void headless_start(int16_t mode = 3);

// Appends getch results to the script as they are: keys as keys.h names
// them, or any other code a test wants to hand out.
void pushraw(std::initializer_list<int16_t> codes);
// Appends one key, KEY_DOWN say.
void pushkey(int16_t key);
// Appends what a terminal speaking CP437 sends: characters as they are and
// keys by their sequences ("\x1b[B" is Down), through the key decoder, so
// that what the script holds is what getch would give for those bytes. An
// Esc at the end of the bytes is a lone Esc.
void pushtext(std::string_view bytes);

// Appends a mouse report (KEY_MOUSE) carrying `m`, in video coordinates;
// lastmouse() gives `m` once KEY_MOUSE is read.
void pushmouse(const mouse_t &m);
// A left click on (row, col): the press, then the release.
void pushclick(int row, int col);
// One step of the wheel: MB_WHEELUP or MB_WHEELDOWN, over (row, col).
void pushwheel(int16_t button, int row = 10, int col = 40);
// Appends a paste (KEY_PASTE) of `cp437`; lastpaste() gives it.
void pushpaste(std::string_view cp437);

// Calls `fn` each time the program asks for a key, before the next
// scripted key is handed out (and before a script that ran out throws), so
// a test can check the program's state between keys. Null removes it;
// headless_start leaves it as it is.
void headless_onkey(void (*fn)());

// getch results still waiting in the script.
std::size_t keysleft();
// Number of getch calls so far.
std::size_t keysread();

// Inspecting video memory.
uint8_t cellchar(int16_t row, int16_t col);
uint8_t cellattr(int16_t row, int16_t col);
// The characters of `len` cells from (row, col).
std::string celltext(int16_t row, int16_t col, int16_t len);
// The characters of a whole row, 80 bytes.
std::string rowtext(int16_t row);
