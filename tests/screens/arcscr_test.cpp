// The archiver list screen: its picture, the cursor ring over the
// definitions and the free row, Ins and Del, and the tag edit on Enter.
#include "arctest.h"

#include <string>
#include <vector>

using namespace arctest;

namespace {

// One stretch of expected characters in a row, starting at column `col`. Cells that no piece names
// are expected to be blanks, so the tables list only the visible text.
struct piece_t {
    int col;
    std::string text;
};
// Columns c1 to c2, both included, that share one attribute. The runs of a row must add up to
// exactly 80 cells, which expectimage checks.
struct run_t {
    int c1, c2;
    uint8_t attr;
};
// The expected picture of one screen row. An empty `text` means a blank row, but `attrs` must
// still describe its full width.
struct imgrow_t {
    int row;
    std::vector<piece_t> text;
    std::vector<run_t> attrs;
};

const std::string H(1, '\xC4');

// Attribute runs shared by several rows of the list column.
std::vector<run_t> onedigit(int labelcol)
{
    // A label column of 17 means the row has no label, so white runs straight on to the rule in
    // column 17. The general form below would give an empty run {17, 16} here. With labelcol 10 it
    // yields white in 3..9 and the label colour in 10..16.
    if (labelcol == 17)
        return {{0, 0, 0x0C}, {1, 1, 0x04}, {2, 2, 0x0C}, {3, 16, 0x0F}, {17, 17, 0x0C}, {18, 79, 0x0F}};
    return {{0, 0, 0x0C}, {1, 1, 0x04}, {2, 2, 0x0C}, {3, labelcol - 1, 0x0F}, {labelcol, 16, 0x04},
            {17, 17, 0x0C}, {18, 79, 0x0F}};
}
std::vector<run_t> twodigit(int labelcol)
{
    // Same split as in onedigit, except that both digits sit in columns 0 and 1, so one run in the
    // label colour covers them and column 0 has no 0x0C cell.
    if (labelcol == 17)
        return {{0, 1, 0x04}, {2, 2, 0x0C}, {3, 16, 0x0F}, {17, 17, 0x0C}, {18, 79, 0x0F}};
    return {{0, 1, 0x04}, {2, 2, 0x0C}, {3, labelcol - 1, 0x0F}, {labelcol, 16, 0x04}, {17, 17, 0x0C}, {18, 79, 0x0F}};
}

const std::vector<imgrow_t> &expectedimage()
{
    // Labels end at column 16 so that the line character after them lands in column 17: "Comment"
    // has 7 letters and starts at 10, "Add" has 3 and starts at 14. A label moved here needs the
    // same column passed to onedigit or twodigit, or text and colours disagree.
    static const std::vector<imgrow_t> rows = {
        {0, {{3, "ZAVUZED - KOLP Installation  Version 1.00\xE1"}}, {{0, 79, 0x1F}}},
        {1, {}, {{0, 79, 0x0F}}},
        {2,
         {{0, std::string(24, '\xC4')}, {25, "Archiver Configuration Screen"}, {55, std::string(25, '\xC4')}},
         {{0, 24, 0x0C}, {25, 54, 0x0F}, {55, 79, 0x0C}}},
        {3, {}, {{0, 79, 0x0F}}},
        {4, {{1, "1\xBF"}, {10, "Comment\xBF"}}, onedigit(10)},
        {5, {{1, "2\xB4"}, {9, "Identify\xB4"}}, onedigit(9)},
        {6, {{1, "3\xB4"}, {14, "Add\xB4"}}, onedigit(14)},
        {7, {{1, "4\xB4"}, {17, "\xB3"}}, onedigit(17)},
        {8, {{1, "5\xB4"}, {17, "\xB3"}}, onedigit(17)},
        {9, {{1, "6\xB4"}, {17, "\xC3"}}, onedigit(17)},
        {10, {{1, "7\xB4"}, {10, "Extract\xB4"}}, onedigit(10)},
        {11, {{1, "8\xB4"}, {17, "\xB3"}}, onedigit(17)},
        {12, {{1, "9\xB4"}, {17, "\xB3"}}, onedigit(17)},
        {13, {{0, "10\xB4"}, {17, "\xC3"}}, twodigit(17)},
        {14, {{0, "11\xB4"}, {13, "Test\xB4"}}, twodigit(13)},
        {15, {{0, "12\xB4"}, {17, "\xB3"}}, twodigit(17)},
        {16, {{0, "13\xB4"}, {17, "\xB3"}}, twodigit(17)},
        {17, {{0, "14\xB4"}, {17, "\xC3"}}, twodigit(17)},
        {18, {{0, "15\xB4"}, {10, "Comment\xB4"}}, twodigit(10)},
        {19, {{0, "16\xD9"}, {17, "\xB3"}}, twodigit(17)},
        {20, {{17, "\xB3"}}, {{0, 16, 0x0F}, {17, 17, 0x0C}, {18, 79, 0x0F}}},
        {21, {{17, "\xC3"}}, {{0, 16, 0x0F}, {17, 17, 0x0C}, {18, 79, 0x0F}}},
        {22, {{10, "Creates\xD9"}}, {{0, 9, 0x0F}, {10, 16, 0x04}, {17, 17, 0x0C}, {18, 79, 0x0F}}},
        {23, {}, {{0, 79, 0x0F}}},
        {24, {}, {{0, 79, 0x1F}}},
    };
    return rows;
}

// Compares all 25 rows with the table, characters first and then each cell's attribute. With
// `tagsdrawn` the tag cells are expected in the value colour instead of the picture's white.
void expectimage(bool tagsdrawn)
{
    ASSERT_EQ(expectedimage().size(), 25u);
    for (const imgrow_t &r : expectedimage()) {
        // Starts from 80 blanks, and each piece overwrites as many characters as it has, so the
        // string stays 80 long and stray text between pieces is caught too.
        std::string want(80, ' ');
        for (const piece_t &p : r.text)
            want.replace(p.col, p.text.size(), p.text);
        EXPECT_EQ(rowstring(r.row), want) << "row " << r.row;
        // Counts the cells the runs visit. It guards the table itself: a gap in a row gives less
        // than 80 and an overlap more.
        int covered = 0;
        for (const run_t &a : r.attrs)
            for (int c = a.c1; c <= a.c2; ++c, ++covered) {
                uint8_t attr = a.attr;
                // Slot i is on row 4 + i, so slots 0 to 14 take rows 4 to 18. The three tag cells
                // carry this colour even when the slot holds no definition.
                if (tagsdrawn && r.row >= 4 && r.row <= 18 && c >= 3 && c <= 5)
                    attr = AT_VALUE; // the tag column of the 15 slots
                EXPECT_EQ(cellattr(r.row, c), attr) << "row " << r.row << " col " << c;
            }
        EXPECT_EQ(covered, 80) << "row " << r.row;
    }
}

// Expects the panel's first row to show `descr` in the value colour.
void expectpanel(const std::string &descr)
{
    // The field is 60 cells wide, columns 18 to 77. Padding the expected text to that width also
    // proves that a longer text shown before has been wiped. `descr` must not exceed 60
    // characters, because padded subtracts its length from 60 without a check.
    EXPECT_EQ(celltext(4, 18, 60), padded(descr, 60));
    for (int c = 18; c < 78; ++c)
        EXPECT_EQ(cellattr(4, c), AT_VALUE);
}

using ArcScreen = ArcFixture;

TEST_F(ArcScreen, ImageMatchesTheTableByteForByte)
{
    // No definitions exist here, and the panel area is expected as in the bare picture:
    // drawarcscreen leaves the panel's values to drawarcdata.
    drawarcscreen();
    expectimage(true);
}

TEST_F(ArcScreen, EntryDrawsPanelOfSlotOneAndTheListHelp)
{
    define(2);
    // The key is queued before the call because arcscr reads its keys from the script. F10 makes
    // it return normally; running out of keys would throw keysout_t and fail the test.
    pushkey(KEY_F10);
    arcscr();
    EXPECT_EQ(helptext(), padded(LISTHELP, 79));
    EXPECT_EQ(celltext(4, 18, 60), padded("descr T01", 60));
    EXPECT_EQ(celltext(5, 18, 60), padded("ident T01", 60));
    EXPECT_EQ(celltext(6, 18, 60), padded("add T01", 60));
    // Each command owns four panel rows, one per line: Add 6 to 9, Extract 10 to 13, Test 14 to
    // 17, Comment 18 to 21. The second extract line, "del T01", is therefore expected on row 11.
    EXPECT_EQ(celltext(10, 18, 60), padded("extract T01", 60));
    EXPECT_EQ(celltext(11, 18, 60), padded("del T01", 60));
    EXPECT_EQ(celltext(14, 18, 60), padded("test T01", 60));
    EXPECT_EQ(celltext(18, 18, 60), std::string(60, ' '));
    EXPECT_EQ(celltext(22, 18, 60), padded("T01", 60));
    // Columns 18 and 77 are the first and last cells of the field on every panel row, and 78 lies
    // just outside it, so the three checks pin down the field's width.
    for (int r = 4; r <= 22; ++r) {
        EXPECT_EQ(cellattr(r, 18), AT_VALUE) << r;
        EXPECT_EQ(cellattr(r, 77), AT_VALUE) << r;
        EXPECT_EQ(cellattr(r, 78), 0x0F) << r;
    }
    // The bar has left number 1, giving its cells the label colour.
    EXPECT_EQ(cellattr(4, 0), 0x04);
    // This digit cell is 0x04 in the bare picture as well. Column 0 is 0x0C there, so it is the
    // check above that shows the bar has been on this row.
    EXPECT_EQ(cellattr(4, 1), 0x04);
    EXPECT_EQ(keysleft(), 0u);
}

TEST_F(ArcScreen, TagColumnShowsAllFifteenSlots)
{
    define(15);
    drawarcscreen();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(celltext(4 + i, 3, 3), tagof(i)) << i;
    // Row 19 carries the number 16 but has no slot behind it, so its tag cells must stay blank and
    // white.
    EXPECT_EQ(celltext(19, 3, 3), "   ");
    EXPECT_EQ(cellattr(19, 3), 0x0F);
}

// Values longer than their field come only from a hand-edited file; they
// are cut with a » and must leave the cells around them alone.
TEST_F(ArcScreen, OverlongValuesRunOnToColumn79AndNoFurther)
{
    struct lencase {
        std::size_t len;
        std::string shown; // of a text of `len` x's, in columns 18..79
    };
    // Columns 18 to 79 are 62 cells. A text of 62 still fits whole; at 63 the last cell goes to
    // the mark, which leaves room for 61 x's, and longer texts look the same.
    const lencase cases[] = {
        {59, std::string(59, 'x') + "   "},
        {60, std::string(60, 'x') + "  "},
        {62, std::string(62, 'x')},
        {63, std::string(61, 'x') + '\xAF'},
        {159, std::string(61, 'x') + '\xAF'},
    };
    for (const lencase &c : cases) {
        restart(1);
        // The same long text goes into a description, a command line and the extension, which show
        // on rows 4, 6 and 22.
        data.arcdata[0].descr = std::string(c.len, 'x');
        data.arcdata[0].arccmd.cmd[0] = std::string(c.len, 'x');
        data.arcdata[0].createsext = std::string(c.len, 'x');
        drawarcscreen();
        // The panel needs this separate call after drawarcscreen, which paints the picture and the
        // tag column.
        drawarcdata(0);
        EXPECT_EQ(celltext(4, 18, 62), c.shown) << c.len;
        EXPECT_EQ(celltext(6, 18, 62), c.shown) << c.len;
        EXPECT_EQ(celltext(22, 18, 62), c.shown) << c.len;
        // Column 78 keeps the picture's white only while the text ends inside the 60-cell field; a
        // longer one is allowed to run over it.
        if (c.len <= 60) {
            EXPECT_EQ(cellattr(4, 78), 0x0F) << c.len;
        }
        // Text running past column 79 would land at the start of the next row, so the number,
        // label and value of row 5 and the start of row 7 are checked for damage.
        EXPECT_EQ(celltext(5, 0, 18), " 2\xB4      Identify\xB4") << c.len;
        EXPECT_EQ(celltext(5, 18, 60), padded("ident T01", 60)) << c.len;
        EXPECT_EQ(celltext(7, 0, 18), " 4\xB4              \xB3") << c.len;
    }

    headless_start();
    cleardata();
    define(2);
    // On row 4 the label starts at column 10, leaving seven cells from column 3, so six letters
    // fit. On row 5 "Identify" starts at 9 and leaves six, so the ten-letter tag is cut to five
    // letters and the mark.
    data.arcdata[0].arctag = "Abcdef";
    data.arcdata[1].arctag = "Abcdefghij";
    drawarcscreen();
    // A tag runs on into the blank cells up to the panel's label, and no further.
    EXPECT_EQ(celltext(4, 0, 18), " 1\xBF" "Abcdef Comment\xBF");
    EXPECT_EQ(cellattr(4, 8), 0x0E);
    EXPECT_EQ(cellattr(4, 9), 0x0F);
    // The literal is split after \xB4 because a hex escape swallows every hex digit behind it, and
    // "Abcde" consists of such digits.
    EXPECT_EQ(celltext(5, 0, 18), " 2\xB4" "Abcde\xAF" "Identify\xB4");
}

struct ringcase_t {
    const char *name;
    int defs;
    std::vector<int16_t> keys; // keys pressed (0: Esc)
    int slot;                   // where the cursor then stands
};

TEST_F(ArcScreen, FTenLeavesFromAnyRow)
{
    // Three definitions give four places to stand: slots 0 to 2 and, after three downs, the free
    // row.
    for (int downs = 0; downs <= 3; ++downs) {
        restart(3);
        pushkeys(KEY_DOWN, downs);
        pushkey(KEY_F10);
        arcscr();
        EXPECT_EQ(keysleft(), 0u) << downs;
        // No bar may remain in the number column after leaving. barrow also gives -1 when it finds
        // several highlighted rows.
        EXPECT_EQ(barrow(0, 24, 0), -1) << downs;
    }
}

// One key pressed at one cursor position. The size of `tags` doubles as the expected
// data.archives, so an inserted blank counts as a definition.
struct inscase_t {
    const char *name;
    int defs;
    int slot; // cursor position
    int16_t scan;
    std::vector<std::string> tags; // slots in use afterwards; "" an inserted blank definition
};

// Tags of the slots from `from` up to but not including `to`, by their original numbering: (1, 5)
// gives T02 to T05. After a move they tell where each record came from.
std::vector<std::string> tagsofrange(int from, int to)
{
    std::vector<std::string> v;
    for (int i = from; i < to; ++i)
        v.push_back(tagof(i));
    return v;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ArcScreen, InsAndDelMoveWholeDefinitions)
{
    // Covers both ends and the inside of the table, plus the limits 0, 14 and 15. Ins on slot 1 of
    // five, for example, must give T01, a blank, then T02 to T05: six in use, with the old slot 1
    // now in slot 2.
    const inscase_t cases[] = {
        {"Ins on the first of five", 5, 0, KEY_INS, join({""}, tagsofrange(0, 5))},
        {"Ins on the second of five", 5, 1, KEY_INS, join(join({"T01", ""}, tagsofrange(1, 5)), {})},
        {"Ins on the last of five", 5, 4, KEY_INS, join(tagsofrange(0, 4), {"", "T05"})},
        {"Ins on the free row does nothing", 5, 5, KEY_INS, tagsofrange(0, 5)},
        {"Ins on fourteen fills the table", 14, 0, KEY_INS, join({""}, tagsofrange(0, 14))},
        {"Ins on a full table does nothing (first)", 15, 0, KEY_INS, tagsofrange(0, 15)},
        {"Ins on a full table does nothing (last)", 15, 14, KEY_INS, tagsofrange(0, 15)},
        {"Ins with no definitions does nothing", 0, 0, KEY_INS, {}},
        {"Del on the first of five", 5, 0, KEY_DEL, tagsofrange(1, 5)},
        {"Del on the second of five", 5, 1, KEY_DEL, join({"T01"}, tagsofrange(2, 5))},
        {"Del on the last of five", 5, 4, KEY_DEL, tagsofrange(0, 4)},
        {"Del on the free row does nothing", 5, 5, KEY_DEL, tagsofrange(0, 5)},
        {"Del on the only definition", 1, 0, KEY_DEL, {}},
        {"Del on the first of a full table", 15, 0, KEY_DEL, tagsofrange(1, 15)},
        {"Del on the middle of a full table", 15, 7, KEY_DEL, join(tagsofrange(0, 7), tagsofrange(8, 15))},
        {"Del on the last of a full table", 15, 14, KEY_DEL, tagsofrange(0, 14)},
        {"Del with no definitions does nothing", 0, 0, KEY_DEL, {}},
    };
    for (const inscase_t &c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.defs);
        // Each press moves down one slot, so a `slot` equal to `defs` puts the cursor on the free
        // row.
        pushkeys(KEY_DOWN, c.slot);
        pushkey(c.scan);
        // The script ends while the list waits for its next key, so the bar is still on screen for
        // listcursor to read.
        ASSERT_TRUE(rununtilkeysout(arcscr));

        ASSERT_EQ(data.archives, static_cast<int16_t>(c.tags.size()));
        // Goes through all 15 slots, not just those in use, so a copy of the last record left
        // behind by Del is caught.
        for (int i = 0; i < 15; ++i) {
            const arc_t &a = data.arcdata[i];
            std::string want = i < static_cast<int>(c.tags.size()) ? c.tags[i] : "";
            // isempty wants every text unset, not merely of zero length, and every line count 0.
            if (want.empty()) {
                EXPECT_TRUE(isempty(a)) << "slot " << i;
            } else {
                // Every field came along with the tag.
                EXPECT_EQ(a.arctag, want) << "slot " << i;
                EXPECT_EQ(a.descr, "descr " + want) << "slot " << i;
                EXPECT_EQ(a.ident, "ident " + want) << "slot " << i;
                EXPECT_EQ(a.arccmd.lines, 1) << "slot " << i;
                EXPECT_EQ(a.arccmd.cmd[0], "add " + want) << "slot " << i;
                EXPECT_EQ(a.unarccmd.lines, 2) << "slot " << i;
                EXPECT_EQ(a.unarccmd.cmd[1], "del " + want) << "slot " << i;
                EXPECT_EQ(a.testcmd.cmd[0], "test " + want) << "slot " << i;
                EXPECT_EQ(a.createsext, want) << "slot " << i;
            }
            EXPECT_EQ(celltext(4 + i, 3, 3), padded(want, 3)) << "slot " << i;
        }
        EXPECT_EQ(listcursor(), c.slot);
        // The panel is blank when the cursor stands on the free row or an inserted blank. After
        // Del on slot 0 of five, it shows "descr T02", the record that moved up.
        std::string shown = c.slot < static_cast<int>(c.tags.size()) && !c.tags[c.slot].empty()
                                ? "descr " + c.tags[c.slot]
                                : "";
        expectpanel(shown);
        EXPECT_EQ(helptext(), padded(LISTHELP, 79));
        // The numbers and labels came back with the redraw.
        EXPECT_EQ(celltext(4, 0, 3), " 1\xBF");
        EXPECT_EQ(celltext(22, 10, 8), "Creates\xD9");
    }
}

