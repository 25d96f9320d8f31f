// How the bar moves on every list screen, in one table: the arrows and
// their wrap at both ends, Home and End, the protocol pages, the archiver
// list's free row, and keys that mean nothing. The definition editor's
// stops, which depend on the definition, are in arceditor_test.cpp.
#include "screens/sheettest.h"

#include "config/data.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "screen/screentest.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sheettest;

namespace {

// `n` archiver definitions, tagged so that the panel shows which is barred.
void archivers(int n)
{
    // The list holds fifteen at most, so `n` must not exceed that. Tags count from 0: number 1 on
    // the screen is T0.
    data.archives = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        data.arcdata[static_cast<std::size_t>(i)].arctag = "T" + std::to_string(i);
}

// `run` takes a function without arguments or result, so most screens can be named directly. Both
// bar columns are inclusive: on the ignore screen the bar is looked for in column 19 alone.
struct screen_t {
    const char *name;
    void (*run)();
    int defs;        // archiver definitions made first
    int barc1, barc2; // the bar's columns
};

// mainscr() returns a value and so does not fit `void (*)()` without this wrapper.
void onmain() { mainscr(); }
const screen_t MAIN{"main", onmain, 0, 0, 26};
const screen_t COLOR{"colours", colorscr, 0, 0, 17};
const screen_t IGNORE{"ignore files", ignorescr, 0, 19, 19};
const screen_t PROTO{"protocols", protocolscr, 0, 0, 1};
const screen_t ARC0{"archivers, none defined", arcscr, 0, 0, 1};
const screen_t ARC3{"archivers, three", arcscr, 3, 0, 1};
const screen_t ARC14{"archivers, fourteen", arcscr, 14, 0, 1};
const screen_t ARC15{"archivers, all fifteen", arcscr, 15, 0, 1};

// Cases that stop after `row` take the defaults and check no text. The screen is held by
// reference, which works because the screen_t constants live as long as the table.
struct movecase_t {
    const screen_t &screen;
    const char *what;
    std::string keys;
    int row;                    // the screen row of the bar after them
    int checkrow = -1;          // and, where given, what stands at (checkrow, checkcol)
    int checkcol = 0;
    std::string checktext = {};
};

// Esc is among them, so this suits the screens that ignore it. Main and the archiver list spell
// out their own keys: a letter is type-ahead on the first, and Ins and Del change the second.
const std::string OTHERKEYS = "\x1b" + INS + DEL + F5 + "q\t";

// The expected rows follow from each list's start and length. Main has 14 entries between rows 4
// and 22, with gaps, so three Downs give 9 and fourteen come back to 4. Colours end on row 13,
// ignore files on 11, a protocol page on 21. The archiver list adds a free row after its last
// definition: with three it is row 7, with fourteen row 18. With all fifteen there is no free row,
// so 18 is number 15 itself and fifteen Downs return to row 4.
const movecase_t cases[] = {
    {MAIN, "Up from the first wraps to the last", UP, 22},
    {MAIN, "Left acts like Up", LEFT, 22},
    {MAIN, "Down from the last wraps to the first", times(DOWN, 14), 4},
    {MAIN, "Right acts like Down", times(RIGHT, 3), 9},
    {MAIN, "Up and Down cancel out", times(DOWN, 5) + UP + UP, 9},
    {MAIN, "down to the sub-screens", times(DOWN, 10), 19},
    {MAIN, "keys without a meaning", times(DOWN, 2) + PGUP + PGDN + INS + DEL + F5 + "#" + BS + "\t", 8}, // a letter is type-ahead
    {MAIN, "End goes to the last", times(DOWN, 3) + END, 22},
    {MAIN, "Home goes to the first", times(DOWN, 3) + HOME, 4},
    {MAIN, "End then Down wraps to the first", END + DOWN, 4},
    {MAIN, "a typed character 0x81 is no arrow", std::string("\x81\x84\x82"), 4},

    {COLOR, "Up from the first line wraps to the last", UP, 13},
    {COLOR, "Left acts like Up", LEFT, 13},
    {COLOR, "Down", DOWN, 5},
    {COLOR, "Right acts like Down", RIGHT, 5},
    {COLOR, "down to the last line", times(DOWN, 9), 13},
    {COLOR, "Down from the last line wraps", UP + DOWN, 4},
    {COLOR, "up twice", UP + UP, 12},
    {COLOR, "keys without a meaning", DOWN + OTHERKEYS + PGUP + PGDN, 5},
    {COLOR, "End goes to the last line", DOWN + END, 13},
    {COLOR, "Home goes to the first line", END + UP + HOME, 4},

    {IGNORE, "Up from slot 1 wraps to slot 8", UP, 11},
    {IGNORE, "Left acts like Up", LEFT, 11},
    {IGNORE, "Down", DOWN, 5},
    {IGNORE, "Down from slot 8 wraps", UP + DOWN, 4},
    {IGNORE, "Right from slot 8 wraps", LEFT + RIGHT, 4},
    {IGNORE, "seven down", times(DOWN, 7), 11},
    {IGNORE, "keys without a meaning", DOWN + OTHERKEYS + PGUP + PGDN, 5},
    {IGNORE, "End goes to slot 8", DOWN + END, 11},
    {IGNORE, "Home goes to slot 1", END + UP + HOME, 4},

    {PROTO, "Up from number 1 wraps on the page", UP, 21, 4, 0, " 1"},
    {PROTO, "Left acts like Up", LEFT, 21, 4, 0, " 1"},
    {PROTO, "Down from number 18 wraps on the page", UP + DOWN, 4, 4, 0, " 1"},
    {PROTO, "Right acts like Down", UP + RIGHT, 4, 4, 0, " 1"},
    {PROTO, "PgDn turns to the other page", PGDN, 4, 4, 0, "19"},
    {PROTO, "PgUp from the first page turns to the other", PGUP, 4, 4, 0, "19"},
    {PROTO, "PgDn twice comes back", PGDN + PGDN, 4, 4, 0, " 1"},
    {PROTO, "PgUp twice comes back", PGUP + PGUP, 4, 4, 0, " 1"},
    {PROTO, "PgDn then PgUp", PGDN + PGUP, 4, 4, 0, " 1"},
    {PROTO, "Up from number 19 wraps on its page", PGDN + UP, 21, 4, 0, "19"},
    {PROTO, "Down from number 36 wraps on its page", PGDN + UP + DOWN, 4, 4, 0, "19"},
    {PROTO, "the line is kept across pages", times(DOWN, 5) + PGDN, 9, 4, 0, "19"},
    {PROTO, "and back", times(DOWN, 5) + PGDN + PGUP, 9, 4, 0, " 1"},
    {PROTO, "keys without a meaning", DOWN + OTHERKEYS, 5, 4, 0, " 1"},
    {PROTO, "End goes to number 36", DOWN + END, 21, 4, 0, "19"},
    {PROTO, "Home goes back to number 1", END + HOME, 4, 4, 0, " 1"},
    {PROTO, "Home on page two turns the page", PGDN + times(DOWN, 5) + HOME, 4, 4, 0, " 1"},
    {PROTO, "End on page two stays on the page", PGDN + END, 21, 4, 0, "19"},

    {ARC0, "Down stays on the free row 1", DOWN, 4},
    {ARC0, "Up stays on it", UP, 4},
    {ARC0, "Left and Right stay on it", LEFT + RIGHT + RIGHT, 4},
    {ARC3, "Down reaches the free row 4", times(DOWN, 3), 7},
    {ARC3, "Down past the free row wraps to 1", times(DOWN, 4), 4},
    {ARC3, "Up from 1 goes to the free row", UP, 7},
    {ARC3, "Up twice goes to 3, its panel shown", UP + UP, 6, 4, 18, "descr of T2"},
    {ARC3, "Right acts like Down", RIGHT + RIGHT, 6},
    {ARC3, "Left acts like Up", LEFT + LEFT + LEFT, 5, 4, 18, "descr of T1"},
    {ARC3, "keys without a meaning", PGUP + PGDN + "\x1b" + F2 + F5, 4, 4, 18, "descr of T0"},
    {ARC3, "End goes to the free row", DOWN + END, 7},
    {ARC3, "Home goes to 1", UP + HOME, 4},
    {ARC14, "Up from 1 goes to the free row 15", UP, 18},
    {ARC14, "Down from the free row 15 wraps", times(DOWN, 15), 4},
    {ARC15, "Up from 1 goes to 15", UP, 18},
    {ARC15, "Down reaches 15", times(DOWN, 14), 18},
    {ARC15, "Down from 15 wraps to 1", times(DOWN, 15), 4},
    {ARC15, "End goes to 15", END, 18},
};

using Moves = ScreenFixture;

TEST_F(Moves, EveryListScreenMovesAndWrapsItsBar)
{
    for (const movecase_t &c : cases) {
        SCOPED_TRACE(std::string(c.screen.name) + ": " + c.what);
        // Each case starts over, or the definitions of the one before would carry into it.
        // cleardata() has to come before the new definitions are made.
        headless_start();
        cleardata();
        archivers(c.screen.defs);
        // The panel shows these from row 4, column 18, where cases look for text such as "descr of
        // T2" to see that it follows the bar.
        for (int i = 0; i < c.screen.defs; ++i)
            data.arcdata[static_cast<std::size_t>(i)].descr = "descr of T" + std::to_string(i);
        pushtext(c.keys);
        // A screen that returned by itself ends the whole test here, since the picture it leaves
        // says nothing about the bar.
        ASSERT_TRUE(runtokeysout(c.screen.run));
        EXPECT_EQ(barrow(c.screen.barc1, c.screen.barc2), c.row);
        // The bar is on one entry only: every other one shows its label colour.
        for (int r = 3; r < 24; ++r)
            if (r != c.row && cellattr(static_cast<int16_t>(r), static_cast<int16_t>(c.screen.barc2)) == AT_BAR) {
                // The search ends at row 23, which leaves out the help bar, and looks at the bar's
                // last column, so it finds a row that was not repainted after a move.
                ADD_FAILURE() << "the bar stayed on row " << r;
            }
        if (c.checkrow >= 0) {
            // The length of checktext sets how many cells are compared: two for "19", eleven for
            // "descr of T2".
            EXPECT_EQ(rowtext(static_cast<int16_t>(c.checkrow)).substr(static_cast<std::size_t>(c.checkcol), c.checktext.size()),
                      c.checktext);
        }
        EXPECT_EQ(data.archives, c.screen.defs) << "a move changed the list";
    }
}

} // namespace
