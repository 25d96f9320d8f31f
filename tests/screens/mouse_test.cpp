// The mouse, pastes, Home and End on the five screens: a click moves the
// bar and a second one acts, the wheel moves as the arrows do (and turns
// the protocol pages), a click on a help-bar legend is that key, and a
// paste does nothing outside a field.
#include "config/data.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/screentest.h"
#include "screens/arctest.h"
#include "screens/screens.h"
#include "screens/sheettest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sheettest::runtokeysout;

// The clicks below take their columns from these copies, so they must match what the screens draw
// on row 24, or a click lands on the wrong cell.
const std::string MAINHELP = "[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit";
const std::string COLORHELP = "[Arrows]:Move  [Enter]:Change color  [F10]:Quit";
const std::string PROTOHELP = "[Arrows/PgUp/PgDn]:Move  [Enter]:Edit protocol defintion  [F10]:Quit";

// The column of row 24 where `legend` of the help text `help` starts.
int helpcol(const std::string &help, const std::string &legend)
{
    // The bar's text begins in column 1, so offset 0 becomes column 1. A legend that is not found
    // is reported and, with npos cast to int, gives column 0. EXPECT is needed because ASSERT does
    // not compile in a function that returns a value.
    std::size_t at = help.find(legend);
    EXPECT_NE(at, std::string::npos) << legend;
    return static_cast<int>(at) + 1;
}

// Tests call SetUp() again between scenarios for a fresh screen and cleared data, so whatever a
// scenario needs in `data` has to be set after that call.
struct MouseScreens : ::testing::Test {
    void SetUp() override
    {
        headless_start();
        cleardata();
        vidseg = getvidseg();
        setcursortype(CURSOR_NONE);
    }
};

// The main screen's bar row, or -1.
int mainbar() { return sheettest::barrow(0, 26); }

TEST_F(MouseScreens, MainClickSelectsThenActs)
{
    // A click stands for two events, the press and its release. runtokeysout() is true when the
    // screen was still waiting at the end of the script and false when it returned by itself, so
    // this also checks that the click did not leave the screen.
    pushclick(11, 5); // "Use ANSI?"
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(mainbar(), 11);
    EXPECT_EQ(data.ansi, 0) << "the first click only moves the bar";

    SetUp();
    pushclick(11, 5);
    // Column 40 lies right of the bar, which covers columns 0 to 26, yet it belongs to the same
    // entry, so this second click changes the value from 0 to 1.
    pushclick(11, 40); // the value's cells are the entry's too
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(mainbar(), 11);
    EXPECT_EQ(data.ansi, 1);
    EXPECT_EQ(celltext(11, 28, 3), "Yes");

    SetUp();
    pushclick(19, 10); // "Colors for Default Menu", twice: the colour screen
    pushclick(19, 10);
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_NE(rowtext(2).find("Color Configuration Screen"), std::string::npos);
}

TEST_F(MouseScreens, MainClicksBesideTheEntriesDoNothing)
{
    pushtext(DOWN);
    // Rows 0 to 3 are above the list, 6, 7, 10, 14 and 18 are gaps inside it, and 23 is below its
    // last row, 22.
    for (int row : {0, 1, 2, 3, 6, 7, 10, 14, 18, 23})
        pushclick(row, 10);
    pushclick(-1, -1); // outside the picture
    pushmouse({MB_RIGHT, false, false, 0, 11, 5});
    pushmouse({MB_LEFT, true, false, 0, 11, 5}); // a release alone
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(mainbar(), 5);
    EXPECT_EQ(data.ansi, 0);
}

TEST_F(MouseScreens, MainWheelMovesAsTheArrowsDo)
{
    struct wheel_t {
        std::vector<int16_t> steps;
        int row;
    };
    // The entries stand on rows 4, 5, 8, 9, 11 and so on to 22, so three steps down end on 9. One
    // step up from 4 wraps to 22, and two down from there end on 5.
    const wheel_t cases[] = {
        {{MB_WHEELDOWN}, 5},
        {{MB_WHEELDOWN, MB_WHEELDOWN, MB_WHEELDOWN}, 9},
        {{MB_WHEELUP}, 22},
        {{MB_WHEELUP, MB_WHEELDOWN, MB_WHEELDOWN}, 5},
    };
    for (const wheel_t &c : cases) {
        SetUp();
        for (int16_t s : c.steps)
            pushwheel(s, 0, 0); // wherever the pointer stands
        ASSERT_TRUE(runtokeysout([] { mainscr(); }));
        EXPECT_EQ(mainbar(), c.row);
    }
}

