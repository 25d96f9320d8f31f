// The terminal backend: shows video memory on the real terminal and reads
// keys from it. The only code that knows ncurses and terminfo.
#pragma once

#include "platform/screenout.h"
#include "platform/theme.h"

#include <string>

// Takes over the terminal on standard input and output (raw keys, the
// alternate screen, handlers that restore the terminal on every signal
// that ends the program, give it back on a stop and take it again on a
// continue) and installs the backend. 80 x 24 and larger show the picture
// (at 24 rows without its row 23); smaller, a message waits for a larger
// size or Ctrl-C, which leaves with status 130. False, with a one-line
// reason in `err`, when either is not a terminal or it cannot be used.
bool terminal_start(std::string &err);

// Whether terminal_start asks the terminal for mouse reports (default
// yes); false leaves the mouse to the terminal (--no-mouse).
void terminal_setmouse(bool on);

// The window's title while the program runs (UTF-8 with no control codes
// of either range), where the terminal has one; the old title comes back
// on every way out. "" (the default): none.
void terminal_settitle(const std::string &title);

// How video memory's attributes are shown (THEME_NORMAL, THEME_MONO,
// THEME_CONTRAST of platform/theme.h); set before terminal_start.
void terminal_settheme(int theme);

// Gives the terminal back as it was. Safe to call more than once.
void terminal_stop();

// Whether the terminal of $TERM cannot position the cursor ("dumb", or
// terminfo knows it without cup), so that the editor asks line by line.
bool terminal_lineonly();

// The drawing strings of terminal type `term` (null: $TERM) for the
// character set `charset`, as terminal_start would use them (in `theme`).
// False, with the reason in `err`, when terminfo does not know the type.
bool terminal_caps(const char *term, int charset, outcaps_t &caps, std::string &err, int theme = THEME_NORMAL);
