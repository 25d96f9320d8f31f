// The protocol screen: its picture, the two pages of 18 lines, the
// highlight across page changes, and editing the command lines.

#include "screens/listimages.h"
#include "screens/screens.h"

#include "config/readcfg.h"
#include "config/writecfg.h"
#include "screen/screentest.h"
#include "screens/sheettest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sheettest;

namespace {

// The DefineProtocol lines a save would write now, without their line ends.
std::vector<std::string> savedprotocols()
{
    std::vector<std::string> lines;
    std::string text = configtext();
    // Each search restarts one character past the last match, so the same line isn't found twice.
    // The length runs up to the line end. If a last line had none, the huge length from npos would
    // be cut to the end of the text by substr.
    for (std::size_t at = text.find("DefineProtocol"); at != std::string::npos;
         at = text.find("DefineProtocol", at + 1))
        lines.push_back(text.substr(at, text.find("\r\n", at) - at));
    return lines;
}

const std::string PROTOHELP = "[Arrows/PgUp/PgDn]:Move  [Enter]:Edit protocol defintion  [F10]:Quit";
const std::string EDITHELP = "Edit protocol command line and press [Enter]  [F1]:Help";

// Built in layers, where later calls overwrite earlier ones, so the order matters: blanks in 0x0F,
// the shared frame, then the numbered rows. Cells that no call touches keep 0x0F, such as column 0
// of rows 4 to 7, 10 and 11, and column 2 of row 22.
sheet_t expectedimage()
{
    sheet_t s = blanksheet(0x0F);
    frame(s, "Protocol Configuration Screen", 24, 22, 54);
    for (int r = 4; r <= 21; ++r) {
        // Column 2 is the edge between number and command line: a corner on the first and last
        // row, a tee on the sixteen between.
        repeat(s, r, 2, 2, r == 4 ? 0xBF : r == 21 ? 0xD9 : 0xB4);
        attr(s, r, 1, 1, 0x04);
        attr(s, r, 2, 79, 0x0C);
    }
    // Column 0 of the numbered rows has no pattern to it.
    for (int r : {8, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        attr(s, r, 0, 0, 0x04);
    for (int r : {9, 12})
        attr(s, r, 0, 0, 0x0C);
    attr(s, 22, 0, 1, 0x04);
    attr(s, 22, 3, 79, 0x0C);
    return s;
}

// The picture with page `page`'s numbers and command lines; `shown` maps
// an entry to the text its line shows (absent entries show blanks).
sheet_t expecteddrawn(int page, const std::vector<std::pair<int, std::string>> &shown)
{
    sheet_t s = expectedimage();
    for (int r = 0; r < 18; ++r) {
        // Entries count from 0 and the numbers shown from 1: on page 1, row 0 is entry 18 and
        // shows "19".
        int e = page * 18 + r;
        std::string num = std::to_string(e + 1);
        text(s, 4 + r, 0, padded(std::string(2 - num.size(), ' ') + num, 2));
        // Both number columns become 0x04, which wipes out the uneven column 0 of the stored
        // picture.
        attr(s, 4 + r, 0, 1, 0x04);
        std::string line;
        for (const auto &[entry, t] : shown)
            if (entry == e)
                line = t;
        // The padding writes blanks over the whole field, columns 3 to 78. Column 79 is left as
        // the picture has it.
        text(s, 4 + r, 3, padded(line, 76));
        attr(s, 4 + r, 3, 78, 0x0E);
    }
    return s;
}

// The list as it waits for a key: page `page` with the highlight on
// screen row `bar` and the screen's help text.
sheet_t expectedlist(int page, const std::vector<std::pair<int, std::string>> &shown, int bar)
{
    sheet_t s = expecteddrawn(page, shown);
    // The bar must come after expecteddrawn, which would otherwise put its 0x04 back over the
    // number.
    attr(s, bar, 0, 1, AT_BAR);
    text(s, 24, 1, PROTOHELP);
    return s;
}

// The screen row whose number carries the highlight.
int highlighted() { return barrow(0, 1); }

using ProtoScreen = ScreenFixture;

TEST_F(ProtoScreen, ImageIsTheStoredPicture)
{
    EXPECT_EQ(differences(protoimage.data(), expectedimage()), "");
    // The picture is 2000 cells of two bytes, so index 4000 is the byte just past it, and it has
    // to be zero.
    EXPECT_EQ(protoimage[4000], 0);
}

TEST_F(ProtoScreen, EachPageShowsItsEighteenEntries)
{
    // 76 characters fill the field exactly and must show whole, without the mark. The other text
    // has 83, so 75 of them and the mark are shown.
    std::string exact(76, 'e');
    std::string longer = std::string(75, 'L') + "ONG TAIL";
    data.protocol[0].protocol = "DSZ port [PORT] sz [FILE]";
    // An entry that is present but empty must draw as blanks, just like an absent one; the
    // expected page leaves it out.
    data.protocol[5].protocol = "";
    data.protocol[17].protocol = exact;
    data.protocol[18].protocol = "HYPERP port:[PORT]";
    data.protocol[35].protocol = longer;
    // The count stays at 1 although entries up to 35 are set, so the drawing has to go by the
    // entries and not by the count.
    data.protocols = 1;

    fillpattern();
    drawprotoscreen(0);
    EXPECT_EQ(screendifferences(expecteddrawn(0, {{0, "DSZ port [PORT] sz [FILE]"}, {17, exact}})), "");

    fillpattern();
    drawprotoscreen(1);
    // A line longer than the field (only from a hand-edited file) is cut
    // and marked, so it never runs into column 79 or the next line.
    EXPECT_EQ(screendifferences(
                  expecteddrawn(1, {{18, "HYPERP port:[PORT]"}, {35, std::string(75, 'L') + "\xAF"}})),
              "");
    EXPECT_EQ(celltext(4, 0, 2), "19");
    EXPECT_EQ(celltext(21, 0, 2), "36");
    // The cut is for display only; the stored text keeps its full length.
    EXPECT_EQ(data.protocol[35].protocol, longer);
}

TEST_F(ProtoScreen, EntryShowsHelpAndHighlightsNumberOne)
{
    // With no keys pushed, the run ends at the first wait for a key, which is the list as it
    // opens.
    EXPECT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(screendifferences(expectedlist(0, {}, 4)), "");
}

TEST_F(ProtoScreen, KeysWithoutAMeaningChangeNothing)
{
    data.protocol[1].protocol = "DSZ port [PORT]";
    ASSERT_TRUE(runtokeysout(protocolscr));
    std::vector<uint8_t> before = screenshot();
    headless_start();
    // Escape is among these keys. If it left the screen, protocolscr would return normally and
    // runtokeysout would give false.
    pushtext("\x1b" + INS + DEL + F5 + "x ");
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(screenshot(), before);
    for (int e = 0; e < MAX_PROTOS; ++e)
        EXPECT_EQ(data.protocol[e].protocol.has_value(), e == 1) << "entry " << e;
}

TEST_F(ProtoScreen, NumberFiveThenPageDownEditsEntryTwentyTwo)
{
    // Four Downs take the bar from row 4 to row 8. Page Down keeps the row, so the entry is 18 + 4
    // = 22, numbered 23.
    pushtext(DOWN + DOWN + DOWN + DOWN + PGDN);
    ASSERT_TRUE(runtokeysout(protocolscr));
    ASSERT_EQ(highlighted(), 8);
    EXPECT_EQ(celltext(8, 0, 2), "23");

    headless_start();
    pushtext(DOWN + DOWN + DOWN + DOWN + PGDN + ENTER + "CLINK /p" + CTRLP + ENTER);
    ASSERT_TRUE(runtokeysout(protocolscr));
    for (int e = 0; e < MAX_PROTOS; ++e)
        EXPECT_EQ(data.protocol[e].protocol.has_value(), e == 22) << "entry " << e;
    EXPECT_EQ(data.protocol[22].protocol, "CLINK /p[PORT]");
    EXPECT_EQ(celltext(8, 3, 76), padded("CLINK /p[PORT]", 76));
    EXPECT_EQ(highlighted(), 8);
    EXPECT_EQ(helptext(), padded(PROTOHELP, 79));
}

TEST_F(ProtoScreen, EditingACommandLine)
{
    std::string full(76, 'f');
    struct {
        const char *name;
        text_t before;
        std::string keys; // typed into the field
        text_t after;
    } cases[] = {
        {"typed with the port token", std::nullopt, "DSZ port " + CTRLP + ENTER, "DSZ port [PORT]"},
        {"the file token", "DSZ port [PORT] sz ", CTRLF + ENTER, "DSZ port [PORT] sz [FILE]"},
        {"Ctrl-E is no token here", "sz ", CTRLE + ENTER, "sz "},
        {"letters stay as typed", std::nullopt, "hyperp Port:" + CTRLP + ENTER, "hyperp Port:[PORT]"},
        {"Enter at once keeps the line", "PCKERMIT -l com[PORT]", ENTER, "PCKERMIT -l com[PORT]"},
        {"emptied", "abc", BS + BS + BS + ENTER, ""},
        {"a full field takes nothing more", full, "x" + CTRLP + ENTER, full},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        cleardata();
        // Entry 2 is two Downs from the top and stands on row 6, which the checks below read.
        data.protocol[2].protocol = c.before;
        pushtext(DOWN + DOWN + ENTER + c.keys);
        ASSERT_TRUE(runtokeysout(protocolscr));
        // This compares optionals, so the emptied case must leave a present empty string, not an
        // absent entry.
        EXPECT_EQ(data.protocol[2].protocol, c.after);
        EXPECT_EQ(celltext(6, 3, 76), padded(c.after.value_or(""), 76));
        for (int col = 3; col <= 78; ++col)
            ASSERT_EQ(cellattr(6, col), AT_VALUE) << "column " << col;
        EXPECT_EQ(cellattr(6, 79), 0x0C);
        EXPECT_EQ(highlighted(), 6);
        EXPECT_EQ(getcursor().shape, CURSOR_NONE);
    }
}

TEST_F(ProtoScreen, FieldIsColumnsThreeToSeventyEight)
{
    // Entry 19 is the second line of the second page, hence row 5.
    data.protocol[19].protocol = "DSZ";
    pushtext(PGDN + DOWN + ENTER);
    ASSERT_TRUE(runtokeysout(protocolscr)); // stopped inside the field editor
    EXPECT_EQ(helptext(), padded(EDITHELP, 79));
    EXPECT_EQ(cellattr(5, 2), 0x0C);
    for (int col = 3; col <= 78; ++col)
        ASSERT_EQ(cellattr(5, col), AT_BAR) << "column " << col;
    EXPECT_EQ(cellattr(5, 79), 0x0C);
    cursor_t cur = getcursor();
    EXPECT_EQ(cur.shape, CURSOR_NORMAL);
    // The cursor counts from 1 and the cell helpers from 0, so row 5 is y 6.
    EXPECT_EQ(cur.y, 6);
    EXPECT_EQ(cur.x, 7); // after "DSZ", column 6
}

TEST_F(ProtoScreen, F1InsideTheFieldOpensTheProtocolHelp)
{
    // The keys stop at F1, so the run ends with the help window still open and its cells can be
    // read.
    pushtext(ENTER + "DSZ" + F1);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(cellchar(5, 13), 0xDA);
    EXPECT_EQ(celltext(5, 16, 24), "Protocol Definition Help");
    EXPECT_EQ(getcursor().shape, CURSOR_NONE);

    // Keys other than Enter leave the window up; after it the edit goes on.
    headless_start();
    pushtext(ENTER + "DSZ" + F1 + "x" + ENTER + " port" + ENTER);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(data.protocol[0].protocol, "DSZ port");
    EXPECT_EQ(screendifferences(expectedlist(0, {{0, "DSZ port"}}, 4)), "");
}

TEST_F(ProtoScreen, AnEditedLineShowsAgainAfterTwoPageChanges)
{
    // Up on the first line wraps to the last one of the page, row 21 and entry 17. With two pages,
    // the second Page Down comes back to the first.
    pushtext(UP + ENTER + "DSZ port [PORT]" + ENTER + PGDN + PGDN);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(data.protocol[17].protocol, "DSZ port [PORT]");
    EXPECT_EQ(screendifferences(expectedlist(0, {{17, "DSZ port [PORT]"}}, 21)), "");
}

TEST_F(ProtoScreen, EditingALongLineLeavesOtherLinesAlone)
{
    data.protocol[0].protocol = std::string(150, 'p');
    data.protocol[1].protocol = "DSZ port [PORT]";
    ASSERT_TRUE(runtokeysout(protocolscr));
    std::vector<uint8_t> before = screenshot();

    headless_start();
    std::string keys = ENTER;
    // The 100 backspaces act on the stored 150 characters, not on the 76 shown, so 50 remain
    // before the "!".
    for (int i = 0; i < 100; ++i)
        keys += BS;
    pushtext(keys + "!" + ENTER);
    ASSERT_TRUE(runtokeysout(protocolscr));
    EXPECT_EQ(data.protocol[0].protocol, std::string(50, 'p') + "!");
    EXPECT_EQ(strays(before, 4, 3, 78), "");
    EXPECT_EQ(celltext(4, 3, 76), padded(std::string(50, 'p') + "!", 76));
}

TEST_F(ProtoScreen, F10ReturnsWithTheScreenStillShown)
{
    // F10 has to end the loop itself here: protocolscr is called directly, so running out of keys
    // would throw out of the test.
    pushtext(PGDN + ENTER + "X" + ENTER + F10);
    protocolscr();
    EXPECT_EQ(keysleft(), 0u);
    EXPECT_EQ(data.protocol[18].protocol, "X");
    // Four cells from column 0: the number, the corner in column 2 and the first character of the
    // field.
    EXPECT_EQ(celltext(4, 0, 4), "19\xBFX");
    EXPECT_EQ(helptext(), padded(PROTOHELP, 79));
}

TEST_F(ProtoScreen, EveryLineTypedIsSavedAndAnEmptiedOneIsNot)
{
    struct {
        const char *name;
        std::vector<std::pair<int, std::string>> before; // entry, text
        std::string keys;                                // on the list; F10 follows
        std::vector<std::string> saved;
    } cases[] = {
        {"typed on the second page after the count",
         {{0, "DSZ port [PORT]"}},
         DOWN + DOWN + DOWN + DOWN + PGDN + ENTER + "CLINK /p" + CTRLP + ENTER,
         {"DefineProtocol = DSZ port [PORT]", "DefineProtocol = CLINK /p[PORT]"}},
        {"typed on the last line",
         {},
         PGUP + UP + ENTER + "HYPERP port:" + CTRLP + ENTER,
         {"DefineProtocol = HYPERP port:[PORT]"}},
        {"emptied inside the count",
         {{0, "abc"}, {1, "DSZ port [PORT]"}},
         ENTER + BS + BS + BS + ENTER,
         {"DefineProtocol = DSZ port [PORT]"}},
        {"Enter at once on an absent line",
         {{1, "DSZ port [PORT]"}},
         ENTER + ENTER,
         {"DefineProtocol = DSZ port [PORT]"}},
        {"saved in line order, not in typing order",
         {},
         PGDN + ENTER + "second" + ENTER + PGUP + DOWN + ENTER + "first" + ENTER,
         {"DefineProtocol = first", "DefineProtocol = second"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        cleardata();
        for (const auto &[e, t] : c.before)
            data.protocol[e].protocol = t;
        // This is how many entries are set, not the highest one. With only entry 1 set the count
        // is 1, so that entry lies outside it and must still be saved.
        data.protocols = static_cast<int16_t>(c.before.size());
        pushtext(c.keys + F10);
        protocolscr();
        EXPECT_EQ(savedprotocols(), c.saved);

        // Read back, the saved lines fill the first entries in order.
        std::string text = configtext();
        // Clearing first makes sure that what is found afterwards came from the saved text. Gaps
        // close on the way: the line typed at entry 22 comes back as entry 1.
        cleardata();
        EXPECT_EQ(readconfigtext(text), RD_OK);
        ASSERT_EQ(data.protocols, static_cast<int16_t>(c.saved.size()));
        for (std::size_t i = 0; i < c.saved.size(); ++i)
            EXPECT_EQ("DefineProtocol = " + data.protocol[i].protocol.value_or("(absent)"), c.saved[i]);
    }
}

} // namespace
