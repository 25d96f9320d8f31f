// F1 in a real terminal: the entry's help window on the main screen and in
// the definition editor, in the help windows' black on cyan within 80 x 24;
// any key closes it and the screen comes back as it was; inside a command
// field F1 is still the archive command help.
#include "e2e/cfglines.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The row holding `text`, or -1.
int rowof(const std::vector<std::string> &rows, const std::string &text)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].find(text) != std::string::npos)
            return static_cast<int>(r);
    return -1;
}

TEST(ExplainE2e, FOneOnTheMainScreenShowsTheEntrysHelpAndAnyKeyGivesTheScreenBack)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = e2e::crlf({"BBS = The Board", "UseAnsi"});
    o.rows = 24;
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    const std::vector<std::string> before = e2e::rows(t);

    e2e::sendkeys(t, {"F1"});
    ASSERT_TRUE(e2e::waitfor(t, "BBS Name (Bbs)")) << e2e::screen(t);
    const std::string shown = e2e::flat(t);
    EXPECT_NE(shown.find("Default: not set. Now: \"The Board\"."), std::string::npos) << shown;
    EXPECT_NE(shown.find("zavuzed --get Bbs"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Press any key when ready"), std::string::npos) << shown;
    const std::vector<std::string> rows = e2e::rows(t);
    const int title = rowof(rows, "BBS Name (Bbs)");
    ASSERT_GE(title, 0);
    const int col = static_cast<int>(rows[static_cast<std::size_t>(title)].find("BBS Name"));
    const e2e::grid_t grid = e2e::cells(t);
    EXPECT_EQ(e2e::pcattr(grid[static_cast<std::size_t>(title)][static_cast<std::size_t>(col)]), 0x30);
    EXPECT_LT(rowof(rows, "Press any key when ready"), 23) << "above the help bar of a 24-row terminal";

    // Down closes it and moves nothing: the bar stays on BBS Name.
    e2e::sendkeys(t, {"Down"});
    ASSERT_TRUE(e2e::waitgone(t, "BBS Name (Bbs)")) << e2e::screen(t);
    EXPECT_EQ(e2e::rows(t), before);

    // Esc closes it too, and is spent on that: the program does not end.
    e2e::sendkeys(t, {"F1"});
    ASSERT_TRUE(e2e::waitfor(t, "BBS Name (Bbs)")) << e2e::screen(t);
    e2e::sendkeys(t, {"Escape"});
    ASSERT_TRUE(e2e::waitgone(t, "BBS Name (Bbs)")) << e2e::screen(t);
    EXPECT_FALSE(e2e::ended(t));
    EXPECT_EQ(e2e::rows(t), before);
    e2e::sendkeys(t, {"Escape"});
    ASSERT_EQ(e2e::waitexit(t), 0);
}

TEST(ExplainE2e, FOneInTheDefinitionEditorExplainsTheRowAndInsideAFieldIsTheArchiveHelp)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = e2e::crlf({"DefineArc = Zip", "  ArcCmd = PKZIP -a [FILE]"});
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    for (int i = 0; i < 11; ++i)
        e2e::sendkeys(t, {"Down"});
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Ins]:Insert")) << e2e::screen(t);

    // On the list, the tag.
    e2e::sendkeys(t, {"F1"});
    ASSERT_TRUE(e2e::waitfor(t, "Archive Tag (Arc.1)")) << e2e::screen(t);
    e2e::sendkeys(t, {"x"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Ins]:Insert")) << e2e::screen(t);

    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "Edit archive tag")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Enter]:Edit field")) << e2e::screen(t);
    e2e::sendkeys(t, {"Down", "Down"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Enter]:Edit field")) << e2e::screen(t);
    const std::vector<std::string> before = e2e::rows(t);

    e2e::sendkeys(t, {"F1"});
    ASSERT_TRUE(e2e::waitfor(t, "Add (Arc.Zip.Arccmd)")) << e2e::screen(t);
    EXPECT_NE(e2e::flat(t).find("Now: \"PKZIP -a [FILE]\"."), std::string::npos) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitgone(t, "Add (Arc.Zip.Arccmd)")) << e2e::screen(t);
    EXPECT_EQ(e2e::rows(t), before) << "Enter closed the window and edited nothing";

    // In the field, F1 is the archive command help, closed by Enter only.
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "Change add to archive command")) << e2e::screen(t);
    e2e::sendkeys(t, {"F1"});
    ASSERT_TRUE(e2e::waitfor(t, "Archive Command Help")) << e2e::screen(t);
    EXPECT_EQ(e2e::flat(t).find("Add (Arc.Zip.Arccmd)"), std::string::npos);
    e2e::sendkeys(t, {"x"});
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitgone(t, "Archive Command Help")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Enter]:Edit field")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[Ins]:Insert")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    e2e::sendkeys(t, {"Escape"});
    ASSERT_EQ(e2e::waitexit(t), 0);
}

} // namespace
