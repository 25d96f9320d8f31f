// What terminfo says of the terminal set up now: its strings and flags,
// and the tables the screen writer and the key decoder are filled from.
// For the terminal backend only: the rest of the program knows no terminfo.
#pragma once

#include "platform/keydecode.h"
#include "platform/screenout.h"

#include <cstddef>
#include <string>

// Sets up the description of `term` (null: $TERM) for `fd`, or says in
// `err` why it cannot (unknown, hardcopy, no cursor addressing).
bool loadterm(const char *term, int fd, std::string &err);

// Whether `term` (null: $TERM) is "dumb" or a type terminfo knows that
// cannot position the cursor (no cup, or a hardcopy one). The description
// set up before is set up again after.
bool noaddressing(const char *term);

// A string capability without its padding, "" where the terminal has none;
// a flag; a number (-1 where there is none); a capability with one or two
// numbers expanded.
std::string capstr(const char *name);
bool capflag(const char *name);
int capnum(const char *name);
std::string param(const std::string &cap, int a, int b = 0);

// Whether the terminal set up now shows colours: eight or more, set by
// setaf and setab, or by setf and setb.
bool hascolours();

// The writer's strings for the terminal set up now, in character set
// `charset`; `nocolour`: no colour at all (the mono theme), only its own
// bold, underline, reverse and blink, whatever colours it has.
void fillcaps(outcaps_t &caps, int charset, bool nocolour = false);

// The terminal's own key strings, over the decoder's built-in tables.
void addterminfokeys(keydecoder_t &kd);

// The mode strings that switch mouse reports (where `wantmouse`) and
// bracketed pastes on, and off, for terminals that have them.
void inputmodes(bool wantmouse, std::string &on, std::string &off);

// The strings that set the window's title (or status line) to `title`,
// saving the one there was, and that give that one back; both empty where
// terminfo and TERM say the terminal has no title. The title must hold no
// C1 control (only its maker can tell those from UTF-8); its C0 controls
// are sent as "?", and it is cut to TITLEMAX bytes, before a character
// that would pass them rather than inside it.
constexpr std::size_t TITLEMAX = 200;
void titlemodes(const std::string &title, std::string &on, std::string &off);

// Whether margins that wrap at once would scroll the screen when the last
// cell is written, and the terminal can switch them off.
bool nowrap();
