// Values the screens let a sysop type, saved and read back. Each case is a
// state the key storm reached; the saved text must read to its end and
// lose no setting but the typed value's own comment.
#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "reliability/relcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct savecase_t {
    const char *name;
    std::function<void()> edit; // applied to a full record
};

// A command line of the archiver editor (GL_ARCCMD takes ";"), the ignore
// screen's three-character slots (GL_PROPER takes blanks and ";").
const savecase_t savecases[] = {
    {"a semicolon in a command line that has a line after it",
     [] { data.arcdata[0].arccmd.cmd[1] = "DEL *.BAK;*.TMP"; }},
    {"a semicolon in a continued line whose next line reads as a keyword",
     [] {
         data.arcdata[0].arccmd.cmd[1] = "X;Y";
         data.arcdata[0].arccmd.cmd[2] = "Bbs = Taken Over";
     }},
    {"a blank inside an ignore slot while all eight are in use", [] { data.ignore[0] = "G F"; }},
    {"a semicolon inside an ignore slot before other slots", [] { data.ignore[2] = "A;R"; }},
};

TEST(SavedText, ValuesTypedOnTheScreensReadBackWithEveryOtherSetting)
{
    for (const savecase_t &c : savecases) {
        SCOPED_TRACE(c.name);
        data = relcheck::fullrecord();
        c.edit();
        data_t held = data;
        std::string text = configtext();
        cleardata();
        readinfo_t info;
        EXPECT_EQ(readconfigtext(text, &info), RD_OK) << "stopped at line " << info.line;
        EXPECT_EQ(relcheck::settingsdiff(held, data), "");
    }
}

} // namespace