TEST_F(MouseScreens, MainHelpBarLegendsAreTheirKeys)
{
    const int f10 = helpcol(MAINHELP, "[F10]:Save/Exit"), esc = helpcol(MAINHELP, "[Esc]:Abort/Exit");
    const int enter = helpcol(MAINHELP, "[Enter]:Change/Select"), arrows = helpcol(MAINHELP, "[Arrows]:Move");

    SetUp();
    pushclick(24, f10 + 8); // on "Save"
    EXPECT_FALSE(runtokeysout([] { mainscr(); })) << "F10 returns to the driver";
    // The one event left is the release, which the screen did not wait for.
    EXPECT_EQ(keysleft(), 1u) << "on the press";

    SetUp();
    pushclick(24, esc);
    // mainscr() is called directly because its return value is wanted. The catch turns a screen
    // that kept waiting into a plain test failure.
    try {
        EXPECT_EQ(mainscr(), KEY_ESC) << "Esc returns to the driver";
    } catch (const keysout_t &) {
        ADD_FAILURE() << "Esc did not end the screen";
    }

    SetUp();
    // Four Downs reach row 11, where Enter sets the value to 1. The clicks after it must be inert:
    // a second Enter would act again, and a move would take the bar off row 11.
    pushtext(DOWN + DOWN + DOWN + DOWN);
    pushclick(24, enter + 3);
    pushclick(24, arrows);         // "Arrows" names no one key
    pushclick(24, arrows + 10);    // "Move"
    pushclick(24, f10 - 1);        // the blanks between legends
    pushclick(24, 0);
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(data.ansi, 1) << "Enter on Use ANSI?";
    EXPECT_EQ(mainbar(), 11);
}

TEST_F(MouseScreens, APasteOnTheMainScreenChangesNothing)
{
    data.bbs = std::string("My Board");
    pushpaste("\r\r\rx\ry\r\x1b");
    pushpaste("");
    pushtext(DOWN);
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    auto shown = screenshot();
    // SetUp() clears the data, so the run without pastes needs this copy. It is taken after the
    // pastes, so a value they changed would show in both pictures; bbs and ansi are therefore also
    // compared with fixed values.
    data_t held = data;

    SetUp();
    data = held;
    pushtext(DOWN);
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(screenshot(), shown) << "the paste left a trace";
    EXPECT_EQ(data.bbs, std::string("My Board"));
    EXPECT_EQ(data.ansi, 0);
    EXPECT_EQ(mainbar(), 5);
}

TEST_F(MouseScreens, HomeAndEndOnTheMainScreenAfterAClick)
{
    pushclick(15, 3);
    pushtext(END);
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(mainbar(), 22);
    SetUp();
    pushclick(15, 3);
    pushtext(HOME);
    ASSERT_TRUE(runtokeysout([] { mainscr(); }));
    EXPECT_EQ(mainbar(), 4);
}

TEST_F(MouseScreens, ColourScreen)
{
    const int16_t before = data.color[7]; // line 3, "Comment Color"
    pushclick(7, 30);
    // Down and up bring the bar back to row 7, so the next click acts although it does not
    // directly follow the first: what counts is that the bar is on the clicked row.
    pushwheel(MB_WHEELDOWN);
    pushwheel(MB_WHEELUP);
    pushclick(7, 2);
    ASSERT_TRUE(runtokeysout(colorscr));
    EXPECT_EQ(sheettest::barrow(0, 17), 7);
    EXPECT_EQ(data.color[7], ringstep(before, 1, MAX_COLORS));

    SetUp();
    const int16_t banner = data.color[6];
    pushclick(14, 5); // below the list
    pushclick(24, helpcol(COLORHELP, "[Enter]:Change color"));
    ASSERT_TRUE(runtokeysout(colorscr));
    EXPECT_EQ(sheettest::barrow(0, 17), 4);
    EXPECT_EQ(data.color[6], ringstep(banner, 1, MAX_COLORS)) << "Banner Color stepped";

    SetUp();
    pushclick(24, helpcol(COLORHELP, "[F10]:Quit") + 6);
    EXPECT_FALSE(runtokeysout(colorscr));
}

