/*
 * Builds the escape sequences that move the highlight bar and adds up their lengths as the
 * reference byte count. It also condenses samples to a median and makes raw output printable.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>

std::string cupseq(int row, int col)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
    return buf;
}

std::string sgrseq(uint8_t attr)
{
    // The PC colour order (blue is 1) against the ANSI one (blue is 4).
    constexpr int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    char buf[48];
    // Attribute 0x1F splits into fg 15 and bg 1, giving 90 + ANSI[7] = 97 and 40 + ANSI[1] = 44.
    std::snprintf(buf, sizeof buf, "\x1b[%d;%d%sm", fg < 8 ? 30 + ANSI[fg] : 90 + ANSI[fg - 8], 40 + ANSI[bg],
                  attr & 0x80 ? ";5" : "");
    return buf;
}

std::size_t barminbytes(int fromrow, int torow)
{
    return cupseq(fromrow, 0).size() + sgrseq(BAR_LABEL).size() + BAR_WIDTH + cupseq(torow, 0).size() +
           sgrseq(BAR_LIT).size() + BAR_WIDTH;
}

spread_t spreadof(std::vector<double> v)
{
    spread_t s;
    s.n = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    std::size_t m = v.size() / 2;
    // For 1, 2, 3, 4, m is 2 and the median is the mean of v[1] and v[2], 2.5.
    s.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    s.min = v.front();
    s.max = v.back();
    return s;
}

std::string escaped(const std::string &bytes)
{
    std::string out;
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not compare below 0x20 and get escaped
    // as controls.
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}
