/*
 * Checks the drawing and key routines one by one against video memory and a scripted keyboard,
 * with no real screen. The drawing tests fill the screen with a pattern, keep a copy of it, draw,
 * and then compare both the cells that should change and, through strays, those that should not.
 * The key tests push a script, read it back and count the keys that are left or were read. When a
 * script runs out, the next read throws keysout_t. State is global, so a test or case that needs a
 * clean start makes one itself.
 */
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screentest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// `before` is taken after the fill, so it is the pattern itself. A test may call fillpattern again
// between cases and go on comparing with it.
struct Primitives : testing::Test {
    void SetUp() override
    {
        headless_start();
        fillpattern();
        before = screenshot();
    }
    std::vector<uint8_t> before;
};

TEST(Videoseg, MonochromeModeOnlyGivesB000)
{
    struct {
        int16_t mode;
        uint16_t seg;
    } cases[] = {{7, 0xB000}, {3, 0xB800}, {2, 0xB800}, {0, 0xB800}, {0x13, 0xB800}, {6, 0xB800}};
    for (const auto &c : cases) {
        headless_start(c.mode);
        EXPECT_EQ(getvidseg(), c.seg) << "mode " << c.mode;
    }
}

TEST_F(Primitives, ShowimageReplacesEveryCellAndLeavesTheCursor)
{
    gotoxy(7, 9);
    setcursortype(CURSOR_NONE);
    // The image is a compile-time constant. The bars name their first and last column, 0 to 79,
    // but the line of 0xC4 names a start and a length, 0 and 80.
    constexpr image_t img = makeimage({{0, 0, 79, AT_TITLE}, {24, 0, 79, AT_TITLE}}, {{0, 3, "Title"}},
                                      {{2, 0, 80, 0xC4}});
    showimage(img);
    EXPECT_EQ(0, std::memcmp(vidmem, img.data(), VIDSIZE));
    EXPECT_EQ(celltext(0, 3, 5), "Title");
    EXPECT_EQ(cellattr(0, 79), AT_TITLE);
    EXPECT_EQ(cellchar(2, 79), 0xC4);
    // A cell that none of the lists mentions still comes from the image, as AT_BLANK; the old
    // pattern does not show through.
    EXPECT_EQ(cellattr(12, 40), AT_BLANK);
    EXPECT_EQ(getcursor().x, 7);
    EXPECT_EQ(getcursor().y, 9);
    EXPECT_EQ(getcursor().shape, CURSOR_NONE);
}

TEST_F(Primitives, DrawbarChangesOnlyAttributesOfItsRun)
{
    // The third argument is a number of cells, not the last column: 27 cells from column 0 end at
    // column 26.
    drawbar(4, 0, 27, 0x70);
    for (int c = 0; c < 80; ++c) {
        EXPECT_EQ(cellchar(4, c), before[(4 * 80 + c) * 2]) << c;
        EXPECT_EQ(cellattr(4, c), c < 27 ? 0x70 : before[(4 * 80 + c) * 2 + 1]) << c;
    }
    // A second bar over the first replaces the attribute and does not mix with it, which is how a
    // highlight is taken off again.
    drawbar(4, 0, 27, 0x04);
    for (int c = 0; c < 27; ++c)
        EXPECT_EQ(cellattr(4, c), 0x04);
    EXPECT_EQ(strays(before, 4, 0, 26), "");
    for (int c = 0; c < 27; ++c)
        EXPECT_EQ(cellchar(4, c), before[(4 * 80 + c) * 2]);
}

TEST_F(Primitives, DrawbarEdges)
{
    drawbar(3, 10, 0, 0x70);
    drawbar(3, 10, -5, 0x70);
    // Row -1 puts the exempt run before the first cell, so strays compares the whole screen.
    EXPECT_EQ(strays(before, -1, 0, 0), "") << "an empty run changes nothing";

    drawbar(3, 10, 1, 0x1F0); // only the low byte counts
    EXPECT_EQ(cellattr(3, 10), 0xF0);

    // Cells 396 to 401 in one count: four at the end of row 4, then columns 0 and 1 of row 5.
    drawbar(4, 76, 6, 0x30); // runs on into the next row
    EXPECT_EQ(cellattr(4, 79), 0x30);
    EXPECT_EQ(cellattr(5, 0), 0x30);
    EXPECT_EQ(cellattr(5, 1), 0x30);
    EXPECT_EQ(cellattr(5, 2), before[(5 * 80 + 2) * 2 + 1]);

    drawbar(24, 78, 10, 0x30); // stops at the end of the screen
    EXPECT_EQ(cellattr(24, 79), 0x30);
}

