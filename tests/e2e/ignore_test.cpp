// The ignore-files screen in a real terminal: one extension replaced, one
// typed past a gap, then saved.
#include "e2e/cfglines.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

namespace {

TEST(IgnoreE2E, EditedExtensionsAreSavedInSlotOrder)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = "IgnoreFile = Arj Lzh Zip\r\n";
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);

    // Download Files to Ignore is two entries up from BBS Name.
    e2e::sendkeys(t, {"Up", "Up", "Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Ignore Files Configuration Screen")) << e2e::screen(t);
    ASSERT_TRUE(e2e::waitrow(t, 5, "2\u2524Lzh")) << e2e::screen(t);
    e2e::sendkeys(t, {"Down", "Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Edit file ignore extension")) << e2e::screen(t);
    e2e::backspaces(t, 3);
    e2e::sendtext(t, "RAR");
    e2e::sendkeys(t, {"Enter", "Down", "Down", "Down", "Enter"});
    e2e::sendtext(t, "gif");
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 8, "5\u2524Gif")) << e2e::screen(t);
    EXPECT_TRUE(e2e::waitrow(t, 5, "2\u2524Rar")) << e2e::screen(t);
    EXPECT_TRUE(e2e::waitrow(t, 7, "4\u2524   ")) << e2e::screen(t);

    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_EQ(e2e::waitexit(t), 0);

    auto want = e2e::defaultlines();
    want[e2e::IGNORELINE] = "IgnoreFile = Arj Rar Zip Gif ";
    EXPECT_EQ(e2e::readfile(t.dir / "KOLP.CFG"), e2e::crlf(want));
}

} // namespace
