// Where the hidden cursor stands, for screen readers and braille displays
// that follow it: on the first character of the barred entry's label, on
// every screen, after every kind of move and after a change of the list;
// on a message or help window's text while one is up, and back after.
#include "screens/sheettest.h"

#include "config/data.h"
#include "platform/headless.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screen/screentest.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>

using namespace sheettest;

namespace {

struct focuscase_t {
    const char *what;
    void (*run)();
    int defs;          // archiver definitions first
    std::string keys;
    int row, col;      // the label's first character, 0-based
};

void onarcs0() { editarc(0); }
void onmain() { mainscr(); }

const focuscase_t cases[] = {
    {"main: the first entry at start", onmain, 0, "", 4, 19},
    {"main: Down to SysOp Name", onmain, 0, DOWN, 5, 17},
    {"main: Up wraps to Protocol Programs", onmain, 0, UP, 22, 10},
    {"main: End", onmain, 0, END, 22, 10},
    {"main: down to Temporary Holding Directory", onmain, 0, DOWN + DOWN, 8, 0},
    {"main: back to the first after a switch", onmain, 0, times(DOWN, 4) + ENTER + HOME, 4, 19},
    {"colours: the first line", colorscr, 0, "", 4, 6},
    {"colours: Down", colorscr, 0, DOWN, 5, 8},
    {"ignore files: slot 1", ignorescr, 0, "", 4, 19},
    {"ignore files: Up to slot 8", ignorescr, 0, UP, 11, 19},
    {"protocols: number 1", protocolscr, 0, "", 4, 1},
    {"protocols: number 10", protocolscr, 0, times(DOWN, 9), 13, 0},
    {"protocols: number 19 after PgDn", protocolscr, 0, PGDN, 4, 0},
    {"archivers: slot 1", arcscr, 3, "", 4, 1},
    {"archivers: after Del", arcscr, 3, DOWN + DEL, 5, 1},
    {"archivers: after Ins", arcscr, 3, DOWN + INS, 5, 1},
    {"definition: Comment", onarcs0, 1, "", 4, 10},
    {"definition: Identify", onarcs0, 1, DOWN, 5, 9},
    {"definition: Add", onarcs0, 1, DOWN + DOWN, 6, 14},
    {"definition: Creates, by End", onarcs0, 1, END, 22, 10},
};

using Focus = ScreenFixture;

// The cursor when the first key was asked for.
cursor_t atkey;
bool seen = false;
void notecursor()
{
    if (!seen)
        atkey = getcursor();
    seen = true;
}

TEST_F(Focus, TheHiddenCursorStandsOnTheBarredEntrysLabel)
{
    for (const focuscase_t &c : cases) {
        SCOPED_TRACE(c.what);
        headless_start();
        cleardata();
        data.archives = static_cast<int16_t>(c.defs);
        for (int i = 0; i < c.defs; ++i)
            data.arcdata[static_cast<std::size_t>(i)].arctag = "T" + std::to_string(i);
        if (c.run == onarcs0) {
            drawarcscreen();
            drawarcdata(0);
        }
        setcursortype(CURSOR_NONE);
        pushtext(c.keys);
        ASSERT_TRUE(runtokeysout(c.run));
        cursor_t cur = getcursor();
        EXPECT_EQ(cur.shape, CURSOR_NONE) << "the cursor stays hidden";
        EXPECT_EQ(cur.y, c.row + 1);
        EXPECT_EQ(cur.x, c.col + 1);
        EXPECT_EQ(cellattr(static_cast<int16_t>(c.row), static_cast<int16_t>(c.col)), AT_BAR) << "on the bar";
    }
}

// Over a message window the cursor stands on its text's first character;
// once it has closed, back on the entry, and no cell changed for it.
TEST_F(Focus, AWindowTakesTheFocusAndGivesItBack)
{
    headless_start();
    drawmain();
    gotoxy(18, 6);
    setcursortype(CURSOR_NONE);
    seen = false;
    headless_onkey(notecursor);
    pushtext(ENTER);
    msgwin("Title", {"A line of text."});
    headless_onkey(nullptr);
    // A window of one line, 24 columns of prompt wide: text at row 12 + 2.
    EXPECT_EQ(atkey.y, (25 - 5) / 2 + 3);
    EXPECT_EQ(atkey.x, (80 - 30) / 2 + 3);
    EXPECT_EQ(getcursor().x, 18);
    EXPECT_EQ(getcursor().y, 6);
    EXPECT_EQ(getcursor().shape, CURSOR_NONE);
}

TEST_F(Focus, AHelpWindowTakesTheFocusAndTheFieldGetsItBack)
{
    headless_start();
    gotoxy(31, 7);
    setcursortype(CURSOR_NORMAL);
    seen = false;
    headless_onkey(notecursor);
    pushtext(ENTER);
    archelp();
    headless_onkey(nullptr);
    EXPECT_EQ(atkey.x, 16) << "the first character of the help's text, column 15";
    EXPECT_EQ(atkey.y, 7) << "row 6";
    EXPECT_EQ(getcursor().x, 31);
    EXPECT_EQ(getcursor().y, 7);
    EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);
}

} // namespace
