// The changes window in a real terminal: F2 and Esc 2 open and close it,
// the arrow shows as the locale shows it, Enter takes a change back, and
// the screen under it comes back.
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

TEST(ChangesEndToEnd, F2AndEsc2ShowTheChangeAndEnterTakesItBack)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = "BBS = Old\r\nUseAnsi\r\n";
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitrow(t, 24, "[Arrows]:Move")) << screen(t);
    sendkeys(t, {"Down", "Down", "Down", "Down", "Enter"}); // Use ANSI? off
    ASSERT_TRUE(waitrow(t, 11, "No ")) << screen(t);
    const std::vector<std::string> before = rows(t);

    sendkeys(t, {"F2"});
    ASSERT_TRUE(waitfor(t, "1 change since the file was read or last saved")) << screen(t);
    EXPECT_TRUE(waitfor(t, "Use ANSI?: Yes → No")) << screen(t);
    EXPECT_TRUE(waitrow(t, 24, "[Enter]:Take back  [Esc]:Close  [F2]:Close")) << screen(t);
    sendkeys(t, {"F2"});
    ASSERT_TRUE(waitgone(t, "1 change since")) << screen(t);
    EXPECT_EQ(rows(t), before);

    sendkeys(t, {"Escape", "2"}); // Esc 2 is F2, even where a lone Esc leaves
    ASSERT_TRUE(waitfor(t, "Use ANSI?: Yes → No")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitfor(t, "No change since the file was read or last saved")) << screen(t);
    sendkeys(t, {"Escape"});
    ASSERT_TRUE(waitgone(t, "No change since")) << screen(t);
    EXPECT_TRUE(waitrow(t, 11, "Yes")) << screen(t);
    sendkeys(t, {"Escape"}); // nothing changed now: Esc leaves at once
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), "BBS = Old\r\nUseAnsi\r\n");
}

// Esc 9 takes the last change back, a letter moves the bar by type-ahead,
// and `/` finds a protocol line and goes to its screen, in a real terminal.
TEST(ChangesEndToEnd, Esc9TypeAheadAndSearch)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = "BBS = Old\r\nUseAnsi\r\nDefineProtocol = DSZ sz [FILE]\r\nDefineProtocol = HSLINK [FILE]\r\n";
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitrow(t, 24, "[Arrows]:Move")) << screen(t);
    sendtext(t, "u"); // type-ahead: Use ANSI?
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 11, "No ")) << screen(t);
    sendkeys(t, {"Escape", "9"});
    ASSERT_TRUE(waitrow(t, 11, "Yes")) << screen(t);
    EXPECT_EQ(pcattr(cells(t)[11][20]), 0x70) << "the bar stays on Use ANSI?";

    sendtext(t, "/");
    ASSERT_TRUE(waitfor(t, "Find in every setting")) << screen(t);
    sendtext(t, "hslink");
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitfor(t, "1 Protocol 2: HSLINK [FILE]")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitfor(t, "Protocol Configuration Screen")) << screen(t);
    EXPECT_TRUE(waituntil(t, [&](const std::vector<std::string> &) { return pcattr(cells(t)[5][0]) == 0x70; }))
        << "the bar on line 2";
    sendkeys(t, {"F10"});
    ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);
    sendkeys(t, {"Escape"}); // nothing changed: Esc leaves at once
    ASSERT_EQ(waitexit(t), 0) << screen(t);
}

} // namespace
