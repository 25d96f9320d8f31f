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

// Appends raw getch results to the script.
void pushraw(std::initializer_list<int16_t> codes);
// Appends an extended key: 0, then `scan`.
void pushscan(int16_t scan);
// Appends ordinary characters (CP437 bytes) one by one.
void pushtext(std::string_view cp437);

// Appends a mouse report (0, SCAN_MOUSE) carrying `m`, in video
// coordinates; lastmouse() gives `m` once the scan code is read.
void pushmouse(const mouse_t &m);
// A left click on (row, col): the press, then the release.
void pushclick(int row, int col);
// One step of the wheel: MB_WHEELUP or MB_WHEELDOWN, over (row, col).
void pushwheel(int16_t button, int row = 10, int col = 40);
// Appends a paste (0, SCAN_PASTE) of `cp437`; lastpaste() gives it.
void pushpaste(std::string_view cp437);

// Calls `fn` each time the program asks for a key, before the next
// scripted key is handed out (and before a script that ran out throws), so
// a test can check the program's state between keys. Null removes it;
// headless_start leaves it as it is.
void headless_onkey(void (*fn)());

// Keys still waiting in the script.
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
