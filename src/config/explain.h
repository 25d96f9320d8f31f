// The help on each entry of the screens, from the table of settings: what
// the setting is and what KOLP does with it, its rule, its default beside
// its value now, an example, its name on the command line, and the checks
// that can apply to it with those that apply now. One text for the F1
// window, for --explain and for any other way of asking.
#pragma once

#include "config/table.h"
#include "config/warnings.h"

#include <cstdint>
#include <string>

// The help on setting `key` (KW_*) of the record now, as plain CP437 text:
// its label and name on the first line, then one paragraph a line, not
// wrapped. `index` is the archiver, ignore slot or protocol line (0-based)
// of a setting of a list and is not read for the others; -1 explains the
// kind of entry, with its name pattern (Arc.T.Arccmd) and no value now.
// "" for a key that is no setting's. The warnings that apply now are
// those of the record alone: no file's lines, no drive looked at.
std::string explaintext(int16_t key, int16_t index);

// The same, with the warnings --check gives for the file `info` read and
// the `drives` given (a value a ";" cut in it, the files on a drive).
std::string explaintext(int16_t key, int16_t index, const readinfo_t &info, const drives_t &drives);

// The same for the main screen's door to sub-screen `screen` (ON_COLORS,
// ON_ARCLIST, ON_IGNORE or ON_PROTOCOLS).
std::string explainscreen(screenid_t screen);
