// Which terminals get the line mode by themselves: those that cannot
// place the cursor, as terminfo describes them, and "dumb" even where
// terminfo has no entry for it. A type terminfo does not know is left to
// the editor, which names it in its message.
#include "platform/terminalcaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

bool described(const std::string &term)
{
    const std::string sub = term.substr(0, 1) + "/" + term;
    for (const char *dir : {"/usr/share/terminfo/", "/lib/terminfo/", "/etc/terminfo/"})
        if (std::filesystem::exists(dir + sub))
            return true;
    return false;
}

TEST(NoAddressing, OnlyTerminalsThatCannotPlaceTheCursor)
{
    struct case_t {
        const char *term;
        bool lineonly;
    };
    for (const case_t &c : {case_t{"dumb", true}, case_t{"glasstty", true}, case_t{"lpr", true},
                            case_t{"xterm-256color", false}, case_t{"vt100", false}, case_t{"linux", false},
                            case_t{"no-such-terminal", false}, case_t{"", false}}) {
        SCOPED_TRACE(c.term);
        if (*c.term && std::string(c.term) != "dumb" && std::string(c.term) != "no-such-terminal" && !described(c.term))
            continue; // this machine's terminfo lacks it
        EXPECT_EQ(noaddressing(c.term), c.lineonly);
    }
}

} // namespace
