// What the sysop changed since the file was read (or last saved), setting
// by setting, found by walking the table of settings over the two records;
// each change taken back alone; and the changes window that shows them.
#pragma once

#include "config/data.h"
#include "config/table.h"

#include <cstdint>
#include <string>
#include <vector>

// How a setting differs: its value, or a whole archiver or protocol line
// that one record has and the other has not.
enum changekind_t : int16_t { CH_VALUE, CH_ADDED, CH_REMOVED };

struct pending_t {
    changekind_t kind = CH_VALUE;
    int16_t key = 0; // the setting (KW_*); KW_DEFINEARC for a whole archiver
    // The archiver, ignore slot or protocol line (0-based) in the record
    // read and in the record now. An archiver removed has no place now:
    // `now` is where taking it back puts it again.
    int16_t was = 0, now = 0;
    std::string line; // what the window shows, CP437: "BBS Name: "Old" → "New""
};

// Every difference of `now` from `was`, in the screens' order: the main
// screen, the colours, the archivers (matched by their tags, in order), the
// ignore list, the protocol lines. None exactly when the two hold the same
// settings (what edited() tells).
std::vector<pending_t> changes(const data_t &was, const data_t &now);

// Takes change `c` (one of changes(was, data)) back in `data`: the value as
// read, the archiver added removed, the archiver removed put back where it
// stood. False where that cannot be done (the archivers' list is full).
bool takeback(const data_t &was, const pending_t &c);

// The changes made, one step each, for F9 to take back the last of them.
// A step is whatever a screen did between two looks (a field's Enter, a
// colour step, Ins, Del, a paste, a change taken back in the window): the
// record as it was before it is kept, the last UNDO_MAX of them.
constexpr std::size_t UNDO_MAX = 200;
struct undo_t {
    std::vector<data_t> before; // the oldest first
    data_t seen;                // `data` at the last look
};

// Starts from `data` as it is, with nothing to take back.
void undostart(undo_t &u);

// A look at `data`: a difference from the last one is a step.
void undonote(undo_t &u);

// Puts `data` back as it was before the last step; false where there is none.
bool undolast(undo_t &u);

// The changes window over the screen: the changes of `data` from `was`,
// how many there are, Enter on a line takes it back; Esc or F2 closes it.
// With no change it says so. True when something was taken back, so that
// the screen below must show `data` again.
bool changeswin(const data_t &was);
