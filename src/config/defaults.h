// A setting put back to its default: the value a file without its line
// gives (an absent text, a switch off, a time-out of 0, a command of no
// lines, a colour slot's own colour).
#pragma once

#include <cstdint>

// Puts setting `key` (KW_*) of `data` back to its default; `index` is the
// archiver, ignore slot or protocol line (0-based) of a list's setting.
// False where it held the default already, and for an archive tag, which
// names its definition and has none.
bool backtodefault(int16_t key, int16_t index);