TEST_F(Primitives, PrintfShorterNumberLeavesTheOldDigits)
{
    // Nothing is padded unless the format says so: "5" over "100" leaves "500". A number that can
    // shrink needs a width in its format.
    printf_at(10, 20, "%d", 100);
    printf_at(10, 20, "%d", 5);
    EXPECT_EQ(celltext(10, 20, 3), "500");
    EXPECT_EQ(cellattr(10, 20), AT_VALUE);
    EXPECT_EQ(cellattr(10, 21), AT_VALUE);
    EXPECT_EQ(strays(before, 10, 20, 22), "");
}

TEST_F(Primitives, PrintfAbsentTextShowsBlanksOfTheWidth)
{
    struct {
        const char *format;
        int width;
    } cases[] = {{"%-32s", 32}, {"%-3s", 3}, {"%s", 0}};
    // An absent text_t and a null pointer must look the same. Plain printf leaves a null pointer
    // for %s undefined, and some libraries print "(null)".
    for (const auto &c : cases) {
        fillpattern();
        text_t none;
        printf_at(5, 28, c.format, none);
        EXPECT_EQ(celltext(5, 28, c.width), std::string(c.width, ' ')) << c.format;
        for (int i = 0; i < c.width; ++i)
            EXPECT_EQ(cellattr(5, 28 + i), AT_VALUE) << c.format;
        // With width 0 the run ends at column 27, before its start at 28, so no cell is exempt and
        // nothing at all may have changed.
        EXPECT_EQ(strays(before, 5, 28, 28 + c.width - 1), "") << c.format;

        fillpattern();
        const char *nullp = nullptr;
        printf_at(5, 28, c.format, nullp);
        EXPECT_EQ(celltext(5, 28, c.width), std::string(c.width, ' ')) << c.format;
        EXPECT_EQ(strays(before, 5, 28, 28 + c.width - 1), "") << c.format;
    }
}

TEST_F(Primitives, PrintfAbsentTextWithTheWidthAsAnArgument)
{
    text_t none;
    // A width given as * takes an argument of its own. If it were not counted, the wrong argument
    // would be taken for the text; in the next call the 42 after the null pointer shows that the
    // count is still right.
    printf_at(5, 28, "%-*s|", 7, none);
    EXPECT_EQ(celltext(5, 28, 8), "       |");
    printf_at(6, 28, "%*s%d", 4, static_cast<const char *>(nullptr), 42);
    EXPECT_EQ(celltext(6, 28, 6), "    42");
}

TEST_F(Primitives, PrintfPresentTextContainingNullIsShownAsItIs)
{
    // The blanks must come from the argument being absent, not from a search for "(null)" in the
    // finished text, or a real text holding those characters would lose them.
    for (std::string s : {"(null)", "My (null) BBS", ""}) {
        fillpattern();
        printf_at(6, 4, "%-20s", text_t(s));
        std::string want = s + std::string(20 - s.size(), ' ');
        EXPECT_EQ(celltext(6, 4, 20), want);
        EXPECT_EQ(strays(before, 6, 4, 23), "");
    }
}

TEST_F(Primitives, PrintfKeepsWithinItsBufferAndTheScreen)
{
    std::string big(300, 'x');
    printf_at(0, 0, "%s", text_t(big));
    // 159 characters fill cells 0 to 158, which is row 0 and row 1 up to column 78.
    EXPECT_EQ(celltext(0, 0, 80) + celltext(1, 0, 79), std::string(159, 'x'));
    EXPECT_EQ(cellchar(1, 79), before[(1 * 80 + 79) * 2]) << "159 characters at most";

    printf_at(24, 70, "%s", text_t(std::string(40, 'y'))); // the end of video memory stops it
    EXPECT_EQ(celltext(24, 70, 10), std::string(10, 'y'));
}

