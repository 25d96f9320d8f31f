// The ignore-files screen: its picture, the tidy step, editing the eight
// slots with proper-casing, and the gaps between slots.

#include "screens/listimages.h"
#include "screens/screens.h"

#include "config/readcfg.h"
#include "config/writecfg.h"
#include "screen/screentest.h"
#include "screens/sheettest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace sheettest;

namespace {

// The IgnoreFile line (or its commented stand-in) a save would write now.
std::string savedignoreline()
{
    // Taken from what a save would produce from the record at this moment, so it shows the slots
    // as the screen left them, whether absent, empty or filled.
    std::string text = configtext();
    std::size_t at = text.find("IgnoreFile");
    if (at == std::string::npos)
        return "";
    // The semicolon that comments the line out stands just before the name, so the start moves
    // back one to include it. Testing `at` first keeps the index from running below zero when the
    // name opens the text.
    if (at > 0 && text[at - 1] == ';')
        --at;
    // Cut at the line end but not trimmed: the trailing blanks are part of what the gap tests
    // compare. With no line end after it, the rest of the text is taken.
    return text.substr(at, text.find("\r\n", at) - at);
}

const std::string IGNOREHELP = "[Arrows]:Move  [Enter]:Edit defintion  [F10]:Quit";
const std::string EDITHELP = "Edit file ignore extension and press [Enter]";

// Builds the picture in layers, where a later call overwrites cells an earlier one set. The red
// rows and the black rows below them must therefore come before the box, whose rows 14 to 19 cut
// across both.
sheet_t expectedimage()
{
    sheet_t s = blanksheet(0x0F);
    frame(s, "Ignore Files Configuration Screen", 22, 20, 56);
    // Rows 4..7 turn red from a different column each.
    const int firstred[] = {19, 17, 11, 19};
    for (int i = 0; i < 4; ++i) {
        attr(s, 4 + i, firstred[i], 19, 0x04);
        attr(s, 4 + i, 73, 79, 0x04);
    }
    for (int r = 8; r <= 18; ++r)
        attr(s, r, 0, 79, 0x04);
    for (int i = 0; i < 8; ++i) {
        text(s, 4 + i, 19, std::to_string(i + 1));
        // The line beside the numbers gets a corner at slot 1 and at slot 8, and a tee on the six
        // between. Its brighter red goes on after the row's own colour, because rows 8 to 11 have
        // just been painted red across column 20.
        repeat(s, 4 + i, 20, 20, i == 0 ? 0xBF : i == 7 ? 0xD9 : 0xB4);
        attr(s, 4 + i, 20, 20, 0x0C);
    }
    for (int r = 19; r <= 23; ++r)
        attr(s, r, 0, 79, 0x00);
    for (int r = 14; r <= 19; ++r)
        attr(s, r, 11, 65, 0x30);
    // These three cells are the word ALL, which the text of row 16 puts at columns 12 to 14. The
    // colour is set after the box's own 0x30, or that would cover it.
    attr(s, 16, 12, 14, 0xB0);
    repeat(s, 14, 11, 11, 0xDA);
    repeat(s, 14, 12, 64, 0xC4);
    repeat(s, 14, 65, 65, 0xBF);
    for (int r = 15; r <= 18; ++r) {
        repeat(s, r, 11, 11, 0xB3);
        repeat(s, r, 65, 65, 0xB3);
    }
    text(s, 15, 13, "The above are files that will be skipped by KOLP. If");
    text(s, 16, 12, "ALL of the files requested for download match any of");
    text(s, 17, 12, "these file extensions, then KOLP will do nothing and");
    text(s, 18, 12, "will jump directly to the external protocol.");
    repeat(s, 19, 11, 11, 0xC0);
    repeat(s, 19, 12, 64, 0xC4);
    repeat(s, 19, 65, 65, 0xD9);
    return s;
}

// The picture with each slot's value shown, as the eight strings given.
sheet_t expecteddrawn(const std::vector<std::string> &shown)
{
    sheet_t s = expectedimage();
    for (int i = 0; i < 8; ++i) {
        // A short or empty value still fills three cells, while a longer one widens the coloured
        // run: "Q" colours columns 21 to 23, "Zipx" columns 21 to 24.
        const std::string whole = shown[i].size() > 3 ? shown[i] : padded(shown[i], 3);
        text(s, 4 + i, 21, whole);
        attr(s, 4 + i, 21, 20 + static_cast<int>(whole.size()), 0x0E);
    }
    return s;
}

// The slot whose number carries the highlight.
int highlighted() { return barrow(19, 19) - 4; }

using IgnoreScreen = ScreenFixture;

TEST_F(IgnoreScreen, ImageIsTheStoredPicture)
{
    EXPECT_EQ(differences(ignoreimage.data(), expectedimage()), "");
    // The 25 rows of 80 cells, two bytes each, take bytes 0 to 3999, so this is the one just after
    // the picture.
    EXPECT_EQ(ignoreimage[4000], 0);
}

TEST_F(IgnoreScreen, DrawingTidiesEmptySlotsAndKeepsGaps)
{
    data.ignore = {"Arj", std::nullopt, "", "Lzh", "Zipx", std::nullopt, "Gif", "Q"};
    fillpattern();
    drawignorescreen();
    // A longer extension (only from a hand-edited file) is shown whole,
    // running on past its three cells into the blank ones after them.
    EXPECT_EQ(screendifferences(expecteddrawn({"Arj", "", "", "Lzh", "Zipx", "", "Gif", "Q"})), "");
    std::array<text_t, 8> want = {"Arj", std::nullopt, std::nullopt, "Lzh", "Zipx", std::nullopt, "Gif", "Q"};
    // The empty text in slot 3 has become an absent one, the same as slots 2 and 6, and no later
    // slot has moved up to fill a gap.
    EXPECT_EQ(data.ignore, want);
    EXPECT_EQ(data.ignores, 0); // the count is the reader's, not the screen's
}

TEST_F(IgnoreScreen, EntryShowsHelpAndHighlightsSlotOne)
{
    EXPECT_TRUE(runtokeysout(ignorescr));
    EXPECT_EQ(helptext(), padded(IGNOREHELP, 79));
    sheet_t want = expecteddrawn({"", "", "", "", "", "", "", ""});
    attr(want, 4, 19, 19, AT_BAR);
    text(want, 24, 1, IGNOREHELP);
    EXPECT_EQ(screendifferences(want), "");
}

TEST_F(IgnoreScreen, KeysWithoutAMeaningChangeNothing)
{
    data.ignore[1] = "Arj";
    ASSERT_TRUE(runtokeysout(ignorescr));
    std::vector<uint8_t> before = screenshot();
    // The record is not cleared here, so both runs start from the same slots and the two screens
    // can be compared cell for cell.
    headless_start();
    // Esc is among the keys without a meaning here: the run must still end by waiting for a
    // further key, not by leaving the screen.
    pushtext("\x1b" + PGUP + PGDN + INS + DEL + F5 + "x ");
    ASSERT_TRUE(runtokeysout(ignorescr));
    EXPECT_EQ(screenshot(), before);
    std::array<text_t, 8> want{};
    want[1] = "Arj";
    EXPECT_EQ(data.ignore, want);
}

TEST_F(IgnoreScreen, EditingAnExtension)
{
    struct {
        const char *name;
        text_t before;
        std::string keys; // typed into the field
        // Enter in the field leaves a text in the slot, perhaps an empty one, so even the case
        // that starts absent and types nothing ends as "" and not as an absent value.
        text_t after;
        std::string shown;
    } cases[] = {
        {"typed into an empty slot", std::nullopt, "zip\r", "Zip", "Zip"},
        {"upper case is proper-cased", std::nullopt, "ZIP\r", "Zip", "Zip"},
        {"Enter at once keeps the value", "Qwk", "\r", "Qwk", "Qwk"},
        {"a full field takes nothing more", "Arj", "x\r", "Arj", "Arj"},
        {"replaced", "Arj", BS + BS + BS + "lzh\r", "Lzh", "Lzh"},
        {"emptied slot holds an empty text", "Qwk", BS + BS + BS + "\r", "", ""},
        {"Enter on an empty slot stores an empty text", std::nullopt, "\r", "", ""},
        {"overlong kept as it was", "Zipx", "\r", "Zipx", "Zipx"},
        {"overlong cut back", "Zipx", BS + BS + "p\r", "Zip", "Zip"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        cleardata();
        data.ignore[2] = c.before;
        // The slots on either side are filled so that an edit landing one slot off, or spilling
        // over, would show.
        data.ignore[1] = "Gif";
        data.ignore[3] = "Jpg";
        // Two Downs from slot 1 reach slot 3, which is index 2 in the record and row 6 on the
        // screen.
        pushtext(DOWN + DOWN + ENTER + c.keys);
        ASSERT_TRUE(runtokeysout(ignorescr));
        EXPECT_EQ(data.ignore[2], c.after);
        EXPECT_EQ(data.ignore[1], "Gif");
        EXPECT_EQ(data.ignore[3], "Jpg");
        const std::string whole = c.shown.size() > 3 ? c.shown : padded(c.shown, 3);
        EXPECT_EQ(celltext(6, 21, static_cast<int16_t>(whole.size())), whole);
        for (int col = 21; col <= 23; ++col)
            EXPECT_EQ(cellattr(6, col), AT_VALUE);
        EXPECT_EQ(highlighted(), 2);
        EXPECT_EQ(helptext(), padded(IGNOREHELP, 79));
        EXPECT_EQ(getcursor().shape, CURSOR_NONE);
    }
}

TEST_F(IgnoreScreen, FieldIsTheSlotsThreeColumns)
{
    data.ignore[4] = "Ar";
    pushtext(DOWN + DOWN + DOWN + DOWN + ENTER);
    ASSERT_TRUE(runtokeysout(ignorescr)); // stopped inside the field editor
    EXPECT_EQ(helptext(), padded(EDITHELP, 79));
    // The cells on both sides of the field, columns 20 and 24, must keep their own colours, which
    // pins the bar to exactly three columns.
    EXPECT_EQ(cellattr(8, 20), 0x0C);
    for (int col = 21; col <= 23; ++col)
        EXPECT_EQ(cellattr(8, col), AT_BAR);
    EXPECT_EQ(cellattr(8, 24), AT_LABEL);
    cursor_t cur = getcursor();
    EXPECT_EQ(cur.shape, CURSOR_NORMAL);
    EXPECT_EQ(cur.y, 9);  // row 8
    EXPECT_EQ(cur.x, 24); // after "Ar", column 23
    EXPECT_FALSE(data.ignore[4].has_value()); // the old text is let go while editing
}

TEST_F(IgnoreScreen, EditingALongExtensionLeavesOtherLinesAlone)
{
    data.ignore[0] = std::string(100, 'x');
    data.ignore[1] = "Arj";
    ASSERT_TRUE(runtokeysout(ignorescr));
    std::vector<uint8_t> before = screenshot();

    headless_start();
    // Of the hundred characters 99 are erased, leaving one x. The typed IP joins it in lower case,
    // since it does not begin the word, and the x that was there is not recased: "xip".
    std::string keys = ENTER;
    for (int i = 0; i < 99; ++i)
        keys += BS;
    pushtext(keys + "IP\r");
    ASSERT_TRUE(runtokeysout(ignorescr));
    EXPECT_EQ(data.ignore[0], "xip");
    // The text ran on to column 79 and each Backspace blanked its cell there:
    // nothing changed outside that row.
    EXPECT_EQ(strays(before, 4, 21, 79), "");
    // Columns 21 to 79 are 59 cells: the three letters left and 56 blanks where the long text had
    // run.
    EXPECT_EQ(celltext(4, 21, 59), "xip" + std::string(56, ' '));
}

TEST_F(IgnoreScreen, EmptiedSlotBecomesAGapOnTheNextVisit)
{
    data.ignore[0] = "Arj";
    data.ignore[1] = "Lzh";
    data.ignore[2] = "Zip";
    data.ignore[3] = "Rar";
    pushtext(DOWN + DOWN + ENTER + BS + BS + BS + ENTER + F10);
    ignorescr();
    // Right after the edit the slot still holds an empty text. The tidy step belongs to opening
    // the screen, so the change to an absent slot shows only after the second visit below.
    ASSERT_EQ(data.ignore[2], "");

    headless_start();
    pushtext(F10);
    ignorescr();
    std::array<text_t, 8> want = {"Arj", "Lzh", std::nullopt, "Rar"};
    EXPECT_EQ(data.ignore, want);
    EXPECT_EQ(celltext(6, 21, 3), "   ");
    EXPECT_EQ(celltext(5, 21, 3), "Lzh");
    EXPECT_EQ(celltext(7, 21, 3), "Rar");
}

TEST_F(IgnoreScreen, GapsShapeTheSavedLine)
{
    struct {
        const char *name;
        std::array<text_t, 8> slots;
        std::string keys; // on the list; F10 follows
        // A slot with a text gives that text and one blank, an empty text gives the blank alone,
        // and an absent slot gives nothing. Arj, Lzh, "" and Rar thus make "Arj Lzh  Rar " with
        // two blanks in the middle.
        std::string saved;      // right after the edit
        std::string nextvisit;  // after the screen has been opened again
        std::vector<std::string> readback;
    } cases[] = {
        {"a gap left between slots",
         {"Arj", "Lzh", "Zip", "Rar"},
         DOWN + DOWN + ENTER + BS + BS + BS + ENTER,
         "IgnoreFile = Arj Lzh  Rar ",
         "IgnoreFile = Arj Lzh Rar ",
         {"Arj", "Lzh", "Rar"}},
        {"only slot 6",
         {},
         UP + UP + UP + ENTER + "rar" + ENTER,
         "IgnoreFile = Rar ",
         "IgnoreFile = Rar ",
         {"Rar"}},
        {"typed around an absent slot",
         {},
         ENTER + "gif" + ENTER + DOWN + DOWN + ENTER + "jpg" + ENTER,
         "IgnoreFile = Gif Jpg ",
         "IgnoreFile = Gif Jpg ",
         {"Gif", "Jpg"}},
        {"Enter at once on an absent slot",
         {"Gif"},
         DOWN + ENTER + ENTER,
         "IgnoreFile = Gif  ",
         "IgnoreFile = Gif ",
         {"Gif"}},
        {"the only extension emptied",
         {"Qwk"},
         ENTER + BS + BS + BS + ENTER,
         "IgnoreFile =  ",
         ";IgnoreFile = Qwk",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        cleardata();
        data.ignore = c.slots;
        pushtext(c.keys + F10);
        ignorescr();
        EXPECT_EQ(savedignoreline(), c.saved);

        // What a save now holds reads back as the extensions alone, and
        // the lines after it are still read.
        std::string text = configtext();
        // The text to save is taken before the record is cleared. The colour is then zeroed so
        // that the check below is met by the reader and not by a value left in the record.
        cleardata();
        data.color[0] = 0;
        EXPECT_EQ(readconfigtext(text), RD_OK);
        std::vector<std::string> got;
        for (const auto &slot : data.ignore)
            if (slot)
                got.push_back(*slot);
        EXPECT_EQ(got, c.readback);
        EXPECT_EQ(data.color[0], defcolors[0]);

        // Reading back has replaced the slots, so the case is played again from its start before
        // the screen is opened a second time.
        cleardata();
        data.ignore = c.slots;
        headless_start();
        pushtext(c.keys + F10);
        ignorescr();
        headless_start();
        pushtext(F10);
        ignorescr();
        EXPECT_EQ(savedignoreline(), c.nextvisit);
    }
}

} // namespace
