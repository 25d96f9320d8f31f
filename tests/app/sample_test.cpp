// The sample KOLP.CFG that scripts/run starts the editor with must read to
// its end (no message at start) and fill every screen.
#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Loads the bytes of samples/KOLP.CFG into the global data after cleardata, then checks screen by
// screen that the sample gave something to show. The text written from data is then read back and
// written once more, and the two texts must agree. The tests share data, so each read has to start
// from a cleared one.
std::string sample()
{
    std::ifstream in(std::string(ZAVUZED_SOURCE_DIR) + "/samples/KOLP.CFG", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Sample, ReadsToTheEndAndFillsEveryScreen)
{
    std::string bytes = sample();
    // A file that cannot be opened also ends up as an empty string here, so this stops the test
    // before the field checks fail one by one for the same reason.
    ASSERT_FALSE(bytes.empty());
    cleardata();
    readinfo_t info;
    ASSERT_EQ(readconfigtext(bytes, &info), RD_OK) << "line " << info.line;
    EXPECT_TRUE(isset(data.bbs));
    EXPECT_TRUE(isset(data.sysop));
    EXPECT_TRUE(isset(data.workpath));
    EXPECT_TRUE(isset(data.temppath));
    EXPECT_TRUE(isset(data.txtmenu));
    EXPECT_TRUE(isset(data.ansimenu));
    EXPECT_NE(data.ansi, 0);
    EXPECT_NE(data.detectwait, 0);
    EXPECT_GE(data.ignores, 3);
    EXPECT_NE(data.color, defcolors) << "the colour screen should show a sysop's choice";
    ASSERT_GE(data.archives, 3);
    bool multiline = false;
    for (int16_t a = 0; a < data.archives; ++a) {
        const arc_t &arc = data.arcdata[static_cast<std::size_t>(a)];
        EXPECT_TRUE(isset(arc.arctag)) << "archiver " << a;
        EXPECT_GE(arc.arccmd.lines, 1) << "archiver " << a;
        EXPECT_GE(arc.unarccmd.lines, 1) << "archiver " << a;
        multiline = multiline || arc.arccmd.lines > 1 || arc.unarccmd.lines > 1;
    }
    EXPECT_TRUE(multiline) << "at least one command of several lines";
    EXPECT_GE(data.protocols, 2);
    for (char c : bytes)
        ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c < 127)) << "plain ASCII only";

    // Saved and read again, nothing of it changes.
    std::string once = configtext();
    // Without this, a setting the writer leaves out would survive from the first read and the
    // comparison below would not notice the loss.
    cleardata();
    ASSERT_EQ(readconfigtext(once), RD_OK);
    EXPECT_EQ(configtext(), once);
}

} // namespace
