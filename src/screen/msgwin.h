// A message window over whatever the screen shows: used where the sysop
// must be told something before going on (a bad line in KOLP.CFG, a save
// that failed).
#pragma once

#include "platform/wraptext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint8_t AT_MSGWIN = 0x4F; // bright white on red

// Shows `paras` (CP437 text; each one wrapped to the window, an empty one
// gives a blank line) in a framed box centred on the screen, `title` set
// into the top edge and "Press [Enter] when ready" into the bottom edge.
// Waits for Enter (a click anywhere counts as Enter), ignoring every other
// key, then puts back every cell it covered and the cursor shape it found.
// With `orf10`, F10 closes it too and the bottom edge reads "Press [Enter]
// or [F10]"; the key is returned.
int16_t msgwin(std::string_view title, const std::vector<std::string> &paras, bool orf10 = false);