TEST_F(ArcScreen, DelOnAFullTableLeavesSlotFifteenAsTheFreeRow)
{
    define(15);
    pushkey(KEY_DEL);
    // With 14 definitions left, the ring is slots 0 to 13 plus the free row at 14, so Up from slot
    // 0 wraps round to 14.
    pushkey(KEY_UP);
    pushtext("x");
    ASSERT_TRUE(rununtilkeysout(arcscr));
    EXPECT_EQ(data.archives, 14);
    EXPECT_EQ(listcursor(), 14);
    EXPECT_EQ(celltext(18, 3, 3), "   ");
    for (int r = 4; r <= 22; ++r)
        EXPECT_EQ(celltext(r, 18, 60), std::string(60, ' ')) << r;
}

TEST_F(ArcScreen, InsThenDownReachesTheMovedFreeRow)
{
    define(2);
    pushkey(KEY_INS);
    // Ins moves the free row from 2 to 3. Three downs from slot 0 end there; a ring still sized
    // for two definitions would have wrapped to 0.
    for (int i = 0; i < 3; ++i)
        pushkey(KEY_DOWN);
    pushtext("x");
    ASSERT_TRUE(rununtilkeysout(arcscr));
    EXPECT_EQ(data.archives, 3);
    EXPECT_EQ(listcursor(), 3);
}

