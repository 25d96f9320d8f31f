// A message window over whatever the screen shows: used where the sysop
// must be told something before going on (a bad line in KOLP.CFG, a save
// that failed), and the help window of each entry (F1).
#pragma once

#include "platform/wraptext.h"
#include "screen/screen.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

constexpr uint8_t AT_MSGWIN = 0x4F; // bright white on red

// A key that acts on a message window, and what the help bar says it
// does there: {KEY_F10, "Try again"}. Enter, F10 and Esc have names.
struct winkey_t {
    int16_t key;
    const char *does;
};

// Shows `paras` (CP437 text; each one wrapped to the window, an empty one
// gives a blank line) in a framed box centred on the screen, `title` set
// into the top edge and the keys into the bottom edge: "Press [Enter]
// when ready" for Enter alone, else "Press [Enter] or [F10]" and so on.
// While it is up the help bar says what each key does ("[Enter]:Go on"),
// the hidden cursor stands on the first character of the text, and a lone
// Esc is as sure as `keys` need it (ESC_SURE where Esc is one of them,
// since it leaves without saving). Waits for one of the keys (a click on
// a legend of the help bar is its key, a click elsewhere Enter) and
// returns it; every cell it covered, the help bar's included, and the
// cursor come back as they were.
int16_t msgwin(std::string_view title, const std::vector<std::string> &paras,
               std::initializer_list<winkey_t> keys = {{KEY_ENTER, "Go on"}});

// A help window's text columns at most: the box is four wider, within
// the 80 columns.
constexpr std::size_t HELPTEXTW = 74;
// The most lines of text a window holds, to end above row 23.
constexpr std::size_t WINLINES = 19;

// The last line of a help window whose text is longer than it holds.
constexpr const char *HELPWINMORE = "... more than fits here: zavuzed --explain shows it all.";

// The help bar while a help window is up.
constexpr const char *HELPWINBAR = "Any key: back  Del:Default  F2:Changes  F9:Undo  /:Search";

// A help window: `paras` as msgwin shows them, in the help windows' black
// on cyan with "Press any key when ready" in its bottom edge, closed by
// any key or a click, which goes no further. Text beyond WINLINES lines
// gives way to HELPWINMORE. Every cell it covered, the
// help bar's included, and the cursor come back as they were. Returns the
// key that closed it (KEY_MOUSE for a click): Del there puts the entry's
// setting back to its default, where the caller has one.
int16_t helpwin(std::string_view title, const std::vector<std::string> &paras);

// The same for `text`: its first line the title, each further line a
// paragraph (explaintext's form).
int16_t helpwin(const std::string &text);

// What a pick window ended with: one of its keys, and the line the bar was
// on (-1 where it has none).
struct pick_t {
    int16_t key;
    int16_t line;
};

// A window to choose one of `lines` from (CP437, each cut with a » to the
// 76 columns a window has), `head` above them, framed as msgwin's and in
// its colours, from row 1 at the highest to above row 23, the bar and the
// focus on line `at`. The arrows, Home, End, PgUp, PgDn and the wheel move
// the bar (the list scrolls where it is longer than the window); a click
// on a line moves the bar there, on the barred line it is Enter. Returns on
// one of `keys` (Enter among them), or with `digits` on a digit 1..9 as
// Enter on that line; every cell, the help bar and the cursor come back as
// they were.
pick_t pickwin(std::string_view title, const std::vector<std::string> &head, const std::vector<std::string> &lines,
               int16_t at, std::initializer_list<winkey_t> keys, bool digits = false);

// A one-line prompt in a small window: `what` above the field, the field
// editor's rules for plain text, until Enter. The text typed ("" for none);
// every cell, the help bar and the cursor come back as they were.
std::string promptwin(std::string_view title, std::string_view what);
