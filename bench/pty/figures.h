// What the harness compares against: the fewest bytes that move the main
// screen's highlight bar, and the median and spread of repeated figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entry rows of the main screen, in the order Down visits them.
constexpr int BAR_ROWS[] = {4, 5, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22};
constexpr int BAR_ENTRIES = int(sizeof BAR_ROWS / sizeof BAR_ROWS[0]);
constexpr int BAR_WIDTH = 27; // columns 0..26: the label run
constexpr uint8_t BAR_LABEL = 0x04;
constexpr uint8_t BAR_LIT = 0x70;

// xterm-256color's cursor address for 0-based (row, col).
std::string cupseq(int row, int col);

// The one SGR sequence that sets a PC attribute byte's foreground,
// background and blink on a 16-colour terminal, whatever came before
// (no reset needed, since both colours are named).
std::string sgrseq(uint8_t attr);

// The fewest bytes that move the bar from `fromrow` to `torow`: for each
// of the two runs a cursor address, one colour sequence and the characters.
std::size_t barminbytes(int fromrow, int torow);

// Median and extremes of a set of figures (all zero when empty).
struct spread_t {
    double median = 0, min = 0, max = 0;
    std::size_t n = 0;
};
spread_t spreadof(std::vector<double> v);

// Bytes made readable: ESC as \e, other controls as \xNN, text as it is.
std::string escaped(const std::string &bytes);
