// The KOLP.CFG a save writes for a record left at its defaults, shared by
// every test program that compares saved files.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace testcommon {

inline constexpr std::array<std::string_view, 21> DEFAULTLINES = {
    ";BBS = Any Old BBS",
    ";SysOp = John Q. Public",
    ";UseAnsi",
    ";Recurse",
    ";DetectWait = 0",
    ";TxtMenu = D:\\BBS\\KOLP.TXT",
    ";AnsiMenu = D:\\BBS\\KOLP.ANS",
    ";WorkPath = D:\\KOLP\\WORKPATH",
    ";TempPath = D:\\DSZX\\TEMPPATH",
    ";IgnoreFile = Qwk",
    "ArrowColor = White",
    "FilenameColor = Blue",
    "FileOtherColor = Red",
    "CommandColor = LtRed",
    "PromptColor = Cyan",
    "InputColor = LtCyan",
    "BannerColor = LtBlue",
    "CommentColor = Blue",
    "OptionColor = LtBlue",
    "LineColor = Blue",
    ";ClearScreen",
};

// The default lines joined with CR LF line ends, as the file holds them.
inline std::string defaultcfg()
{
    std::string s;
    for (std::string_view l : DEFAULTLINES) {
        s += l;
        s += "\r\n";
    }
    return s;
}

} // namespace testcommon