TEST_F(MouseScreens, IgnoreScreenClickTwiceEditsAndTakesAPaste)
{
    // Slot n is on row n + 3 and at index n - 1, so row 9 is data.ignore[5].
    pushclick(9, 19); // slot 6
    pushclick(9, 22);
    pushpaste("lzh\r\n");
    pushtext("\r");
    pushclick(13, 19); // below the eight slots
    ASSERT_TRUE(runtokeysout(ignorescr));
    EXPECT_EQ(data.ignore[5], std::string("Lzh"));
    EXPECT_EQ(sheettest::barrow(19, 19), 9);
}

TEST_F(MouseScreens, ArchiverListClicksWheelAndLegends)
{
    // Three definitions fill rows 4 to 6 and the free row is 7. The later clicks hit no entry, so
    // the cursor stays at index 2, slot 3.
    arctest::define(3);
    pushclick(6, 4); // slot 3, on its tag
    pushclick(5, 30); // the panel beside slot 2: no list entry
    pushclick(8, 1); // two below the free row
    pushclick(19, 1); // number 16
    ASSERT_TRUE(runtokeysout(arcscr));
    EXPECT_EQ(arctest::listcursor(), 2);
    EXPECT_EQ(celltext(4, 18, 9), "descr T03") << "the panel follows the bar";

    SetUp();
    arctest::define(3);
    // The free row is an entry without a definition: index 3, with a blank panel. Wheel down wraps
    // from it to the first row, and wheel up comes back.
    pushclick(7, 0); // the free row
    pushwheel(MB_WHEELDOWN);
    pushwheel(MB_WHEELUP);
    ASSERT_TRUE(runtokeysout(arcscr));
    EXPECT_EQ(arctest::listcursor(), 3);
    EXPECT_EQ(celltext(4, 18, 9), "         ");

    // [Ins] on number 2, then [Del] on it again.
    const std::string help = arctest::LISTHELP;
    const int ins = helpcol(help, "[Ins]:Insert"), del = helpcol(help, "[Del]:Delete");
    const int f10 = helpcol(help, "[F10]:Quit");
    SetUp();
    arctest::define(3);
    // The legends act on the barred row, so this click picks number 2 first. The insert opens an
    // empty slot at index 1 and pushes T02 on to index 2.
    pushclick(5, 1);
    pushclick(24, ins + 2);
    ASSERT_TRUE(runtokeysout(arcscr));
    EXPECT_EQ(data.archives, 4);
    EXPECT_FALSE(data.arcdata[1].arctag);
    EXPECT_EQ(data.arcdata[2].arctag, std::string("T02"));
    SetUp();
    arctest::define(3);
    pushclick(5, 1);
    // The delete closes the gap, so T03 moves from index 2 to 1. The F10 click then ends the
    // screen, hence the false.
    pushclick(24, del + 8);
    pushclick(24, f10);
    EXPECT_FALSE(runtokeysout(arcscr));
    EXPECT_EQ(data.archives, 2);
    EXPECT_EQ(data.arcdata[1].arctag, std::string("T03"));
}

TEST_F(MouseScreens, ArchiverListClickOnTheBarEditsTheTag)
{
    arctest::define(2);
    pushclick(5, 1);
    pushclick(5, 4);
    ASSERT_TRUE(runtokeysout(arcscr));
    EXPECT_EQ(arctest::helptext().substr(0, 33), "Edit archive tag and press [Enter");
    EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);
}

// The definition editor's screen on slot 0: one Add line, two Extract lines.
void editoron()
{
    // editarc() runs here without arcscr() around it, so the screen and slot 0's panel are drawn
    // first.
    arctest::define(1);
    drawarcscreen();
    drawarcdata(0);
}

