// Writing `data` out as KOLP.CFG: the canonical text and the safe save.
#pragma once

#include <string>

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