TEST_F(Primitives, HelpbarLeavesNoTraceOfALongerText)
{
    helpbar("A much longer help text that fills a good part of the row");
    helpbar("Short");
    // One blank, the 5 letters and 74 blanks make up the 80 columns. The rest of the row is
    // cleared, which printf_at would not do.
    EXPECT_EQ(rowtext(24), " Short" + std::string(74, ' '));
    EXPECT_EQ(strays(before, 24, 0, 79), "");
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(cellattr(24, c), before[(24 * 80 + c) * 2 + 1]) << "attributes stay";

    helpbar(std::string(100, 'z').c_str());
    EXPECT_EQ(rowtext(24), " " + std::string(79, 'z'));
    helpbar("");
    EXPECT_EQ(rowtext(24), std::string(80, ' '));
}

TEST_F(Primitives, SnagwinAndPutwinRestoreTheRectangleExactly)
{
    constexpr int cells = 11 * 54;
    // One element more than the 11 rows of 54 columns need, with a known value, to catch a copy
    // that runs too far.
    std::vector<uint16_t> buffer(cells + 1, 0xBEEF);
    snagwin(5, 13, 15, 66, buffer.data());
    EXPECT_EQ(buffer[cells], 0xBEEF) << "594 elements, no more";
    // Each element is one cell, with the character in the low byte and the attribute in the high
    // byte.
    EXPECT_EQ(buffer[0], before[(5 * 80 + 13) * 2] | before[(5 * 80 + 13) * 2 + 1] << 8);
    EXPECT_EQ(buffer[cells - 1], before[(15 * 80 + 66) * 2] | before[(15 * 80 + 66) * 2 + 1] << 8);
    EXPECT_EQ(buffer[54], before[(6 * 80 + 13) * 2] | before[(6 * 80 + 13) * 2 + 1] << 8) << "row-major";

    // Everything is wiped first, so a cell that matches `before` afterwards can only have come
    // from putwin.
    std::memset(vidmem, 0x55, VIDSIZE);
    putwin(5, 13, 15, 66, buffer.data());
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            bool inside = r >= 5 && r <= 15 && c >= 13 && c <= 66;
            int i = (r * 80 + c) * 2;
            EXPECT_EQ(vidmem[i], inside ? before[i] : 0x55) << r << "," << c;
            EXPECT_EQ(vidmem[i + 1], inside ? before[i + 1] : 0x55) << r << "," << c;
        }
}

TEST_F(Primitives, WindowEdges)
{
    uint16_t one = 0xBEEF;
    snagwin(6, 10, 5, 20, &one); // empty rectangles copy nothing
    snagwin(5, 20, 6, 10, &one);
    EXPECT_EQ(one, 0xBEEF);
    putwin(6, 10, 5, 20, &one);
    EXPECT_EQ(strays(before, -1, 0, 0), "");

    // A rectangle that runs off the bottom keeps to video memory.
    std::vector<uint16_t> buffer(3 * 4, 0x2A2A);
    // Rows 24 to 26 are asked for but only row 24 exists: elements 0 to 3 are filled, and from
    // element 4 on the buffer keeps its value.
    snagwin(24, 0, 26, 3, buffer.data());
    EXPECT_EQ(buffer[0], before[24 * 160] | before[24 * 160 + 1] << 8);
    EXPECT_EQ(buffer[4], 0x2A2A);
    putwin(24, 0, 26, 3, buffer.data());
    EXPECT_EQ(strays(before, -1, 0, 0), "");
}

