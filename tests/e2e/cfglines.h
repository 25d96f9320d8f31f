// The KOLP.CFG a save writes for a configuration left at its defaults, as
// lines, so an end-to-end test states only the lines its edits change.
#pragma once

#include "common/defaultcfg.h"

#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> defaultlines()
{
    return {testcommon::DEFAULTLINES.begin(), testcommon::DEFAULTLINES.end()};
}

// Index of the IgnoreFile line and of the first colour line in defaultlines().
constexpr std::size_t IGNORELINE = 9;
constexpr std::size_t COLORLINE = 10;

// The lines as the file holds them: each ended by carriage return and line feed.
inline std::string crlf(const std::vector<std::string> &lines)
{
    std::string out;
    for (const auto &l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace e2e