TEST_F(ArcScreen, EnterOnTheFreeRowStartsADefinition)
{
    // With no definitions the cursor starts on the free row, slot 0. This Enter opens the tag
    // edit, and the one after "zip" accepts the tag and opens the definition editor.
    pushraw({13});
    pushtext("zip\r");
    pushkey(KEY_F10); // leaves the definition editor
    pushkey(KEY_DOWN);
    pushtext("x");
    ASSERT_TRUE(rununtilkeysout(arcscr));
    EXPECT_EQ(data.archives, 1);
    EXPECT_EQ(data.arcdata[0].arctag, "Zip");
    EXPECT_EQ(celltext(4, 3, 3), "Zip");
    EXPECT_EQ(listcursor(), 1);
    EXPECT_EQ(helptext(), padded(LISTHELP, 79));
    for (int r = 4; r <= 22; ++r)
        EXPECT_EQ(celltext(r, 18, 60), std::string(60, ' ')) << r;
}

TEST_F(ArcScreen, TagEditShowsItsHelpAndAThreeCellField)
{
    define(3);
    pushkey(KEY_DOWN);
    pushraw({13});
    // No Enter follows, so the keys run out while the tag field is still open and its colours can
    // be inspected.
    pushtext("a");
    ASSERT_TRUE(rununtilkeysout(arcscr));
    EXPECT_EQ(helptext(), padded("Edit archive tag and press [Enter] to edit its defintion", 79));
    EXPECT_EQ(cellattr(5, 2), 0x0C);
    for (int c = 3; c <= 5; ++c)
        EXPECT_EQ(cellattr(5, c), AT_BAR) << c;
    EXPECT_EQ(cellattr(5, 6), 0x0F);
    // The bar has left the number while the tag is edited.
    EXPECT_EQ(cellattr(5, 0), 0x04);
}

