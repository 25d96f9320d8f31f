// The colour configuration screen: its picture, the order of its lines,
// the live samples and the colour cycle.

#include "config/table.h"
#include "screens/listimages.h"
#include "screens/screens.h"

#include "screen/screentest.h"
#include "screens/sheettest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sheettest;

namespace {

// The ten lines as the sysop sees them, top to bottom.
struct colorrow_t {
    int row;
    int labelcol; // labels end at column 17
    std::string label;
    uint8_t box;
    std::string sample; // from column 32
    int samplelast;     // last column of the sample's grey cells
    int slot;
};

const std::vector<colorrow_t> colorrows = {
    {4, 6, "Banner Color", 0xBF, "KOLP  Version 1.00\xE1", 59, 6},
    {5, 8, "Line Color", 0xB4, std::string(28, '\xC4'), 59, 9},
    {6, 6, "Option Color", 0xB4, "ZIP", 34, 8},
    {7, 5, "Comment Color", 0xB4, "PKZip/PKUnzip v1.10 ...", 54, 7},
    {8, 6, "Prompt Color", 0xB4, "Option >", 39, 4},
    {9, 7, "Input Color", 0xB4, "Y", 32, 5},
    {10, 4, "Filename Color", 0xB4, "Filename.Zip", 43, 1},
    {11, 7, "Arrow Color", 0xB4, ">\xCD\xCD\xCD>", 36, 0},
    {12, 0, "File message Color", 0xB4, "<Skipped>", 40, 2},
    {13, 5, "Command Color", 0xD9, "Unarchiving...", 45, 3},
};

const std::string COLORHELP = "[Arrows]:Move  [Enter]:Change color  [F10]:Quit";

sheet_t expectedimage()
{
    sheet_t s = blanksheet(0x0F);
    frame(s, "Color Configuration Screen", 25, 24, 52);
    for (const auto &l : colorrows) {
        text(s, l.row, l.labelcol, l.label);
        attr(s, l.row, l.labelcol, 17, 0x04);
        repeat(s, l.row, 18, 18, l.box);
        attr(s, l.row, 18, 18, 0x0C);
        text(s, l.row, 32, l.sample);
        attr(s, l.row, 32, l.samplelast, 0x07);
    }
    attr(s, 10, 0, 3, 0x07);
    return s;
}

// The image with every line's name and sample colour painted from `data`.
sheet_t expecteddrawn()
{
    sheet_t s = expectedimage();
    for (const auto &l : colorrows) {
        int c = data.color[l.slot];
        text(s, l.row, 19, padded(std::string(colors[c]), 10));
        attr(s, l.row, 19, 28, 0x0E);
        attr(s, l.row, 30, 61, static_cast<uint8_t>(attribs[c]));
    }
    return s;
}

// The screen row whose label run carries the highlight.
int highlighted() { return barrow(0, 17); }

using ColorScreen = ScreenFixture;

TEST_F(ColorScreen, ImageIsTheStoredPicture)
{
    EXPECT_EQ(differences(colorimage.data(), expectedimage()), "");
    EXPECT_EQ(colorimage[4000], 0);
}

TEST_F(ColorScreen, DrawingPaintsEachLineFromItsOwnSlot)
{
    // Distinct colours show which slot each line reads.
    for (int i = 0; i < MAX_COLORSLOTS; ++i)
        data.color[i] = static_cast<int16_t>(i + 4);
    fillpattern();
    drawcolorscreen();
    EXPECT_EQ(screendifferences(expecteddrawn()), "");

    cleardata();
    drawcolorscreen();
    EXPECT_EQ(screendifferences(expecteddrawn()), "");
    EXPECT_EQ(celltext(4, 19, 10), "LtBlue    ");
    EXPECT_EQ(cellattr(4, 30), 9);
}

TEST_F(ColorScreen, EntryShowsHelpAndHighlightsTheFirstLine)
{
    EXPECT_TRUE(runtokeysout(colorscr));
    EXPECT_EQ(helptext(), padded(COLORHELP, 79));
    EXPECT_EQ(highlighted(), 4);
    // Apart from the highlight the screen is exactly the drawing.
    sheet_t want = expecteddrawn();
    attr(want, 4, 0, 17, AT_BAR);
    text(want, 24, 1, COLORHELP);
    EXPECT_EQ(screendifferences(want), "");
}

TEST_F(ColorScreen, KeysWithoutAMeaningChangeNothing)
{
    ASSERT_TRUE(runtokeysout(colorscr));
    std::vector<uint8_t> before = screenshot();
    headless_start();
    pushtext("\x1b" + PGUP + PGDN + INS + DEL + F5 + "x ");
    ASSERT_TRUE(runtokeysout(colorscr));
    EXPECT_EQ(screenshot(), before);
    for (int i = 0; i < MAX_COLORSLOTS; ++i)
        EXPECT_EQ(data.color[i], defcolors[i]) << "slot " << i;
}

TEST_F(ColorScreen, EnterStepsTheSlotOfTheHighlightedLine)
{
    for (std::size_t n = 0; n < colorrows.size(); ++n) {
        const colorrow_t &l = colorrows[n];
        SCOPED_TRACE(l.label);
        headless_start();
        cleardata();
        for (std::size_t i = 0; i < n; ++i)
            pushtext(DOWN);
        pushtext(ENTER);
        ASSERT_TRUE(runtokeysout(colorscr));
        for (int s = 0; s < MAX_COLORSLOTS; ++s) {
            int want = s == l.slot ? (defcolors[s] + 1) % 15 : defcolors[s];
            EXPECT_EQ(data.color[s], want) << "slot " << s;
        }
        // Only this line is repainted; every line shows its slot.
        sheet_t want = expecteddrawn();
        attr(want, l.row, 0, 17, AT_BAR);
        for (const auto &o : colorrows)
            if (o.row < l.row)
                attr(want, o.row, 0, 17, AT_LABEL); // passed over on the way down
        text(want, 24, 1, COLORHELP);
        EXPECT_EQ(screendifferences(want), "");
    }
}

TEST_F(ColorScreen, FifteenPressesGoRoundAllColours)
{
    // Arrow Color is line 7 and starts at White.
    const std::vector<std::string> cycle = {"Red",   "Green",  "Brown",  "Blue",      "Magenta",
                                            "Cyan",  "LtGrey", "Grey",   "LtRed",     "LtGreen",
                                            "Yellow", "LtBlue", "LtMagenta", "LtCyan", "White"};
    for (int k = 1; k <= 15; ++k) {
        SCOPED_TRACE("presses: " + std::to_string(k));
        headless_start();
        cleardata();
        pushtext(UP + UP + UP);
        for (int i = 0; i < k; ++i)
            pushtext(ENTER);
        ASSERT_TRUE(runtokeysout(colorscr));
        int want = (14 + k) % 15;
        EXPECT_EQ(data.color[0], want);
        EXPECT_EQ(celltext(11, 19, 10), padded(cycle[k - 1], 10));
        for (int c = 30; c <= 61; ++c)
            ASSERT_EQ(cellattr(11, c), attribs[want]) << "column " << c;
        EXPECT_EQ(cellattr(11, 29), 0x0F);
        EXPECT_EQ(cellattr(11, 62), 0x0F);
    }
}

TEST_F(ColorScreen, F10ReturnsWithTheScreenStillShown)
{
    pushtext(DOWN + ENTER + F10);
    colorscr();
    EXPECT_EQ(keysleft(), 0u);
    EXPECT_EQ(data.color[9], 4); // Line Color: Blue, then Magenta
    EXPECT_EQ(celltext(5, 19, 10), "Magenta   ");
    EXPECT_EQ(helptext(), padded(COLORHELP, 79));
}

} // namespace
