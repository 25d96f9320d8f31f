// What a screen reader is to speak of the next picture.
//
// A screen reader on a terminal (Orca on VTE, GNOME Terminal's library)
// hears only text that changes, and of one update it hears the run from the
// first changed character to the last, whatever lies between. After Return,
// Tab, space or a typed character it speaks every update, each cutting the
// one before short; after any other key, or a click, it speaks an update
// only when it ends where the caret stands. So the part to be heard goes
// out as an update of its own, with the caret left right after its last
// changed character: last of all, or, after a key of the second kind,
// before the rest, which the reader then keeps quiet about. The caret is put
// back on its parked place (the first letter of what has the focus) a
// moment later, when the reader has looked.
#pragma once

#include "platform/screenout.h"

#include <string>

// How a span is heard.
constexpr int SP_ATEND = 1; // the caret waits right after its last changed character, then is parked
constexpr int SP_STAYS = 2; // ... and stays there: a reader would speak the parking too (Home, End)
constexpr int SP_AGAIN = 4; // heard even where the terminal shows its text already: blanked first
constexpr int SP_GAPLATE = 8; // set by takespan: the gap can go out after the span, unheard

// A run of cells in reading order (cell row * 80 + col), both ends
// included; `from` < 0: nothing in particular to speak. A gap inside it
// (a screen's rows between its title and the entry with the bar) is not to
// be heard: where the last key allows (SP_GAPLATE), it is blanked first and
// drawn after the span; else it goes out with the span, as it must.
struct span_t {
    int from = -1, to = -1;
    int how = SP_ATEND; // without SP_ATEND the caret goes where the program put it (a field's cursor)
    int gapfrom = -1, gapto = -1; // gapfrom < 0: no gap
};

// Whether spans are asked for at all (--reader): splitting a present into
// updates costs a few milliseconds and shows the span a moment after the
// rest, so it is done only for those who listen. Off by default.
void setspoken(bool on);

// Asks that cells (r1, c1) to (r2, c2), in reading order, be spoken when
// the picture next goes out. A later call before then takes its place.
void speakspan(int r1, int c1, int r2, int c2, int how = SP_ATEND);
// The same for row `row` from `col` to its last character that is no blank.
void speakrow(int row, int col, int how);
// A screen's title, rows 0 to `headrows` - 1, and row `row` up to column
// `c2`, the entry with the bar: heard together, the rows between them not.
void speakhead(int headrows, int row, int c2, int how = SP_ATEND);
// The span asked for since the last call, which it clears.
span_t takespan();

// The key the program read last, as a reader saw it typed: `digit`, it came
// as Esc and a digit (a function key's stand-in), which the reader saw as
// the digit.
void keyheard(int16_t code, bool digit);

// One present in updates the terminal is to see apart: `blank`, the span's
// characters blanked (SP_AGAIN) and its gap (SP_GAPLATE), `rest`, every
// change outside the span, and `span`, the span's own with the caret after
// its last changed character; `restlast`: the rest goes out after the span
// (SP_GAPLATE), else before it. `park`: the caret is not where the program
// put it and must go there in a later present. Without a span, all of it
// is `rest`, as outpresent gives.
struct spokenout_t {
    std::string blank, rest, span;
    bool restlast = false;
    bool park = false;
};
spokenout_t outspoken(outstate_t &st, const outcaps_t &caps, const uint8_t *vid, cursor_t cur, span_t sp);

// The backend's clock for the parked caret: after a present with `park`,
// parkwait shortens a key wait of `ms` (-1: for ever) to the moment the
// caret goes back; parkdue then tells whether that moment, rather than the
// key decoder's own time, ended the wait, and forgets it.
constexpr int SPOKEN_GAPMS = 40;   // between the two updates: the terminal sees them apart
constexpr int SPOKEN_PARKMS = 250; // the caret at the span's end before it is parked
void parklater(bool park);
int parkwait(int ms);
bool parkdue();