// `keys` are typed once Enter has opened the tag edit on `slot`; `tag` and `count` are the stored
// tag and data.archives expected afterwards.
struct tagcase_t {
    const char *name;
    int defs, slot;
    std::string keys;
    text_t tag;
    int16_t count;
};

TEST_F(ArcScreen, EnterEditsTheTagThenOpensTheEditor)
{
    // Three backspaces clear a tag such as T02, since editing starts behind the existing text. In
    // "lzhx" the fourth letter is dropped, and the stored tag becomes "Lzh".
    const tagcase_t cases[] = {
        {"tag kept as it was", 3, 1, "\r", "T02", 3},
        {"tag retyped is proper-cased", 3, 1, "\b\b\bARJ\r", "Arj", 3},
        {"tag emptied stays in place and counted", 3, 1, "\b\b\b\r", "", 3},
        {"a fourth letter does not fit", 3, 2, "\b\b\blzhx\r", "Lzh", 3},
        {"free row of three", 3, 3, "rar\r", "Rar", 4},
        {"free row left empty still counts", 3, 3, "\r", "", 4},
        {"free row of fourteen fills the table", 14, 14, "zoo\r", "Zoo", 15},
    };
    for (const tagcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.defs);
        pushkeys(KEY_DOWN, c.slot);
        pushraw({13});
        pushtext(c.keys);
        pushtext("x"); // a key the editor ignores: the editor is up
        ASSERT_TRUE(rununtilkeysout(arcscr));
        EXPECT_EQ(helptext(), padded(EDITHELP, 79));
        EXPECT_EQ(editcursor(), 0);
        // Both sides are optional texts, so an expected "" demands a tag that is set but empty; an
        // unset one would fail.
        EXPECT_EQ(data.arcdata[c.slot].arctag, c.tag);
        EXPECT_EQ(data.archives, c.count);
        EXPECT_EQ(celltext(4 + c.slot, 3, 3), padded(c.tag.value_or(""), 3));
    }
}

