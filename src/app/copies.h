// The kept copies of a configuration (its series KOLP.BAK, KOLP.B01 ...
// beside it): listed newest first with how each differs from the file
// now, one put back through the one save, the oldest removed on request.
#pragma once

#include "app/driver.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One kept copy: an entry of the series beside the configuration.
struct keptcopy_t {
    std::string path; // as found in the directory, in its own letter case
    int64_t mtime = 0;
    int64_t mtimens = 0;
    int64_t size = 0;
};

// The bytes of the regular file `path`; false where it cannot be read.
bool readbytes(const std::string &path, std::string &bytes);

// The copies of the series of the configuration saved at `path` (its full
// path) that stand beside it, newest first by modification time (the
// higher name first where two are alike); the configuration itself is
// never one of them, nor anything that is no regular file.
std::vector<keptcopy_t> keptcopies(const std::string &path);

// How the settings of the CP437 text `copy` differ from those in `data`,
// in a few words: "3 settings differ: Bbs, Detectwait, Arc.Zip.Arccmd",
// "comments and layout only" (`samebytes` false) or "the same as the file
// now". `data` is left as it was.
std::string copydiffers(const std::string &copy, bool samebytes);

// --copies: for `name` as the reader takes it, a line per kept copy to
// `out`, newest first: "NAME  TIME  SIZE bytes  how it differs", each
// after "PATH:" of the configuration where `named`. Returns 0, or 1 where
// the output cannot be written.
int listcopies(const std::string &name, std::FILE *out, bool named);

// --prune N: removes all but the `keep` newest copies of the series of
// `name`, each said on `out` as it goes ("removed PATH"). Returns 0, or 1
// where one could not be removed (the reason on `err`).
int prunecopies(const std::string &name, int keep, std::FILE *out, std::FILE *err, bool named);

