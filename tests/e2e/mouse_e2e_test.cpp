// The mouse and pasting in a real terminal: clicks that select and act on
// the main screen, a click on "[F10]" that saves, the wheel turning the
// protocol pages, a paste into a protocol field saved byte for byte, and a
// paste of several lines on the main screen that changes nothing.
#include "common/defaultcfg.h"
#include "e2e/cfglines.h"
#include "e2e/tmuxinput.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

const std::string MAINHELP = "[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit";

// The terminal column where `legend` of the help text `help` starts.
int helpcol(const std::string &help, const std::string &legend) { return static_cast<int>(help.find(legend)) + 1; }

void startmain(tmuxrun_t &t)
{
    runopts_t o;
    o.cfg = testcommon::defaultcfg();
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "[F10]:Save/Exit")) << screen(t);
}

// --no-mouse: the program never asks for mouse reports, so the terminal
// keeps the mouse for selecting text; pastes are still bracketed.
TEST(MouseE2E, NoMouseLeavesTheMouseToTheTerminal)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = testcommon::defaultcfg();
    o.args = {"--no-mouse"};
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "[F10]:Save/Exit")) << screen(t);
    EXPECT_EQ(mouseflags(t), "00") << "mouse reporting asked for despite --no-mouse";
    sendkeys(t, {"Escape"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);
}

TEST(MouseE2E, ClicksSelectAndActAndAClickOnF10Saves)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t);
    EXPECT_EQ(mouseflags(t), "11") << "the program did not ask for the mouse";

    click(t, 11, 20); // Use ANSI?
    ASSERT_TRUE(waitbar(t, 11, 20)) << screen(t);
    EXPECT_TRUE(waitrow(t, 11, "Use ANSI?┤No ")) << "the first click only selects";
    click(t, 11, 20);
    ASSERT_TRUE(waitrow(t, 11, "Use ANSI?┤Yes")) << screen(t);

    click(t, 20, 15); // Archiver Programs, twice: the archiver screen
    ASSERT_TRUE(waitbar(t, 20, 15)) << screen(t);
    click(t, 20, 15);
    ASSERT_TRUE(waitfor(t, "Archiver Configuration Screen")) << screen(t);
    click(t, 24, 75); // [F10]:Quit
    ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);

    click(t, 24, helpcol(MAINHELP, "[F10]:Save/Exit") + 2);
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    std::string why;
    EXPECT_TRUE(restored(t, &why)) << why;
    EXPECT_EQ(mouseflags(t), "00") << "mouse reporting left on";

    auto want = defaultlines();
    want[2] = "UseAnsi";
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), crlf(want));
}

TEST(MouseE2E, AClickOnEscLeavesWithoutSaving)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t);
    click(t, 11, 20);
    click(t, 11, 20);
    ASSERT_TRUE(waitrow(t, 11, "Use ANSI?┤Yes")) << screen(t);
    click(t, 24, helpcol(MAINHELP, "[Esc]:Abort/Exit") + 8);
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), testcommon::defaultcfg());
}

TEST(MouseE2E, TheWheelTurnsTheProtocolPages)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t);
    sendkeys(t, {"Up", "Enter"}); // Protocol Programs
    ASSERT_TRUE(waitfor(t, "Protocol Configuration Screen")) << screen(t);

    wheel(t, true);
    wheel(t, true);
    ASSERT_TRUE(waitbar(t, 6, 0)) << "number 3";
    wheel(t, false);
    wheel(t, false);
    wheel(t, false); // past number 1: number 36 on the other page
    ASSERT_TRUE(waitrow(t, 4, "19┐")) << screen(t);
    ASSERT_TRUE(waitbar(t, 21, 0)) << screen(t);
    wheel(t, true); // past number 36: number 1
    ASSERT_TRUE(waitrow(t, 4, " 1┐")) << screen(t);
    ASSERT_TRUE(waitbar(t, 4, 0)) << screen(t);
    EXPECT_TRUE(waitrow(t, 24, "[Arrows/PgUp/PgDn]:Move")) << screen(t);
}

TEST(MouseE2E, APasteIntoAProtocolFieldIsSavedByteForByte)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t);
    sendkeys(t, {"Up", "Enter"});
    ASSERT_TRUE(waitfor(t, "Protocol Configuration Screen")) << screen(t);
    click(t, 4, 1);
    ASSERT_TRUE(waitfor(t, "Edit protocol command line")) << screen(t);

    // A line break in the middle and one at the end: neither ends the edit.
    paste(t, "DSZ port [PORT] sz -vv \"[FILE]\"\nx½é 'q'\n");
    ASSERT_TRUE(waitrow(t, 4, "DSZ port [PORT] sz -vv \"[FILE]\"x½é 'q'")) << screen(t);
    EXPECT_TRUE(waitfor(t, "Edit protocol command line")) << "the paste ended the edit";
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitfor(t, "[Arrows/PgUp/PgDn]:Move")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);

    auto want = defaultlines();
    want.push_back("DefineProtocol = DSZ port [PORT] sz -vv \"[FILE]\"x\xAB\x82 'q'");
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), crlf(want));
}

TEST(MouseE2E, APasteOfSeveralLinesOnTheMainScreenChangesNothing)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t);
    auto before = rows(t);
    paste(t, "My Board\n\nDown\n\n\nq\x1b[B\n");
    sendkeys(t, {"Down"}); // comes after the paste, and shows it has been read
    ASSERT_TRUE(waitbar(t, 5, 10)) << screen(t);
    sendkeys(t, {"Up"});
    ASSERT_TRUE(waitbar(t, 4, 10)) << screen(t);
    EXPECT_EQ(rows(t), before);
    sendkeys(t, {"F10"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), testcommon::defaultcfg());
}

TEST(MouseE2E, At24RowsTheHelpBarOnTheLastRowTakesClicks)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t);
    tmuxcmd(t, "resize-window -t z -x 80 -y 24");
    ASSERT_TRUE(waitrow(t, 23, "[F10]:Save/Exit")) << "the help bar on the last of 24 rows: " << screen(t);
    click(t, 11, 20);
    click(t, 11, 20);
    ASSERT_TRUE(waitrow(t, 11, "Use ANSI?┤Yes")) << screen(t);
    click(t, 23, helpcol(MAINHELP, "[F10]:Save/Exit"));
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    auto want = defaultlines();
    want[2] = "UseAnsi";
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), crlf(want));
}

} // namespace
