// Our stand-in for the DOS platform: text video memory, the BIOS video-mode
// query, the keyboard read (one code per key, keys.h), and the console's
// cursor and clear-screen operations.
//
// The state (video memory, cursor) lives here; a backend (a real terminal,
// or the headless one the tests use) shows it and supplies keys.
#pragma once

#include "platform/keys.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr int16_t SCR_ROWS = 25;
constexpr int16_t SCR_COLS = 80;
constexpr std::size_t VIDSIZE = 4000; // 25 rows x 80 cells x (character, attribute)

constexpr uint16_t SEG_MONO = 0xB000;
constexpr uint16_t SEG_COLOR = 0xB800;

// Video memory. Cell (row, col) is at row * 160 + col * 2: character, then attribute.
extern uint8_t vidmem[VIDSIZE];

// Video memory seen through a segment; both text segments address the same buffer.
uint8_t *vidptr(uint16_t seg);

// BIOS interrupt 10h function 0Fh: the current video mode (7 monochrome, 3 colour).
int16_t biosvideomode();

// Mouse buttons; the wheel reports as presses of buttons of its own.
constexpr int16_t MB_NONE = 0; // a release or motion without a button
constexpr int16_t MB_LEFT = 1;
constexpr int16_t MB_MIDDLE = 2;
constexpr int16_t MB_RIGHT = 3;
constexpr int16_t MB_WHEELUP = 4;
constexpr int16_t MB_WHEELDOWN = 5;
constexpr int16_t MB_OTHER = 6; // sideways wheel, extra buttons

// Modifier bits of a mouse report.
constexpr int16_t MM_SHIFT = 1;
constexpr int16_t MM_ALT = 2;
constexpr int16_t MM_CTRL = 4;

// One mouse report. The platform gives video coordinates, -1 for a cell
// outside the picture; the key decoder gives the terminal's, 0-based.
struct mouse_t {
    int16_t button = MB_NONE;
    bool release = false;
    bool motion = false;
    int16_t mods = 0;
    int row = -1;
    int col = -1;
};

// Reads one key without echo, as keys.h names it: a typed character, or
// the code of any other key, of a mouse report (KEY_MOUSE) or a paste
// (KEY_PASTE). Ctrl-C is an ordinary character (3). Before it waits, the
// backend shows video memory and the cursor.
int16_t getch();

// The details of the mouse report and of the paste whose KEY_MOUSE or
// KEY_PASTE getch returned last. The paste is CP437 characters, control
// characters left out; how much of a long paste is kept is the backend's
// limit.
mouse_t lastmouse();
const std::string &lastpaste();

// For backends: the details of the mouse report or paste whose KEY_MOUSE
// or KEY_PASTE getch returns next.
void postmouse(const mouse_t &m);
void postpaste(std::string text);

// How long a lone Esc waits for the rest of a key sequence before it
// counts as Esc, at the least (the terminal's own delay may be longer).
// The one who reads the next key says how sure Esc must be there: where
// it acts and costs nothing, ESC_QUICK; where it would throw edits away,
// ESC_SURE, so that an arrow key's bytes split by a slow link are still
// one key; where it means nothing, ESC_IDLE, the time in which the rest of
// any sequence, a mouse report, or a digit after it (Esc 1 ... Esc 0 are
// F1 ... F10) still counts.
constexpr int16_t ESC_QUICK = 0;
constexpr int16_t ESC_SURE = 500;
constexpr int16_t ESC_IDLE = 1000;
void setescwait(int16_t ms);
int16_t escwait();

// Places the cursor at 1-based column x and row y.
void gotoxy(int16_t x, int16_t y);

constexpr int16_t CURSOR_NONE = 0;   // hidden
constexpr int16_t CURSOR_NORMAL = 2; // normal underline cursor

// Sets the cursor shape: CURSOR_NONE or CURSOR_NORMAL.
void setcursortype(int16_t t);

// Clears the whole screen (blanks, light grey on black) and homes the cursor.
void clrscr();

// Ends the program with `status`, the terminal restored first, then the
// note set last said (the editor's line after the end), once.
[[noreturn]] void progexit(int status);

// What progexit says once the terminal is given back; null for nothing.
// The editor sets it for its run, so that leaving from inside (Ctrl-C at
// the size wait, a hang-up) still says "Not saved" and what was kept.
void setexitnote(std::function<void()> note);

// Sets the function a fatal signal runs before the terminal is given back
// and the program ends (null: none), e.g. to remove a half-written
// temporary file. It runs inside a signal handler: async-signal-safe
// calls only.
void setsighook(void (*fn)());
// The function set, or null; called by the backend's signal handlers.
void (*sighook())();

// The cursor as the console library holds it (1-based position).
struct cursor_t {
    int16_t x = 1;
    int16_t y = 1;
    int16_t shape = CURSOR_NORMAL;
    bool placed = false; // put somewhere by gotoxy: a hidden cursor goes there too
};
cursor_t getcursor();

// What a backend provides. The state above stays in the platform layer;
// the backend reads it when it shows the screen.
struct backend_t {
    int16_t (*videomode)();   // BIOS mode: 7 or 3
    int16_t (*readkey)();     // one getch result; shows the screen before it waits
    void (*cursorchanged)();  // position or shape changed (may do nothing)
    void (*cleared)();        // clrscr ran (may do nothing)
    void (*exit)(int status); // give the terminal back before progexit ends the program (the tests' backend throws)
};

// Installs the backend that all calls above go through.
void setbackend(const backend_t *b);
