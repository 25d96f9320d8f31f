// Writing `data` out as KOLP.CFG: the canonical text and the safe save.
#pragma once

#include "config/fileid.h"

#include <optional>
#include <string>
#include <vector>

// The canonical text of `data`, every line ended by CR LF. Every line it
// holds is one the reader takes whole, and reading it back and writing
// again gives the same text.
std::string configtext();

struct writeresult_t {
    bool ok = false;
    std::string error; // the failing step and the system's reason, e.g.
                       // "cannot write KOLP.CFG: No space left on device"
};

// Replaces the file `path` with `bytes` atomically: a temporary file in the
// same directory is written, synced, given the old file's permissions (a
// new file: 0666 less the umask) and renamed over it, then the directory is
// synced. A symbolic link stays and its target is replaced. On failure the
// old file is untouched and no temporary file is left. Temporary files that
// a killed save left behind for the same name are removed. An existing file
// that may not be written (read-only, immutable) is refused, not replaced.
writeresult_t writefile(const std::string &path, const std::string &bytes);

// writefile(file, configtext()).
writeresult_t writeconfig(const char *file);

// What a save over a file that another program may change keeps of the
// file it replaces.
struct keepplan_t {
    fileid_t read;   // the version read (none: there was no file)
    fileid_t expect; // the version the sysop agreed to replace: what was checked
    // Keep the replaced file even when it is `expect`: it holds settings
    // that were not read, or the sysop was told it would be kept.
    bool keepexpected = false;
    // The bytes of the version read when part of it was not read: where
    // the replaced file is not that version, they are kept under names[0]
    // and the replaced file under names[1].
    std::optional<std::string> original;
    std::vector<std::string> names; // where kept files go, in order (paths)
};

struct saveresult_t {
    bool ok = false;
    bool replaced = false; // the file now holds the new bytes, even if a later step failed
    bool changed = false;  // nothing written: the file is no longer `expect`; check again
    bool raced = false;    // the file replaced was not `expect`: changed during the save
    std::string error;     // as writeresult_t's
    std::vector<std::string> kept; // the names that files were kept under
    std::string left;      // a replaced file that could not be kept, left at this name
    fileid_t written;      // the version the save wrote, when replaced
};

// Replaces `path` with `bytes` as writefile does, and keeps what the
// replaced file holds as `plan` says: the file is swapped with the new one
// in one step, so that whatever it holds at that instant, later writes
// into it included, is compared with `plan.expect` and kept unless it is
// that version and not to be kept. A name among `plan.names` that is a
// symbolic link is replaced, never followed; a kept file is the replaced
// file itself, its mode and owner its own, or a copy given them. Where the
// file system cannot swap, it is checked again just before a plain rename.
saveresult_t savefile(const std::string &path, const std::string &bytes, const keepplan_t &plan);

// `file` in `dir` as a name to write: the entry there that matches it
// (exactly, else without regard to letter case) and is a file or a link,
// else `file`; joined to `dir`.
std::string nameindir(const std::string &dir, const char *file);

// Removes the temporary file of a save in progress, if any. For a fatal
// signal's handler: async-signal-safe.
void droptemp();