TEST_F(Primitives, NullWindowBufferEndsTheProgramWithItsMessage)
{
    struct {
        bool snag;
        const char *message;
    } cases[] = {{true, "Error in SnagWindow module.\n"}, {false, "Error in PutWindow module.\n"}};
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        // -1 tells a call that came back from one that ended the program with status 0.
        int status = -1;
        try {
            if (c.snag)
                snagwin(5, 13, 15, 66, nullptr);
            else
                putwin(5, 13, 15, 66, nullptr);
        } catch (const progexit_t &e) {
            status = e.status;
        }
        // The capture has to be ended in each round, before the next one starts its own.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(strays(before, -1, 0, 0), "") << "nothing drawn first";
    }
}

TEST(Fitfield, LongTextIsCutWithAMark)
{
    struct {
        text_t in;
        int16_t len;
        text_t out;
    } cases[] = {
        {std::nullopt, 5, std::nullopt},
        {"", 5, ""},
        {"abcde", 5, "abcde"},
        {"abcdef", 5, "abcd\xAF"},
        {std::string(159, 'q'), 60, std::string(59, 'q') + "\xAF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fitfield(c.in, c.len), c.out) << c.in.value_or("(absent)");
}

// One inkey call per expected code; the script must then be used up.
struct inkeycase_t {
    const char *name;
    std::string script;
    std::vector<int> codes;
};

TEST(Inkey, FoldsTheKeysTheScreensUse)
{
    // A discarded key gives no code, so one inkey call may use up several keys: F5 and Enter take
    // one call and give 13. The zero byte is added as a string of length 1, since a literal would
    // end there. Typed bytes 0x80 to 0x89 come back with KEY_CHAR set, while 0x8a and 0xff come
    // back plain.
    const inkeycase_t cases[] = {
        {"F5 is discarded", F5 + ENTER, {13}},
        {"every other key is discarded", F5 + F2 + F9 + F11 + F12 + std::string(1, '\0') + "x", {'x'}},
        {"Home and End", HOME + END, {KEY_HOME, KEY_END}},
        {"a key with Ctrl, Alt or Shift is discarded", CTRLUP + "\x1b[1;3B\x1b[15;2~y", {'y'}},
        {"the ten special keys", F10 + UP + LEFT + RIGHT + DOWN + INS + DEL + F1 + PGUP + PGDN,
         {KEY_F10, KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_INS, KEY_DEL, KEY_F1, KEY_PGUP, KEY_PGDN}},
        {"ordinary keys as they are", "\b\r\x1b\x05\x06\x10\x03 a\x8a\xff",
         {8, 13, 27, 5, 6, 16, 3, ' ', 'a', 0x8a, 0xff}},
        {"typed 128..137 are characters, not special keys", "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89",
         {KEY_CHAR | 0x80, KEY_CHAR | 0x81, KEY_CHAR | 0x82, KEY_CHAR | 0x83, KEY_CHAR | 0x84, KEY_CHAR | 0x85,
          KEY_CHAR | 0x86, KEY_CHAR | 0x87, KEY_CHAR | 0x88, KEY_CHAR | 0x89}},
    };
    for (const auto &c : cases) {
        headless_start();
        pushtext(c.script);
        for (int want : c.codes)
            EXPECT_EQ(inkey(), want) << c.name;
        EXPECT_EQ(keysleft(), 0u) << c.name;
    }
}

TEST(Inkey, NeverReturnsZero)
{
    headless_start();
    pushraw({0, KEY_NUL});
    pushtext(F5);
    EXPECT_THROW(inkey(), keysout_t) << "waits on rather than report a key it does not know";
    // All three keys were read and dropped before the wait for a fourth threw.
    EXPECT_EQ(keysread(), 3u);
}

TEST(Editfield, StoresAFreshCopyOfTheEdit)
{
    struct {
        text_t old;
        std::string keys;
        text_t stored;
    } cases[] = {
        {std::nullopt, ENTER, ""},
        {std::nullopt, "new" + ENTER, "new"},
        {"old", BS + BS + BS + ENTER, ""},
        {"old", "er" + ENTER, "older"},
    };
    for (const auto &c : cases) {
        headless_start();
        text_t field = c.old;
        printf_at(3, 5, "%-20s", field);
        pushtext(c.keys);
        editfield(field, 3, 5, 20, GL_TEXT);
        EXPECT_EQ(field, c.stored) << c.keys;
    }
}

} // namespace
