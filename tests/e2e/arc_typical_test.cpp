// A sysop's typical change in a real terminal: a second line for the add
// command of the Zip definition, from the file read at start to the file
// saved, and what the next start shows of it.
#include "e2e/cfglines.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens "Archiver Programs" from the main screen, just started.
void openarchivers(e2e::tmuxrun_t &t)
{
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    for (int i = 0; i < 11; ++i)
        e2e::sendkeys(t, {"Down"});
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Archiver Configuration Screen")) << e2e::screen(t);
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Ins]:Insert")) << e2e::screen(t);
}

TEST(ArcTypicalChange, SecondAddLineIsSavedUnderTheFirst)
{
    NEED_TMUX();

    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = e2e::crlf({"DefineArc = Zip", "  ArcCmd = PKZIP -a [FILE]"});
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    openarchivers(t);

    // The list shows the tag on its first row, the panel its add command.
    auto rows = e2e::rows(t);
    EXPECT_EQ(rows[4].substr(0, rows[4].find("Comment")), " 1┐Zip    ") << e2e::screen(t);
    EXPECT_NE(rows[6].find("Add┤PKZIP -a [FILE]"), std::string::npos) << e2e::screen(t);

    // Enter edits the tag (kept as it is), then the definition editor opens.
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "Edit archive tag")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Enter]:Edit field")) << e2e::screen(t);

    // Comment, Identify, Add line 1, Add line 2: the first free line.
    e2e::sendkeys(t, {"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "Change add to archive command")) << e2e::screen(t);
    e2e::sendtext(t, "DEL ");
    e2e::sendkeys(t, {"C-f", "Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Enter]:Edit field")) << e2e::screen(t);
    ASSERT_TRUE(e2e::waitrow(t, 7, "DEL [FILE]")) << e2e::screen(t);

    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Ins]:Insert")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_EQ(e2e::waitexit(t), 0);
    std::string why;
    EXPECT_TRUE(e2e::restored(t, &why)) << why;

    std::vector<std::string> lines = e2e::defaultlines();
    lines.insert(lines.end(), {"DefineArc = Zip", "  ArcCmd = PKZIP -a [FILE] |", "           DEL [FILE]"});
    const std::string saved = e2e::crlf(lines);
    EXPECT_EQ(e2e::readfile(t.dir / "KOLP.CFG"), saved);

    // The next start reads both lines back into the same two panel rows.
    e2e::tmuxrun_t again;
    o.cfg = saved;
    ASSERT_TRUE(e2e::start(again, o)) << again.err;
    openarchivers(again);
    rows = e2e::rows(again);
    EXPECT_NE(rows[6].find("Add┤PKZIP -a [FILE]"), std::string::npos) << e2e::screen(again);
    EXPECT_EQ(rows[7].substr(rows[7].find("│") + std::string("│").size(), 10), "DEL [FILE]")
        << e2e::screen(again);
    e2e::sendkeys(again, {"F10"});
    ASSERT_TRUE(e2e::waitfor(again, "Main Configuration Screen")) << e2e::screen(again);
    e2e::sendkeys(again, {"Escape"});
    EXPECT_EQ(e2e::waitexit(again), 0);
}

} // namespace
