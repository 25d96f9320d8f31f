// The references the pty figures are divided by: if these are off, every
// ratio the harness prints is off with them.
#include "figures.h"

#include <gtest/gtest.h>

TEST(Figures, SequencesAreXtermOnes)
{
    struct {
        uint8_t attr;
        const char *sgr;
    } cases[] = {
        {0x04, "\x1b[31;40m"}, // red label: PC red is 4, ANSI red is 1
        {0x70, "\x1b[30;47m"}, // the bar
        {0x1F, "\x1b[97;44m"}, // bright white on blue: the bright range
        {0x0E, "\x1b[93;40m"}, // yellow is PC brown made bright
        {0x8C, "\x1b[91;40;5m"}, // blink bit
    };
    for (const auto &c : cases)
        EXPECT_EQ(sgrseq(c.attr), c.sgr) << int(c.attr);
    EXPECT_EQ(cupseq(0, 0), "\x1b[1;1H");
    EXPECT_EQ(cupseq(9, 0), "\x1b[10;1H");
    EXPECT_EQ(cupseq(24, 79), "\x1b[25;80H");
}

TEST(Figures, FewestBarBytesCountBothRuns)
{
    // Rows 4 and 5 are one-digit addresses: 2 x (6 + 8 + 27).
    EXPECT_EQ(barminbytes(4, 5), 82u);
    // Row 9 to 11 addresses rows 10 and 12: two digits each.
    EXPECT_EQ(barminbytes(9, 11), 84u);
    // The wrap from the last entry back to the first.
    EXPECT_EQ(barminbytes(22, 4), 83u);
}

TEST(Figures, SpreadTakesMedianOfOddAndEvenSets)
{
    spread_t odd = spreadof({5, 1, 3});
    EXPECT_EQ(odd.median, 3);
    EXPECT_EQ(odd.min, 1);
    EXPECT_EQ(odd.max, 5);
    EXPECT_EQ(spreadof({4, 1, 3, 2}).median, 2.5);
    spread_t none = spreadof({});
    EXPECT_EQ(none.n, 0u);
    EXPECT_EQ(none.median, 0);
}

TEST(Figures, EscapedShowsEveryControl)
{
    EXPECT_EQ(escaped("\x1b[5;1Hab\r\\\x7f"), "\\e[5;1Hab\\x0D\\\\\\x7F");
    EXPECT_EQ(escaped("\xe2\x94\x80"), "\xe2\x94\x80"); // UTF-8 text passes as it is
}
