// The one loop of every list screen: the highlight bar over the entries,
// the arrows, Home and End, clicks and the wheel, and F10. A screen gives
// the table of its entries and what its Enter and its own keys do; it
// reads no key itself.
//
// Each turn: the bar is drawn on the entry, a key is read, the bar is
// taken off again (the label's own attribute), and the key acts. Up and
// Left go to the previous entry, Down and Right to the next (by `step`,
// a ring by default), Home and End to the first and the last. A click on
// another entry moves the bar there, a click on the barred entry is
// Enter, a click on a legend of the help bar is that key, the wheel moves
// as the arrows do (or by `wheelstep`). F10 ends the loop; every other key
// goes to `act`.
//
// While a key is awaited the hidden cursor stands on the first character of
// the barred entry's label, where a screen reader or a braille display
// looks for the focus.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>

struct list_t {
    int16_t count = 0; // entries 0..count-1; `act` may change it
    // The screen row of entry e, or -1 while it is not on screen (the
    // other page of the protocol list).
    std::function<int16_t(int16_t e)> row;
    int16_t barcol = 0, barlen = 1; // the bar's cells on the entry's row
    int16_t hitc1 = 0, hitc2 = SCR_COLS - 1; // the columns where a click finds an entry
    // The entry after (dir 1) or before (dir -1) e for the arrows; null: a ring of `count`.
    std::function<int16_t(int16_t e, int16_t dir)> step;
    // The same for a step of the wheel; null: as `step`.
    std::function<int16_t(int16_t e, int16_t dir)> wheelstep;
    // Whether the bar may stand on e, for clicks; null: every entry.
    std::function<bool(int16_t e)> stop;
    // Called once the bar has moved to e, by any means.
    std::function<void(int16_t e)> moved;
    // How sure a lone Esc must be on this screen (ESC_QUICK, ESC_SURE or
    // ESC_IDLE of platform.h); null: ESC_IDLE, Esc means nothing here.
    std::function<int16_t()> escwait;
    // Enter and every key the loop does not handle itself, with the entry
    // under the bar (which it may move). True ends the loop.
    std::function<bool(list_t &l, int16_t key, int16_t &e)> act;
    // After a key every list screen shares changed `data` (a change taken
    // back): show it again, with `count` and the bar's entry set anew. True
    // ends the loop (the entry the screen edits is gone). Null: nothing to redraw.
    std::function<bool(list_t &l, int16_t &e)> redraw;
    // What type-ahead matches for entry e: its tag, extension or line;
    // null: the text the bar covers on its row (the label).
    std::function<std::string(int16_t e)> typed;
    // Which screen this is (a screenid_t of the table), and for the
    // definition editor which archiver: where a search's jump lands.
    int16_t screen = -1, arc = -1;
    // A jump pending to another screen: open the way to it (true), or the
    // loop ends as on F10 and leaves it to the screen below. Null: it ends.
    std::function<bool(list_t &l, int16_t &e)> onjump;
};

// Where a search sends the bar: screen (-1: nowhere), archiver, entry.
struct jump_t {
    int16_t screen = -1, arc = -1, entry = 0;
};

// Type-ahead: a letter or digit moves the bar to the next entry (from the
// one after the bar, round the list, where the bar may stand) whose text
// starts with what was typed, no key more than TYPEAHEADMS after the one
// before, letter case aside; the same letter again goes on to the next
// such entry. Typed text that no entry starts with moves nothing.
constexpr int TYPEAHEADMS = 1000;
struct typeahead_t {
    std::string text;
    long long at = 0; // when its last key came, in milliseconds
};
// The entry `t` (with `c` typed at `now`) moves the bar from `e` to, or e.
int16_t typeahead(const list_t &l, int16_t e, typeahead_t &t, char c, long long now);

// The clock type-ahead reads, in milliseconds; tests set their own.
extern long long (*typeclock)();

// The keys every list screen shares, beyond its own: F2 (Esc 2) opens the
// changes window, F9 (Esc 9) takes back the last change. Set once by the
// program; while null a key means nothing, as on the PC. Each returns
// whether `data` was changed; `search` (`/`, Ctrl-F) sets `jump`, which
// every loop follows (see list_t's `onjump`). `acted` is told each time the loop starts and
// after each key a screen acted on, so that each change is noted apart.
struct sharedkeys_t {
    std::function<bool()> changes;
    std::function<bool()> undo;
    std::function<void()> acted;
    // `/` or Ctrl-F: the search, true where it set `jump`.
    std::function<bool()> search;
    jump_t jump;
};
extern sharedkeys_t sharedkeys;

// Runs the loop from entry `e` until F10, or until `act` ends it; the key
// that ended it. The help bar is the caller's, drawn before.
int16_t listloop(list_t &l, int16_t e = 0);
