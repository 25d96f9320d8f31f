// Bringing a terminal from what it shows to what video memory holds, in
// few bytes: only changed cells are sent, with the cheapest cursor motion
// the terminal offers and one SGR sequence per change of attribute.
//
// Pure: the terminal's strings come in an outcaps_t (filled from terminfo
// by the terminal backend, or by ansicaps), and the bytes to send come out.
#pragma once

#include "platform/platform.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

// How a terminal shows attributes.
constexpr int CL_MONO = 0; // no colours: intensity, underline, reverse, blink as on a monochrome adapter
constexpr int CL_8 = 1;    // eight colours: bright foregrounds by bold
constexpr int CL_16 = 2;   // sixteen foreground colours

// DOS colour number to ANSI colour number (DOS blue 1 is ANSI blue 4).
inline constexpr uint8_t DOSTOANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct outcaps_t {
    int colours = CL_16;
    // SGR sequences are built here (ESC [ p;p;... m), changing only what
    // differs; else `sgr` holds, per attribute, a string that sets it from
    // any state.
    bool ansisgr = true;
    std::array<std::string, 256> sgr;
    std::array<std::string, 256> glyph; // what each CP437 byte sends
    std::bitset<256> acsglyph;          // ... from the line-drawing set
    std::string smacs, rmacs;
    // Motions: an empty string is a motion the terminal lacks. cuf[n] moves
    // n columns right, and so on; index 0 is unused.
    std::array<std::string, 2000> cup; // address of every cell
    std::array<std::string, 80> hpa, cuf, cub;
    std::array<std::string, 25> vpa, cud, cuu;
    std::string cr, home;
    std::string clear; // clears the screen and homes the cursor
    std::string el;    // clears to the end of the line
    bool bce = false;  // erasing fills with the current background
    bool am = true;       // writing the last column wraps to the next row
    bool lastcell = true; // the bottom-right cell can be written without scrolling
    std::string civis, cnorm;
    std::string enacs; // makes the line-drawing set selectable; sent once at start
};

// What the terminal shows, as far as it is known.
struct outstate_t {
    std::array<uint8_t, VIDSIZE> shown{};
    std::array<std::bitset<SCR_COLS>, SCR_ROWS> known; // cells whose `shown` is on the terminal
    int attr = -1;           // attribute set on the terminal, -1 unknown
    int acs = -1;            // line-drawing set on (1), off (0), unknown (-1)
    int row = -1, col = -1;  // cursor in terminal rows, -1 unknown; col 80: at the end of `row`, wrapping
    int shape = -1;          // cursor shown (1), hidden (0), unknown (-1)
    int rows = 25, cols = 80; // the terminal's size
};

// A terminal of fewer than 25 rows (24: the smallest that is used) shows
// video rows 0-22 on its rows 0-22 and the help bar, row 24, on its last
// row; row 23, blank on every screen, is left out.
constexpr int SCR_MINROWS = SCR_ROWS - 1;
constexpr int SCR_LEFTOUT = SCR_ROWS - 2;

// The terminal row that shows video row `row` on a terminal of `termrows`
// rows; -1 for the row left out.
int videototermrow(int row, int termrows);
// The video row that terminal row `trow` shows; -1 for a row below the picture.
int termtovideorow(int trow, int termrows);

// Caps for an ANSI terminal of the xterm kind with `colours` and the
// character set `charset` (CS_UTF8, CS_CP437 or CS_OTHER).
outcaps_t ansicaps(int colours, int charset);

// Fills glyph and acsglyph for `charset`; `acsc` is the terminal's
// line-drawing map (pairs of VT100 character and the terminal's own), and
// its characters are used only where `caps.smacs` is set.
void setglyphs(outcaps_t &caps, int charset, std::string_view acsc);

// The attribute as the terminal can show it: itself in colour, the
// monochrome adapter's class (normal, bright, underline, reverse, blink)
// without colours.
int canonattr(const outcaps_t &caps, uint8_t attr);

// The SGR bytes that take the terminal from attribute `from` (-1 unknown)
// to `to`; both fore- and background are always set from an unknown state.
std::string attrsgr(const outcaps_t &caps, int from, int to);

// Forgets everything the terminal shows (after a resize or another program's output).
void outforget(outstate_t &st);

// The bytes that clear the terminal for a full redraw; afterwards the
// cells count as known only where the clear left them certain.
std::string outclear(outstate_t &st, const outcaps_t &caps);

// The bytes that make the terminal show `vid` and the cursor `cur`
// (1-based position, shape): changed cells only, and the cursor at its
// place, also while it is hidden once it has been put somewhere.
std::string outpresent(outstate_t &st, const outcaps_t &caps, const uint8_t *vid, cursor_t cur);

// `n` (0 or more) in decimal, added to `o`: a cursor address's numbers.
void addnum(std::string &o, int n);

// A terminfo string without its padding ($<5>, $<2*/>): delays mean nothing to a pty.
std::string strippad(std::string_view s);
