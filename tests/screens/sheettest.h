// Helpers for the colour, ignore-files and protocol screen tests: an
// expected screen written cell by cell from the layout tables, its
// comparison with a picture, and running a screen until its keys run out.
#pragma once

#include "config/data.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sheettest {

// 25 x 80 cells, character then attribute, as in video memory.
struct sheet_t {
    std::array<uint8_t, VIDSIZE> cells{};
};

// All blanks in `attr`.
inline sheet_t blanksheet(uint8_t attr)
{
    sheet_t s;
    for (std::size_t i = 0; i < VIDSIZE; i += 2) {
        s.cells[i] = ' ';
        s.cells[i + 1] = attr;
    }
    return s;
}

inline void text(sheet_t &s, int row, int col, std::string_view t)
{
    for (std::size_t i = 0; i < t.size(); ++i)
        s.cells[(row * 80 + col + i) * 2] = static_cast<uint8_t>(t[i]);
}

inline void repeat(sheet_t &s, int row, int c1, int c2, uint8_t ch)
{
    for (int c = c1; c <= c2; ++c)
        s.cells[(row * 80 + c) * 2] = ch;
}

inline void attr(sheet_t &s, int row, int c1, int c2, uint8_t a)
{
    for (int c = c1; c <= c2; ++c)
        s.cells[(row * 80 + c) * 2 + 1] = a;
}

// Rows 0 and 24 and the rule of row 2 that every screen shares. The name
// stands at `namecol` with a blank each side; the rule's 0x0C runs cover
// columns 0..leftend and rightstart..79, the rest of the row is 0x0F.
inline void frame(sheet_t &s, std::string_view name, int namecol, int leftend, int rightstart)
{
    attr(s, 0, 0, 79, 0x1F);
    text(s, 0, 3, "ZAVUZED - KOLP Installation  Version 1.00\xE1");
    int end = namecol + static_cast<int>(name.size()) - 1;
    repeat(s, 2, 0, namecol - 2, 0xC4);
    repeat(s, 2, end + 2, 79, 0xC4);
    text(s, 2, namecol, name);
    attr(s, 2, 0, leftend, 0x0C);
    attr(s, 2, leftend + 1, rightstart - 1, 0x0F);
    attr(s, 2, rightstart, 79, 0x0C);
    attr(s, 24, 0, 79, 0x1F);
}

// Every cell where `got` differs from `want`, as "row,col: char/attr,
// wanted char/attr" in hexadecimal; empty when they agree.
inline std::string differences(const uint8_t *got, const sheet_t &want)
{
    std::string out;
    int n = 0;
    for (int i = 0; i < 2000; ++i) {
        if (got[i * 2] == want.cells[i * 2] && got[i * 2 + 1] == want.cells[i * 2 + 1])
            continue;
        if (++n > 20) {
            out += "...";
            break;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d: %02X/%02X wanted %02X/%02X\n", i / 80, i % 80, got[i * 2],
                      got[i * 2 + 1], want.cells[i * 2], want.cells[i * 2 + 1]);
        out += line;
    }
    return out;
}

inline std::string screendifferences(const sheet_t &want) { return differences(vidmem, want); }

// Runs a screen loop on the keys pushed so far. The screens wait for a key
// with their highlight drawn, so a script that stops short of F10 leaves
// the screen as the sysop would see it. True when the keys ran out.
template <class F> bool runtokeysout(F f)
{
    try {
        f();
    } catch (const keysout_t &) {
        return true;
    }
    return false;
}

// The one screen row whose cells c1..c2 all carry the highlight bar; -1
// when no row does, -2 when more than one does.
inline int barrow(int c1, int c2)
{
    int found = -1;
    for (int r = 0; r < 25; ++r) {
        bool all = true;
        for (int c = c1; c <= c2; ++c)
            all = all && cellattr(static_cast<int16_t>(r), static_cast<int16_t>(c)) == AT_BAR;
        if (all)
            found = found == -1 ? r : -2;
    }
    return found;
}

inline std::string helptext() { return rowtext(24).substr(1); }
inline std::string padded(std::string s, std::size_t n)
{
    s.resize(n, ' ');
    return s;
}

struct ScreenFixture : ::testing::Test {
    void SetUp() override
    {
        headless_start();
        cleardata();
    }
};

} // namespace sheettest
