// --explain: the help of an entry's F1 window as plain text, for a
// setting named as --get names it, or for every setting.
#pragma once

#include "config/warnings.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The setting `name` names and its archiver, ignore slot or protocol line
// (0-based; 0 for the others): the names of --get, letter case aside, a
// label for a name, also for an entry that holds nothing yet (Arc.3 where
// there are two, Ignore.8). False for a name no setting has.
bool explainednamed(std::string_view name, int16_t &key, int16_t &index);

// Reads `name` as the editor does and writes the help on `setting` to
// `out` in UTF-8, wrapped as the window wraps it; without `setting`, the
// help on every setting in the screens' order, each screen's door before
// its settings, a list's entries once as their kind. Where the file was
// not read whole, says so on `err`. The warnings that apply now are
// --check's for the file, with `drives`. Returns 0; EXIT_USAGE, with the
// names near it on `err`, for a name no setting has; 1 when the output
// cannot be written.
int explainconfig(const std::string &name, const std::optional<std::string> &setting, std::FILE *out, std::FILE *err,
                  const drives_t &drives = {});
