// The probe's picture, shared by the probe and the tests that check it.
#pragma once

#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace probe {

constexpr int BARROW = 20, BARCOL = 40, BARLEN = 27; // the two label runs: rows 20 and 21

inline void put(uint8_t *vid, int row, int col, uint8_t ch, uint8_t attr)
{
    vid[(row * 80 + col) * 2] = ch;
    vid[(row * 80 + col) * 2 + 1] = attr;
}

// Row 0: a title bar; rows 1-8: every character in 0x07, 32 a row; rows
// 10-17: every attribute on 'A' (row 10 + a / 32, column a % 32); rows 20
// and 21 from column 40: the label runs, the bar on row 20; row 24: a
// blue help bar.
inline void picture(uint8_t *vid)
{
    for (int i = 0; i < 2000; ++i)
        put(vid, i / 80, i % 80, ' ', 0x0F);
    const char *title = " Probe";
    for (int c = 0; c < 80; ++c)
        put(vid, 0, c, c < static_cast<int>(std::strlen(title)) ? title[c] : ' ', 0x1F);
    for (int ch = 0; ch < 256; ++ch)
        put(vid, 1 + ch / 32, ch % 32, static_cast<uint8_t>(ch), 0x07);
    for (int a = 0; a < 256; ++a)
        put(vid, 10 + a / 32, a % 32, 'A', static_cast<uint8_t>(a));
    const char *l1 = "BBS Name .................";
    const char *l2 = "SysOp Name ...............";
    for (int c = 0; c < BARLEN; ++c) {
        put(vid, BARROW, BARCOL + c, c < 26 ? l1[c] : ' ', 0x70);
        put(vid, BARROW + 1, BARCOL + c, c < 26 ? l2[c] : ' ', 0x04);
    }
    for (int c = 0; c < 80; ++c)
        put(vid, 24, c, ' ', 0x1F);
}

// Swaps the attributes of the two label runs: the bar moves a row.
inline void movebar(uint8_t *vid)
{
    for (int c = BARCOL; c < BARCOL + BARLEN; ++c)
        std::swap(vid[(BARROW * 80 + c) * 2 + 1], vid[((BARROW + 1) * 80 + c) * 2 + 1]);
}

} // namespace probe
