// Saving a configuration file so that nothing the sysop wrote is ever lost.
//
// The rule
// ========
// A save puts the new text in the place of the file that the
// configuration's name leads to (after symbolic links) in one step, and
// keeps every version that the sysop may still want:
//   - the version read, when the text the writer writes for its settings
//     would lose something of it (comments, another layout, lines after a
//     bad line, a file that could not be read or was too large to read
//     whole); the caller decides this and says so in the plan;
//   - whatever else stood under the name when the new text went in: a
//     change by another program, agreed to by the sysop or not, and a file
//     whose bytes could not be read, since nothing proves it the one seen.
// A version is kept under the first free name of the file's own series
// beside the configuration's name: for KOLP.CFG that is KOLP.BAK, KOLP.B01,
// ..., KOLP.B99, for node2.cfg NODE2.BAK, NODE2.B01, ... (keptname). A name
// is free when no entry of the directory has it in any letter case, as DOS
// would see it. A kept name is only ever taken by a call that refuses to
// replace (open with O_EXCL, a rename that never replaces, a new hard
// link): no save writes over or removes a kept copy of anyone's bytes.
// Every save passes its new text through a name of the series (step 3),
// so it needs one free name even when it keeps nothing; a save that
// cannot have the free names its plan needs is refused before anything is
// written.
//
// States of the directory
// =======================
// T is the temporary name ".<name>.tmpXXXXXX" in the directory of the
// file; K and R are names of the series. A copy R of bytes that are not
// ours is never under T: it is written as a file with no name (O_TMPFILE),
// synced, and linked in whole under its kept name, or, where the file
// system has no such files, written straight under its kept name (then a
// crash while it is written leaves part of it there; in step 1 its bytes
// were only in memory, so nothing more is lost). Each
// step ends with the one system call that changes what the directory
// holds; "synced" is fsync of the data, "named" fsync of the directory that
// holds the name.
//
//   after the step                    the name holds   beside it               a crash leaves
//   0 the free names counted          the old file                             the old file
//   1 R made, synced and named, where the old file     R: the version read     the old file, and R
//     the version read is known not
//     to be the file any more
//   2 T made, written, synced         the old file     T: our new text         the old file; T is swept
//   3 T renamed to K                  the old file     K: our new text         the old file; K, the edits
//   4 K and the name exchanged        the new text     K: the file replaced    the new text; the old file as K
//   5 the new text proven unchanged,  the new text     K                       as after 4
//     read back through the
//     descriptor it was written with
//   6 K removed, when what it holds   the new text     (nothing)               the new text
//     is proven by its hash to be the
//     version the sysop saw and none
//     of the rule's
//   7 R made, synced, where step 4    the new text     R: the version read     the new text, and R
//     showed that the version read
//     was replaced by another program
//   8 the directory of the file named the new text                             the new text, on disk
//     and, when it is another, the
//     directory of the kept copies
//
// The exchange of step 4 moves both names in one step of the file system,
// so the file replaced is under a kept name from the moment it leaves the
// configuration's name. So T only ever holds bytes of ours that are not
// yet in place, and the next save may remove it (the sweep takes only
// unlocked T names). Should a program that holds the file replaced open
// write into it after it was hashed, it is looked at once more after step
// 6 and a copy is kept as in step 7; a write after that look, or a crash
// between the removal and that copy, loses what was written late with the
// file. A crash between steps 3 and 4 leaves the edits of the run as K,
// which loses nothing.
//
// Step 5 catches another program that wrote into K between steps 3 and 4
// (a sysop's own "cp KOLP.CFG KOLP.BAK"): then the name holds that
// program's bytes, K the file replaced; both stay, and the save was not
// made.
//
// Where the file system cannot exchange two names, or the file lies on
// another file system than its name, steps 3 to 6 are instead:
//   3' look at the file once more; stop if it is not the version expected;
//   4' where the rule keeps it, copy it from the descriptor of that look
//      straight under K, synced and named;
//   5' rename T over the file;
//   6' our text proven to stand under the name, as in step 5.
// A change made between the look and the rename is then not caught, and
// a failure of the rename leaves the copy of 4' beside the file, which
// still stands.
//
// A directory that cannot be opened for reading (mode 0300), or whose file
// system cannot sync a directory alone, is synced with its whole file
// system (syncfs) through a file of ours on it. A save is confirmed only
// when every sync above succeeded.
//
// Calling sequence
// ================
// Look at the file (lookid) and decide what the sysop agreed to replace;
// build a keepplan_t; call savefile, or dryrun for what it would do. A
// save that ended SAVE_UNCONFIRMED is tried again with a plan in which
// `expect` is `written`, keeping the version read where none of the copies
// holds it yet: what the first try owed is then kept by the second.
//
// Error handling
// ==============
// Up to step 4 a failure leaves the file as it was, and beside it only the
// copy R where step 1 made it (and the copy of 4' where 5' failed).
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
constexpr int16_t KEEP_READ = 0;     // the version read, which the new text would not have kept whole
constexpr int16_t KEEP_OTHER = 1;    // a version another program made
constexpr int16_t KEEP_UNREAD = 2;   // a file whose bytes could not be read, so not proven the one seen
constexpr int16_t KEEP_REPLACED = 3; // the file a save that was not made would have replaced

