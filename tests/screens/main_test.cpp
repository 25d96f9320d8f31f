// The main configuration screen through the headless backend: its picture
// cell by cell, moving the bar, and what Enter, F10 and Esc do on each entry.
#include "config/data.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/screentest.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The screen with every setting at its default, as the sysop sees it. The
// second string of a row gives each cell's attribute: T 0x1F, . 0x0F,
// r 0x0C, l 0x04, y 0x0E.
struct picrow_t {
    // Counted in characters, not bytes: a line-drawing glyph takes three bytes here, so a row's
    // length can be checked only after cp437() has converted it.
    std::string_view chars; // UTF-8, one character per cell
    std::string_view attrs;
};
// The attributes do not follow the characters exactly: row 9 has a yellow cell at column 0, under
// a blank, and its red starts one column before the label. Text fields are yellow from column 28
// to 59, which is 32 cells, and switches over three cells.
const picrow_t defaultscreen[25] = {
    {"   ZAVUZED - KOLP Installation  Version 1.01                                    ",
     "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
    {"                                                                                ",
     "................................................................................"},
    {"───────────────────────── Main Configuration Screen ────────────────────────────",
     "rrrrrrrrrrrrrrrrrrrrrrrrr...........................rrrrrrrrrrrrrrrrrrrrrrrrrrrr"},
    {"                                                                                ",
     "................................................................................"},
    {"                   BBS Name┐                                                    ",
     "...................llllllllryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...................."},
    {"                 SysOp Name┤                                                    ",
     ".................llllllllllryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...................."},
    {"                           │                                                    ",
     "...........................r...................................................."},
    {"                           │                                                    ",
     "...........................r...................................................."},
    {"Temporary Holding Directory┤                                                    ",
     "lllllllllllllllllllllllllllryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...................."},
    {"  Reachiving Work Directory┤                                                    ",
     "yllllllllllllllllllllllllllryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...................."},
    {"                           │                                                    ",
     "...........................r...................................................."},
    {"                  Use ANSI?┤No                                                  ",
     "..................lllllllllryyy................................................."},
    {"  Custom ANSI Menu Filename┤                                                    ",
     "yylllllllllllllllllllllllllryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...................."},
    {"  Custom Text Menu Filename┤                                                    ",
     "yylllllllllllllllllllllllllryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...................."},
    {"                           │                                                    ",
     "...........................r...................................................."},
    {"   Clear screen Upon Entry?┤No                                                  ",
     "rrrllllllllllllllllllllllllryyy................................................."},
    {"       Method Input Timeout┤0                                                   ",
     ".......llllllllllllllllllllry..................................................."},
    {"     Rearchive Recursively?┤No                                                  ",
     ".....llllllllllllllllllllllryyy................................................."},
    {"                           │                                                    ",
     "...........................r...................................................."},
    {"    Colors for Default Menu┼─────────► (Color Configuration Screen)             ",
     "rrrrlllllllllllllllllllllllrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr............."},
    {"          Archiver Programs┼───────────► (Archiver Configuration Screen)        ",
     "..........lllllllllllllllllrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr........"},
    {"   Download Files to Ignore┼─────────────► (Ignore Files Configuration Screen)  ",
     "rrrllllllllllllllllllllllllrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.."},
    {"          Protocol Programs┴───────────────► (Protocol Configuration Screen)    ",
     "..........lllllllllllllllllrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr...."},
    {"                                                                                ",
     "................................................................................"},
    {"                                                                                ",
     "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
};

// The picture's characters as CP437 bytes.
std::string cp437(std::string_view utf8)
{
    // Pairs a glyph's UTF-8 bytes with the single byte that a screen cell holds for it.
    struct glyph_t {
        std::string_view u;
        char c;
    };
    static const glyph_t glyphs[] = {{"─", '\xC4'}, {"│", '\xB3'}, {"┐", '\xBF'}, {"┤", '\xB4'},
                                     {"┼", '\xC5'}, {"┴", '\xC1'}, {"►", '\x10'}};
    std::string out;
    // The step is left out of the loop head because it varies: a glyph moves on by its whole UTF-8
    // length, a plain character by one byte.
    for (std::size_t i = 0; i < utf8.size();) {
        bool found = false;
        for (const auto &g : glyphs)
            if (utf8.substr(i, g.u.size()) == g.u) {
                out += g.c;
                i += g.u.size();
                found = true;
                break;
            }
        // Anything not in the table is copied byte by byte. A glyph added to the picture but not
        // to the table would thus stay three bytes long, and the check for 80 characters a row
        // would report it.
        if (!found)
            out += utf8[i++];
    }
    return out;
}

// Turns a letter of the picture into a text attribute. The dot has no case of its own and takes
// the default, as would any letter not listed.
uint8_t attrcode(char k)
{
    switch (k) {
    case 'T': return 0x1F;
    case 'r': return 0x0C;
    case 'l': return 0x04;
    case 'y': return 0x0E;
    default: return 0x0F;
    }
}

// Drawn from column 1 of row 24, so tests either put a blank in front of it or compare from the
// second character on.
constexpr std::string_view MAINHELP = "[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit";

// Screen rows of the fourteen entries, in entry order.
constexpr int16_t entryrow[14] = {4, 5, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22};

// From a fresh start the bar is on entry 0, so downs(n) brings it to entry n and entryrow[n] is
// the row to look at: downs(8) ends on row 16, the time-out.
std::string downs(int n) { return times(DOWN, n); }

// The three ways a run can stop: the screen asked for a key when none was left, it returned to its
// caller, or it ended the program. The first is the usual one here, as it leaves the screen
// standing just as it was while waiting.
enum class ended_t { keysout, returned, exited };
// The status means something only after `exited` and the key only after `returned`; otherwise they
// keep the values set here.
struct outcome_t {
    ended_t how;
    int status = -1;
    int16_t key = 0; // the key that ended the screen
};

class MainScreen : public ::testing::Test {
protected:
    // Besides running before each test, this is called by hand inside the loops, so that one case
    // does not inherit the record, the screen or unread keys of the case before.
    void SetUp() override
    {
        headless_start();
        cleardata();
        vidseg = getvidseg();
        setcursortype(CURSOR_NONE);
    }

    // Runs the screen on `keys` until it returns, ends the program or
    // waits for a key that is not there.
    outcome_t run(const std::string &keys)
    {
        // The keys are queued before the screen starts, since it reads them as it goes. SetUp() is
        // not called here, so two runs in a row share the record.
        pushtext(keys);
        // Running out of keys and ending the program both arrive as exceptions thrown through
        // mainscr(), and are turned into plain outcomes that a test can compare.
        try {
            const int16_t key = mainscr();
            return {ended_t::returned, -1, key};
        } catch (const keysout_t &) {
            return {ended_t::keysout};
        } catch (const progexit_t &e) {
            return {ended_t::exited, e.status};
        }
    }

    // The entry rows whose whole label run carries the bar.
    std::vector<int> barrows()
    {
        // The rows come out in entry order, and an empty result means that no label carries the
        // bar, as while a field is being edited. Columns 0 to 26 are counted; the line at column
        // 27 is not part of the label run. A count between 1 and 26 is a failure in itself, so a
        // half-painted bar cannot pass for either state.
        std::vector<int> out;
        for (int16_t r : entryrow) {
            int bar = 0;
            for (int16_t c = 0; c < 27; ++c)
                bar += cellattr(r, c) == 0x70;
            if (bar == 27)
                out.push_back(r);
            else if (bar != 0)
                ADD_FAILURE() << "row " << r << " is partly highlighted";
        }
        return out;
    }
};

TEST_F(MainScreen, DefaultsDrawTheWholePictureCellByCell)
{
    drawmain();
    for (int r = 0; r < 25; ++r) {
        std::string chars = cp437(defaultscreen[r].chars);
        // The lengths are asserted before the loop, because it indexes both strings up to 79.
        ASSERT_EQ(chars.size(), 80u) << "picture row " << r;
        ASSERT_EQ(defaultscreen[r].attrs.size(), 80u) << "attribute row " << r;
        for (int c = 0; c < 80; ++c) {
            EXPECT_EQ(cellchar(r, c), static_cast<uint8_t>(chars[c])) << "character at " << r << "," << c;
            EXPECT_EQ(cellattr(r, c), attrcode(defaultscreen[r].attrs[c])) << "attribute at " << r << "," << c;
        }
    }
}

TEST_F(MainScreen, StartsOnTheFirstEntryWithTheMovingHelp)
{
    // With no keys at all the screen draws itself, asks for its first key and stops there, which
    // is the state examined below.
    ASSERT_EQ(run("").how, ended_t::keysout);
    EXPECT_EQ(barrows(), std::vector<int>{4});
    EXPECT_EQ(rowtext(24), " " + std::string(MAINHELP) + std::string(80 - 1 - MAINHELP.size(), ' '));
    for (int16_t c = 0; c < 80; ++c)
        ASSERT_EQ(cellattr(24, c), 0x1F);
}

TEST_F(MainScreen, ValuesShowAtColumn28InYellow)
{
    data.bbs = "The Board";
    data.sysop = std::nullopt;
    data.temppath = "C:\\TEMP";
    data.workpath = "";
    data.ansimenu = "C:\\Bbs\\Menu.Ans";
    data.txtmenu = std::string(40, 'x'); // only a hand-edited file gets this long
    data.bbs = std::string(60, 'b');
    data.ansi = 1;
    data.clearscreen = 0;
    data.recurse = 1;
    data.detectwait = -5;
    drawmain();
    struct shown_t {
        int16_t row;
        std::string text;
    };
    // An absent text and an empty one look the same, 32 yellow blanks, as rows 5 and 9 show. The
    // long name has 52 cells from column 28 to the edge: 51 letters and the mark that it was cut.
    const shown_t shown[] = {
        {4, std::string(51, 'b') + "\xAF"}, // past column 79 it would run into the next row: cut
        {5, std::string(32, ' ')},
        {8, "C:\\TEMP" + std::string(25, ' ')},
        {9, std::string(32, ' ')},
        {11, "Yes"},
        {12, "C:\\Bbs\\Menu.Ans" + std::string(17, ' ')},
        {13, std::string(40, 'x')}, // whole, running on past its field into the blank cells
        {15, "No "},
        {16, "-5"},
        {17, "Yes"},
    };
    for (const auto &s : shown) {
        EXPECT_EQ(celltext(s.row, 28, static_cast<int16_t>(s.text.size())), s.text) << "row " << s.row;
        for (int16_t i = 0; i < static_cast<int16_t>(s.text.size()); ++i)
            EXPECT_EQ(cellattr(s.row, 28 + i), 0x0E) << "row " << s.row << " col " << 28 + i;
        // The cell after the value must be untouched, which shows where the drawing stopped. The
        // name on row 4 ends at column 79, 28 + 52 being 80, so it has no such cell.
        if (28 + s.text.size() < 80) {
            EXPECT_EQ(cellchar(s.row, 28 + static_cast<int16_t>(s.text.size())), ' ') << "row " << s.row;
            EXPECT_EQ(cellattr(s.row, 28 + static_cast<int16_t>(s.text.size())), 0x0F) << "row " << s.row;
        }
    }
    EXPECT_EQ(cellchar(5, 0), ' ') << "nothing ran into the next row";
}

TEST_F(MainScreen, LeavingAnEntryPaintsItsWholeLabelRunRed)
{
    // Three moves leave the entries on rows 4, 5 and 8 and end on row 9. The three rows left are
    // red from column 0, blanks included, although the picture has 0x0F in front of those on rows
    // 4 and 5.
    ASSERT_EQ(run(DOWN + DOWN + DOWN).how, ended_t::keysout);
    for (int16_t r : {4, 5, 8})
        for (int16_t c = 0; c < 27; ++c)
            ASSERT_EQ(cellattr(r, c), 0x04) << "row " << r << " col " << c;
    EXPECT_EQ(cellattr(11, 0), 0x0F) << "a row the bar never reached keeps its picture";
    EXPECT_EQ(barrows(), std::vector<int>{9});
}

TEST_F(MainScreen, TextEntriesEditWithTheirFieldTypeAndHelp)
{
    struct edit_t {
        int entry;
        // A pointer to a member, so that one loop can set and read whichever text of the record
        // the entry edits.
        text_t data_t::*field;
        const char *help;
        text_t before;
        std::string keys; // after Enter on the entry
        std::string stored;
    };
    // The name entries keep letters as typed, while the path and file name entries turn them to
    // upper case: "kolp.txt" is stored as "KOLP.TXT". Typing adds to the end of the old value, so
    // replacing it takes a Backspace for each character. The last case types 40 letters into a
    // field that takes 32.
    const edit_t edits[] = {
        {0, &data_t::bbs, "Edit BBS name and press [Enter]", "Old", BS + BS + BS + "My bbs" + ENTER, "My bbs"},
        {1, &data_t::sysop, "Edit SysOp name and press [Enter]", std::nullopt, "a. Sysop" + ENTER, "a. Sysop"},
        {2, &data_t::temppath, "Edit temporary holding path and press [Enter]", std::nullopt,
         "c:\\temp\\" + ENTER, "C:\\TEMP\\"},
        {3, &data_t::workpath, "Edit temporary work path and press [Enter]", std::nullopt, "c:\\bbs\\work" + ENTER,
         "C:\\BBS\\WORK"},
        {5, &data_t::ansimenu, "Edit path and filename of custom ANSI menu and press [Enter]", "C:\\A",
         "\\menu.ans" + ENTER, "C:\\A\\MENU.ANS"},
        {6, &data_t::txtmenu, "Edit path and filename of custom ASCII menu and press [Enter]", std::nullopt,
         "kolp.txt" + ENTER, "KOLP.TXT"},
        {0, &data_t::bbs, "Edit BBS name and press [Enter]", "Any", BS + BS + BS + ENTER, ""},
        {1, &data_t::sysop, "Edit SysOp name and press [Enter]", std::nullopt, ENTER, ""},
        {0, &data_t::bbs, "Edit BBS name and press [Enter]", "Kept", ENTER, "Kept"},
        {0, &data_t::bbs, "Edit BBS name and press [Enter]", std::nullopt, std::string(40, 'z') + ENTER,
         std::string(32, 'z')},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(std::string(e.help) + " -> " + e.stored);
        SetUp();
        data.*e.field = e.before;
        // First stop inside the editor, to see its help text.
        ASSERT_EQ(run(downs(e.entry) + ENTER).how, ended_t::keysout);
        EXPECT_EQ(rowtext(24).substr(0, 1 + std::string_view(e.help).size()), " " + std::string(e.help));
        EXPECT_EQ(cellattr(entryrow[e.entry], 28), 0x70) << "the field is being edited";
        EXPECT_EQ(barrows(), std::vector<int>{}) << "the label is not highlighted while editing";
        EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);

        // The first run stopped in the middle of the edit, so the record and the screen are set up
        // afresh before the same entry is edited to its end.
        SetUp();
        data.*e.field = e.before;
        ASSERT_EQ(run(downs(e.entry) + ENTER + e.keys).how, ended_t::keysout);
        ASSERT_TRUE((data.*e.field).has_value()) << "an edit always stores a text, empty or not";
        EXPECT_EQ(*(data.*e.field), e.stored);
        // The stored text is padded and then cut to the field's 32 cells, so leftovers of a longer
        // old value would show as a difference.
        EXPECT_EQ(celltext(entryrow[e.entry], 28, 32), (e.stored + std::string(32, ' ')).substr(0, 32));
        EXPECT_EQ(cellattr(entryrow[e.entry], 28), 0x0E);
        // Column 59 is the last cell of the field: the value's colour must be back over the whole
        // width, not just under the text.
        EXPECT_EQ(cellattr(entryrow[e.entry], 59), 0x0E);
        EXPECT_EQ(barrows(), std::vector<int>{entryrow[e.entry]}) << "the same entry stays selected";
        EXPECT_EQ(rowtext(24).substr(1, MAINHELP.size()), MAINHELP);
        EXPECT_EQ(getcursor().shape, CURSOR_NONE);
    }
}

// A value longer than its field (only from a hand-edited file) is edited
// whole: it runs on past the field with the cursor after it, and every
// Backspace is seen; one too long for the row shows its end.
TEST_F(MainScreen, ALongValueIsEditedWholeAndEveryBackspaceIsSeen)
{
    // The loop gives the first 45 letters to one string and the next 15 to the other, which then
    // has the 45 put in front of it. As the letters run through the alphabet, a view that is off
    // by one character reads differently.
    std::string v45, v60;
    for (int i = 0; i < 60; ++i)
        (i < 45 ? v45 : v60) += static_cast<char>('a' + i % 26);
    v60 = v45 + v60;
    struct longcase_t {
        const char *name;
        std::string value, keys;
        // These 52 cells hold at most 51 characters and a blank for the cursor. Of 60 characters
        // the last 51 are shown, from index 9; after one Backspace 59 are left and the view starts
        // at index 8; after nine, 51 are left and fit whole.
        std::string shown; // columns 28..79 of row 4 while editing
        // Column 28 plus the length, plus one as cursor positions count from 1: 28 + 45 + 1 = 74.
        // For a text too long for the row it stays at 80, the last column.
        int16_t cursorx;   // 1-based
    } cases[] = {
        {"whole, the cursor after it", v45, "", v45 + std::string(7, ' '), 28 + 45 + 1},
        {"a Backspace blanks its last cell", v45, BS, v45.substr(0, 44) + std::string(8, ' '), 28 + 44 + 1},
        {"too long for the row: its end", v60, "", v60.substr(9, 51) + " ", 80},
        {"a Backspace moves the end shown", v60, BS, v60.substr(8, 51) + " ", 80},
        {"back to whole", v60, BS + BS + BS + BS + BS + BS + BS + BS + BS, v60.substr(0, 51) + " ", 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        data.bbs = c.value;
        ASSERT_EQ(run(ENTER + c.keys).how, ended_t::keysout);
        EXPECT_EQ(celltext(4, 28, 52), c.shown);
        EXPECT_EQ(getcursor().x, c.cursorx);
        EXPECT_EQ(getcursor().y, 5);
        // A text running past column 79 would land at the start of the next row, so that is where
        // a spill is looked for.
        EXPECT_EQ(rowtext(5).substr(0, 27), std::string(17, ' ') + "SysOp Name") << "the next row is untouched";
    }
}

TEST_F(MainScreen, SwitchesTurnOnAndOff)
{
    struct sw_t {
        int entry;
        int16_t data_t::*flag;
    };
    const sw_t switches[] = {{4, &data_t::ansi}, {7, &data_t::clearscreen}, {9, &data_t::recurse}};
    for (const auto &s : switches) {
        SCOPED_TRACE("entry " + std::to_string(s.entry));
        SetUp();
        // A switch has no editor: Enter alone flips it, and the bar and the moving help are still
        // there afterwards.
        ASSERT_EQ(run(downs(s.entry) + ENTER).how, ended_t::keysout);
        EXPECT_EQ(data.*s.flag, 1);
        EXPECT_EQ(celltext(entryrow[s.entry], 28, 3), "Yes");
        EXPECT_EQ(barrows(), std::vector<int>{entryrow[s.entry]});
        EXPECT_EQ(rowtext(24).substr(1, MAINHELP.size()), MAINHELP);
        SetUp();
        ASSERT_EQ(run(downs(s.entry) + ENTER + ENTER).how, ended_t::keysout);
        EXPECT_EQ(data.*s.flag, 0);
        // Four cells are read so that the last letter of "Yes" is seen to be gone. The third cell
        // is blank but still yellow, as the next line checks.
        EXPECT_EQ(celltext(entryrow[s.entry], 28, 4), "No  ");
        EXPECT_EQ(cellattr(entryrow[s.entry], 30), 0x0E);
        // Only this switch changed.
        EXPECT_EQ(data.ansi + data.clearscreen + data.recurse, 0);
    }
}

TEST_F(MainScreen, TimeoutEditsAsDigits)
{
    struct wait_t {
        int16_t before;
        std::string keys;
        int16_t after;
        std::string shown; // row 16 from column 28, four cells
    };
    // The field takes three characters, digits only: after "12" the letter is refused, 3 fills the
    // field and 4 is dropped, giving 123. An emptied field counts as 0. A negative value, which
    // cannot be typed, survives an Enter unchanged.
    const wait_t waits[] = {
        {120, BS + BS + "5" + ENTER, 15, "15  "},
        {120, BS + BS + BS + ENTER, 0, "0   "},
        {0, BS + "30" + ENTER, 30, "30  "},
        {0, BS + "12a34" + ENTER, 123, "123 "},
        {30, ENTER, 30, "30  "},
        {-5, ENTER, -5, "-5  "},
        {0, "9" + ENTER, 9, "9   "}, // the 0 stays in front: 09,
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(std::to_string(w.before) + " -> " + std::to_string(w.after));
        SetUp();
        data.detectwait = w.before;
        ASSERT_EQ(run(downs(8) + ENTER).how, ended_t::keysout);
        EXPECT_EQ(rowtext(24).substr(0, 68),
                  " Edit seconds before input time-out (0 = disabled) and press [ENTER]");
        // The run above ended inside the editor, so the case starts over with the same value
        // before the whole edit is played.
        SetUp();
        data.detectwait = w.before;
        ASSERT_EQ(run(downs(8) + ENTER + w.keys).how, ended_t::keysout);
        EXPECT_EQ(data.detectwait, w.after);
        EXPECT_EQ(celltext(16, 28, 4), w.shown);
        EXPECT_EQ(barrows(), std::vector<int>{16});
        EXPECT_EQ(rowtext(24).substr(1, MAINHELP.size()), MAINHELP);
    }
}

// A time-out of more than three characters comes only from the file. The
// editor shows it by its last three; nothing of the number the screen
// showed before may stand beside them, and the row is whole again after.
TEST_F(MainScreen, ALongTimeoutLeavesNoStaleDigitsBesideItsField)
{
    struct longwait_t {
        int16_t value;
        std::string view; // row 16 from column 28 while the field is edited
        std::string afterbs;
    };
    // The view is the last three characters of the whole text, and Backspace works on that whole
    // text. -32768 shows 768, then as -3276 it shows 276; -120 shows 120, then -12, which fits
    // with its sign.
    const longwait_t waits[] = {
        {-32768, "768         ", "276         "},
        {1000, "000         ", "100         "},
        {-120, "120         ", "-12         "},
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(w.value);
        SetUp();
        data.detectwait = w.value;
        ASSERT_EQ(run(downs(8) + ENTER).how, ended_t::keysout);
        EXPECT_EQ(celltext(16, 28, 12), w.view);
        // Position 32 is column 31, the first cell after the field's columns 28 to 30.
        EXPECT_EQ(getcursor().x, 32) << "the cursor stands after the field";
        for (int c = 31; c < 40; ++c)
            EXPECT_NE(cellattr(16, c), 0x70) << "the bar runs past the field at column " << c;

        SetUp();
        data.detectwait = w.value;
        ASSERT_EQ(run(downs(8) + ENTER + BS).how, ended_t::keysout);
        EXPECT_EQ(celltext(16, 28, 12), w.afterbs);

        SetUp();
        data.detectwait = w.value;
        // Enter without a change must keep the whole number, not just the three digits that were
        // in view.
        ASSERT_EQ(run(downs(8) + ENTER + ENTER).how, ended_t::keysout);
        EXPECT_EQ(data.detectwait, w.value);
        std::string shown = std::to_string(w.value);
        // Pads the number to the twelve cells compared. It cannot cut anything, as an int16_t has
        // at most six characters, as in -32768.
        shown.resize(12, ' ');
        EXPECT_EQ(celltext(16, 28, 12), shown);
    }
}

TEST_F(MainScreen, SubScreensOpenAndComeBackToTheSameEntry)
{
    struct sub_t {
        int entry;
        const char *name;
    };
    const sub_t subs[] = {{10, "Color Configuration Screen"},
                          {11, "Archiver Configuration Screen"},
                          {12, "Ignore Files Configuration Screen"},
                          {13, "Protocol Configuration Screen"}};
    for (const auto &s : subs) {
        SCOPED_TRACE(s.name);
        SetUp();
        // The run stops while the sub-screen waits for its first key, so the title on row 2 is the
        // sub-screen's own.
        ASSERT_EQ(run(downs(s.entry) + ENTER).how, ended_t::keysout);
        EXPECT_NE(rowtext(2).find(s.name), std::string::npos) << rowtext(2);
        SetUp();
        // F10 ends only the sub-screen: the main screen draws itself again over it, then waits for
        // a key on the entry that opened it.
        ASSERT_EQ(run(downs(s.entry) + ENTER + F10).how, ended_t::keysout);
        EXPECT_NE(rowtext(2).find("Main Configuration Screen"), std::string::npos) << rowtext(2);
        EXPECT_EQ(barrows(), std::vector<int>{entryrow[s.entry]});
        EXPECT_EQ(rowtext(24).substr(1, MAINHELP.size()), MAINHELP);
        EXPECT_EQ(celltext(11, 28, 3), "No ") << "the values are drawn again";
    }
}

TEST_F(MainScreen, F10ReturnsWithTheCursorHiddenAndTheScreenShown)
{
    data.bbs = "Board";
    auto o = run(downs(3) + F10);
    ASSERT_EQ(o.how, ended_t::returned);
    EXPECT_EQ(o.key, KEY_F10);
    EXPECT_EQ(getcursor().shape, CURSOR_NONE);
    EXPECT_EQ(celltext(4, 28, 5), "Board");
    // F10 was the last key queued, so nothing may be left over or put back for whatever reads keys
    // next.
    EXPECT_EQ(keysleft(), 0u);
}

TEST_F(MainScreen, EscReturnsToTheDriverFromAnyEntryWithTheEditsInTheRecord)
{
    // One entry of each kind: a text, a switch, the number and a door to another screen.
    for (int entry : {0, 4, 8, 13}) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        SetUp();
        data.bbs = "Unsaved";
        // The x comes before Esc to show that a letter typed on the list starts no edit and does
        // not reach the value.
        auto o = run(downs(entry) + "x" + "\x1b");
        ASSERT_EQ(o.how, ended_t::returned);
        EXPECT_EQ(o.key, KEY_ESC);
        // Esc alone does not undo anything in the record; the returned key is how the caller tells
        // it from F10.
        EXPECT_EQ(data.bbs, "Unsaved");
        EXPECT_EQ(keysleft(), 0u);
    }
}

TEST_F(MainScreen, EditsAndSwitchesSurviveLeavingAndEnteringAgain)
{
    // The name is typed on entry 0, then four Downs reach the ANSI switch on row 11. No SetUp()
    // comes between the two runs, so the second one finds the record as the first left it.
    ASSERT_EQ(run(ENTER + "Kept" + ENTER + downs(4) + ENTER + F10).how, ended_t::returned);
    ASSERT_EQ(run("").how, ended_t::keysout);
    EXPECT_EQ(barrows(), std::vector<int>{4}) << "each entry starts on the first entry";
    EXPECT_EQ(celltext(4, 28, 4), "Kept");
    EXPECT_EQ(celltext(11, 28, 3), "Yes");
}

} // namespace

