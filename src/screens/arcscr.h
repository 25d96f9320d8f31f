// What the archiver list screen and the definition editor share: the
// geometry of the panel and the order of a definition's fields in it.
#pragma once

#include "config/data.h"
#include "config/table.h"

#include <cstdint>

constexpr int16_t ARCROW0 = 4;    // screen row of slot 0, and of the panel's first field
constexpr int16_t ARCVALCOL = settingof(KW_ARCCOMMENT).col;      // panel values start here
constexpr int16_t ARCVALLEN = settingof(KW_ARCCOMMENT).rule.len; // and fill columns 18..77
constexpr int16_t ARCFIELDS = 19; // panel rows: comment, identify, 4 x 4 command lines, creates
constexpr int16_t ARCCMDROW = 2;  // panel row of the first add line
constexpr int16_t ARCCREATESROW = 18;

constexpr const char *ARCLISTHELP = "[Arrows]:Move  [Enter]:Edit defintion  [Ins]:Insert  [Del]:Delete  [F10]:Quit";

// The field shown on panel row `r` (0..18).
text_t &arcfield(arc_t &a, int16_t r);

// The cells a value on panel row `r` may take: its field, and the blank
// cells after it (fieldroom on the archiver screen).
int16_t panelroom(int16_t r);