// The series of `name` (the configuration's file name, without its
// directory): the n-th name, from 0, is NAME.BAK, then NAME.B01 to
// NAME.B99, NAME the file's name up to its last dot, in upper case where
// it is a DOS name of up to eight characters, else as it is.
constexpr int KEPT_NAMES = 100;
std::string keptname(const std::string &name, int n);
// The whole series of `name`, for a message: "KOLP.BAK and KOLP.B01 to KOLP.B99".
std::string keptseries(const std::string &name);
// How old copies are listed and deleted, for a message about a full series.
constexpr const char *KEPT_PRUNE = "list them with zavuzed --copies and remove the oldest with zavuzed "
                                   "--prune N";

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

// How a save ended.
enum saveend_t : int16_t {
    SAVE_DONE,        // the name holds the new text, every step done and on disk
    SAVE_RACED,       // the same, but what it replaced was not `expect`: another program's, kept, or gone
    SAVE_UNCONFIRMED, // the name holds the new text, but a step after that failed (`error`)
    SAVE_CHANGED,     // nothing was done: the file is no longer `expect` (found where no exchange is made)
    SAVE_NOTMADE,     // another program wrote into the new text before it went in: the name holds that
    SAVE_FAILED,      // nothing was replaced (`error`)
    SAVE_DECLINED,    // nothing was done: the caller did not agree to replace another program's change
};

struct saveresult_t {
    saveend_t end = SAVE_FAILED;
    std::string error; // the failing step and the system's reason, e.g.
                       // "cannot write KOLP.CFG: No space left on device"
    std::vector<kept_t> kept;
    fileid_t found;   // what stood under the name when the new text went in
    fileid_t written; // the version the save wrote, where the name holds it
};

// Whether the name holds the new text after `r`.
constexpr bool replaced(const saveresult_t &r)
{
    return r.end == SAVE_DONE || r.end == SAVE_RACED || r.end == SAVE_UNCONFIRMED;
}

// Whether `r` is a save done and on disk.
constexpr bool confirmed(const saveresult_t &r) { return r.end == SAVE_DONE || r.end == SAVE_RACED; }

// Replaces what `path` leads to with `bytes` and keeps what `plan` and the
// rule above say. A new file gets 0666 less the umask; a replaced one
// keeps its permissions and, where we may, its owner. A symbolic link stays
// and its target is replaced. A file that may not be written (read-only,
// immutable) or is no regular file is refused, not replaced.
saveresult_t savefile(const std::string &path, const std::string &bytes, const keepplan_t &plan);

// What savefile would do with `plan` as things stand, writing nothing:
// SAVE_DONE with the copies it would keep (their names as free now), or
// SAVE_FAILED with the refusal it would give before writing.
saveresult_t dryrun(const std::string &path, const keepplan_t &plan);

// Syncs the file `path` leads to and the directories of a save of it, for
// a run that finds nothing to write after a save that was not confirmed.
// "" when all is on disk, else the failing step and the reason.
std::string syncsaved(const std::string &path);

// The plan of a save that replaces what `path` holds now and keeps only
// what changes under it meanwhile.
keepplan_t plannow(const std::string &path);

// The name the n-th next kept copy beside `path` would get (from 0), as
// things stand now; "" when the series has no such free name.
std::string nextkept(const std::string &path, int n = 0);

// Removes every temporary file of a save in progress. For a fatal
// signal's handler: async-signal-safe.
void droptemp();