TEST_F(ArcScreen, EmptiedTagStaysEmptyWhenTheEditorLeavesAtOnce)
{
    define(2);
    pushraw({13});
    pushtext("\b\b\b\r");
    pushkey(KEY_F10);
    // The first F10 leaves the definition editor and this one the list, so arcscr returns by
    // itself.
    pushkey(KEY_F10);
    arcscr();
    // Must hold before the next line dereferences the tag. An emptied tag is kept as a zero-length
    // text, and the definition still counts.
    ASSERT_TRUE(data.arcdata[0].arctag.has_value());
    EXPECT_EQ(*data.arcdata[0].arctag, "");
    EXPECT_EQ(data.archives, 2);
    EXPECT_EQ(celltext(4, 3, 3), "   ");
}

TEST_F(ArcScreen, ListHelpReturnsAfterTheEditor)
{
    define(1);
    // The first Enter opens the tag edit; the second accepts the tag unchanged and goes on to the
    // editor.
    pushraw({13, 13});
    pushkey(KEY_F10);
    pushtext("x");
    ASSERT_TRUE(rununtilkeysout(arcscr));
    EXPECT_EQ(helptext(), padded(LISTHELP, 79));
    EXPECT_EQ(listcursor(), 0);
    expectpanel("descr T01");
    // The editor's bar is looked for in column 9, so -1 together with the label colour in column
    // 10 shows that its highlight is gone from the first label.
    EXPECT_EQ(editcursor(), -1);
    EXPECT_EQ(cellattr(4, 10), 0x04);
}

} // namespace
