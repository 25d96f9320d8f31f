// Texts of KOLP.CFG that the driver and end-to-end tests compare with.
#pragma once

#include "common/defaultcfg.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// What the save writes for a record at its defaults.
inline const std::string DEFAULTS = testcommon::defaultcfg();

// The defaults with some lines replaced, by their line number from 1.
inline std::string defaultswith(std::initializer_list<std::pair<int, std::string>> lines)
{
    std::vector<std::string> v;
    std::istringstream in(DEFAULTS);
    std::string l;
    while (std::getline(in, l))
        v.push_back(l + "\n");
    for (const auto &[n, text] : lines)
        v[static_cast<std::size_t>(n - 1)] = text + "\r\n";
    std::string out;
    for (const auto &x : v)
        out += x;
    return out;
}

// Four good lines, then one whose first word is no keyword.
inline const std::string BADFIFTH = "BBS = Board\r\nSysOp = Me\r\nUseAnsi\r\nDetectWait = 30\r\n"
                                    "Bogus = 1\r\nRecurse\r\n; the end\r\n";
// What the save makes of it.
inline std::string badfifthsaved()
{
    return defaultswith({{1, "BBS = Board"}, {2, "SysOp = Me"}, {3, "UseAnsi"}, {5, "DetectWait = 30"}});
}