TEST_F(MouseScreens, DefinitionEditorStopsOnlyWhereTheKeysDo)
{
    struct clickcase_t {
        const char *what;
        int row, col;
        int stop; // editor row afterwards
    };
    // A stop's number is its row minus 4: Identify on row 5 is stop 1, Creates on row 22 is stop
    // 18. The lines in use and the first free one are stops, so with one Add line rows 6 and 7 are
    // stops and row 8 is not. An expected 0 means the click left the editor on its starting stop.
    const clickcase_t cases[] = {
        {"Identify's label", 5, 12, 1},
        {"Add line 1's value", 6, 40, 2},
        {"Add line 2, the free line", 7, 20, 3},
        {"Add line 3, no stop", 8, 20, 0},
        {"Extract line 2, in use", 11, 9, 7},
        {"Extract line 4, no stop", 13, 30, 0},
        {"Creates", 22, 10, 18},
        {"the list column", 5, 1, 0},
        {"below the panel", 23, 20, 0},
    };
    for (const clickcase_t &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        editoron();
        pushclick(c.row, c.col);
        ASSERT_TRUE(runtokeysout([] { editarc(0); }));
        EXPECT_EQ(arctest::editcursor(), c.stop);
        EXPECT_EQ(getcursor().shape, CURSOR_NONE) << "a first click never edits";
    }

    SetUp();
    editoron();
    pushclick(5, 12);
    pushclick(5, 12);
    ASSERT_TRUE(runtokeysout([] { editarc(0); }));
    EXPECT_EQ(arctest::helptext().substr(0, 38), "Change archivers identification string");

    SetUp();
    editoron();
    // The last two steps decide the result: Home goes to stop 0 whatever came before, and one
    // wheel step up wraps from there to 18, the last stop.
    pushtext(END);
    pushwheel(MB_WHEELDOWN);
    pushwheel(MB_WHEELDOWN);
    pushtext(END + HOME);
    pushwheel(MB_WHEELUP);
    ASSERT_TRUE(runtokeysout([] { editarc(0); }));
    EXPECT_EQ(arctest::editcursor(), 18) << "End, Down, Down, End, Home, Up";

    SetUp();
    editoron();
    pushclick(24, helpcol(arctest::EDITHELP, "[F10]:Done") + 7);
    EXPECT_FALSE(runtokeysout([] { editarc(0); }));
}

int protobar() { return sheettest::barrow(0, 1); }
std::string protopage() { return celltext(4, 0, 2); }

TEST_F(MouseScreens, ProtocolWheelRunsOverThePageEdges)
{
    struct wheel_t {
        const char *what;
        std::string keys;
        std::vector<int16_t> steps;
        std::string first; // the page's first number
        int row;
    };
    // A page shows 18 numbers on rows 4 to 21. The arrow keys wrap inside a page, which the cases
    // use to reach an edge: Up from 1 lands on 18, and PgDn then Up on 36. The wheel crosses to
    // the other page instead.
    const wheel_t cases[] = {
        {"down within the page", "", {MB_WHEELDOWN, MB_WHEELDOWN}, " 1", 6},
        {"down from number 18 to 19", UP, {MB_WHEELDOWN}, "19", 4},
        {"up from number 19 to 18", PGDN, {MB_WHEELUP}, " 1", 21},
        {"up from number 1 to 36", "", {MB_WHEELUP}, "19", 21},
        {"down from number 36 to 1", PGDN + UP, {MB_WHEELDOWN}, " 1", 4},
    };
    for (const wheel_t &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pushtext(c.keys);
        for (int16_t s : c.steps)
            pushwheel(s);
        ASSERT_TRUE(runtokeysout(protocolscr));
        EXPECT_EQ(protopage(), c.first);
        EXPECT_EQ(protobar(), c.row);
        EXPECT_EQ(sheettest::helptext().substr(0, 24), "[Arrows/PgUp/PgDn]:Move ");
    }
}

TEST_F(MouseScreens, ProtocolLegendHalvesHomeEndAndClicks)
{
    const int pgup = helpcol(PROTOHELP, "PgUp"), pgdn = helpcol(PROTOHELP, "PgDn");
    const int arrows = helpcol(PROTOHELP, "Arrows");

    pushclick(24, pgdn + 2);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(protopage(), "19");
    SetUp();
    // PgUp on page one turns to page two, as the two pages form a ring. The click on "Arrows" must
    // then change nothing.
    pushclick(24, pgup);
    pushclick(24, arrows + 2);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(protopage(), "19");
    EXPECT_EQ(protobar(), 4);

    SetUp();
    pushtext(END);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(protopage(), "19");
    EXPECT_EQ(protobar(), 21);
    SetUp();
    pushtext(END + HOME);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(protopage(), " 1");
    EXPECT_EQ(protobar(), 4);

    // Number 23: click it on page two, then again to edit it.
    SetUp();
    // Page two starts with 19 on row 4, so 23 is on row 8 and at index 22. The second click opens
    // the field, and the stored line lacks the paste's line ending.
    pushtext(PGDN);
    pushclick(8, 50);
    pushclick(8, 1);
    pushpaste("DSZ port [PORT]\r\n");
    pushtext("\r");
    pushclick(22, 1); // below the list
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(data.protocol[22].protocol, std::string("DSZ port [PORT]"));
    EXPECT_EQ(protobar(), 8);
}

} // namespace
