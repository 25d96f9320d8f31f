// The colour screen in a real terminal: two slots stepped, then saved.
#include "e2e/cfglines.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorE2E, SteppedColoursAreSavedAndShownLive)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    ASSERT_TRUE(e2e::start(t)) << t.err; // no KOLP.CFG: the defaults
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);

    // Colors for Default Menu is four entries up from BBS Name.
    e2e::sendkeys(t, {"Up", "Up", "Up", "Up", "Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Color Configuration Screen")) << e2e::screen(t);
    // Banner Color: LtBlue to LtMagenta; Command Color, up from it: LtRed
    // to LtGreen to Yellow.
    e2e::sendkeys(t, {"Enter", "Up", "Enter", "Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 13, "Yellow    ")) << e2e::screen(t);
    ASSERT_TRUE(e2e::waitrow(t, 4, "LtMagenta ")) << e2e::screen(t);
    auto g = e2e::cells(t);
    EXPECT_EQ(g[4][32].ch, "K");
    EXPECT_EQ(e2e::pcattr(g[4][32]), 0x0D) << "the banner sample in light magenta";
    EXPECT_EQ(g[13][32].ch, "U");
    EXPECT_EQ(e2e::pcattr(g[13][32]), 0x0E) << "the command sample in yellow";
    EXPECT_EQ(g[11][33].ch, "\u2550") << "the arrow sample's double line";

    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_EQ(e2e::waitexit(t), 0);

    auto want = e2e::defaultlines();
    want[e2e::COLORLINE + 3] = "CommandColor = Yellow";
    want[e2e::COLORLINE + 6] = "BannerColor = LtMagenta";
    EXPECT_EQ(e2e::readfile(t.dir / "KOLP.CFG"), e2e::crlf(want));
}

} // namespace
