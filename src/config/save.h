// Saving KOLP.CFG so that nothing the sysop wrote is ever lost.
//
// The rule
// ========
// A save puts the new text in the place of the file that the
// configuration's name leads to (after symbolic links) in one step, and
// keeps every version that the sysop may still want:
//   - the version read, when its text is not what the writer writes for
//     its settings (comments, another layout, lines after a bad line, a
//     file that could not be read or was too large to read whole);
//   - whatever else stood under the name when the new text went in: a
//     change by another program, agreed to by the sysop or not.
// A version is kept under the first free name of the series KOLP.BAK,
// KOLP.B01, ..., KOLP.B99 beside the configuration's name. A name is free
// when no entry of the directory has it in any letter case, as DOS would
// see it, and it is taken with a rename that never replaces: no save
// writes over or removes a kept copy. Every save passes its new text
// through a name of the series (step 3 below), so it needs one free name
// even when it keeps nothing; with the series full, a save is refused
// before anything is written.
//
// States of the directory
// =======================
// T is the temporary name ".KOLP.CFG.tmpXXXXXX" in the directory of the
// file; K and R are names of the series. Each step ends with the one
// system call that changes what the directory holds; R is written under a
// temporary name of its own first and then renamed to its kept name.
//
//   after the step                    the name holds   beside it               a crash leaves
//   1 R made, where the version read  the old file     R: the version read     the old file, and R
//     is known not to be the file
//     any more
//   2 T made, written, synced         the old file     T: our new text         the old file; T is swept
//   3 T renamed to K                  the old file     K: our new text         the old file; K, the edits
//   4 K and the name exchanged        the new text     K: the file replaced    the new text; the old file as K
//   5 K removed, when what it holds   the new text     (nothing)               the new text
//     is proven to be the version
//     the sysop saw and none of the
//     rule's
//   6 R made, where step 4 showed     the new text     R: the version read     the new text, and R
//     that the version read was
//     replaced by another program
//   7 the directories synced          the new text                             the new text, on disk
//
// So T only ever holds bytes of ours that are not yet in place, and the
// next save may remove it (the sweep takes only unlocked T names); the
// file replaced is never under T, because the exchange partner is a kept
// name before the exchange. Step 5 removes only a version proven by its
// hash to be the one the sysop saw and agreed to replace; should a program
// that holds it open write into it after all, a copy is kept as in step 6.
// A crash between steps 3 and 4 leaves the edits of the run as K, which
// loses nothing.
//
// Where the file system cannot exchange two names (or the file lies on
// another file system than its name), steps 3 to 5 are instead: look at
// the file once more; stop if it is not the version expected; keep it by
// a copy under K if the rule says so; rename T over it. A change made
// between that look and the rename is then not caught.
//
// Calling sequence
// ================
// Look at the file (lookid) and decide what the sysop agreed to replace;
// build a keepplan_t; call savefile. `replaced` tells whether the name now
// holds the new text, `confirmed` whether every step is done and on disk.
// A save that is replaced but not confirmed is tried again with a plan in
// which `expect` is `written`, and `keepread` stays on unless `readkept`:
// what the first try owed is then kept by the second.
//
// Error handling
// ==============
// Up to step 4 a failure leaves the file as it was, and beside it only the
// copy R where step 1 made it.
// After step 4 a failure (keeping the version read, syncing) leaves the
// new text in place and every kept copy made so far; `error` says which
// step failed and why.
#pragma once

#include "config/fileid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Why a copy was kept.
constexpr int16_t KEEP_READ = 0;  // the version read, which the new text would not have kept whole
constexpr int16_t KEEP_OTHER = 1; // a version another program made

// The names of the series: KOLP.BAK, then KOLP.B01 to KOLP.B99.
constexpr int KEPT_NAMES = 100;
std::string keptname(int n);
// What a message says of a series with no name left.
constexpr const char *KEPT_FULL = "KOLP.BAK and KOLP.B01 to KOLP.B99 are all taken";

struct keepplan_t {
    fileid_t expect;         // the version the save may replace: what the sysop saw or agreed to
    bool keepexpect = false; // keep that version too: it is another program's change
    bool keepread = false;   // the version read must be kept
    fileid_t read;           // that version
    std::optional<std::string> readbytes; // its bytes, where it was read whole
};

struct kept_t {
    std::string path; // the kept copy, beside the configuration's name
    int16_t why = KEEP_OTHER;
};

struct saveresult_t {
    bool replaced = false;  // the name holds the new text
    bool confirmed = false; // and every step is done and on disk
    bool changed = false;   // nothing was done: the file is no longer `expect` (no exchange here)
    bool raced = false;     // the file replaced was not `expect`: it changed during the save, and is kept
    bool readkept = false;  // a copy of the version read exists now
    std::string error;      // the failing step and the system's reason, e.g.
                            // "cannot write KOLP.CFG: No space left on device"
    std::vector<kept_t> kept;
    fileid_t written; // the version the save wrote, when replaced
};

// Replaces what `path` leads to with `bytes` and keeps what `plan` and the
// rule above say. A new file gets 0666 less the umask; a replaced one
// keeps its permissions and, where we may, its owner. A symbolic link stays
// and its target is replaced. A file that may not be written (read-only,
// immutable) or is no regular file is refused, not replaced.
saveresult_t savefile(const std::string &path, const std::string &bytes, const keepplan_t &plan);

// The plan of a save that replaces what `path` holds now and keeps only
// what changes under it meanwhile.
keepplan_t plannow(const std::string &path);

// The name the n-th next kept copy beside `path` would get (from 0), as
// things stand now; "" when the series has no such free name.
std::string nextkept(const std::string &path, int n = 0);

// Removes our temporary file of a save in progress, if any. For a fatal
// signal's handler: async-signal-safe.
void droptemp();