// Whether anything was edited is asked at the start and after an entry
// acted, never for a move, so that a key costs the same whatever the
// configuration holds; the wait for a lone Esc follows the answer.
TEST_F(MainScreen, TheEditQuestionIsAskedOnlyAfterAnEntryActed)
{
    // Static so that the lambda below can reach it without capturing anything. It outlives the
    // test body for the same reason, and so is cleared before use.
    static std::vector<int16_t> waits;
    waits.clear();
    // The hook runs when a key is asked for, so each entry is the wait in force just before that
    // key is read.
    headless_onkey([] { waits.push_back(escwait()); });
    int asked = 0;
    bool answer = false;
    // Ten moves that end on entry 6; the next Down makes eleven and puts the bar on entry 7, the
    // clear-screen switch.
    pushtext(downs(6) + UP + UP + DOWN + DOWN);
    pushtext(DOWN + ENTER); // Clear screen Upon Entry? switched: now edited
    pushtext(DOWN + UP + "\x1b");
    // This question stands in for a comparison with the saved settings: the switch is the one
    // thing these keys change, so its state is the answer.
    const int16_t key = mainscr([&] {
        ++asked;
        answer = data.clearscreen != 0;
        return answer;
    });
    // The hook is taken off again so that it does not go on recording keys in tests that run
    // later.
    headless_onkey(nullptr);
    EXPECT_EQ(key, KEY_ESC);
    EXPECT_EQ(asked, 2) << "at the start and after the switch, not for the 13 moves";
    // 11 arrows and the Enter before the switch, 2 arrows and the Esc after it.
    ASSERT_EQ(waits.size(), 15u);
    // Index 11 is the Enter that flips the switch. Its wait was chosen before the switch had
    // changed, so it is still the quick one; the longer wait begins with index 12.
    for (std::size_t i = 0; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], i <= 11 ? ESC_QUICK : ESC_SURE) << "key " << i;
}
