// The message window: where it stands, what it shows, that only Enter
// closes it, and that everything under it comes back.
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screen/screentest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts on a busy screen. A window is looked at in one of two ways: showup lets the
// keys run out so that it stays on the screen, or a test pushes Enter so that msgwin returns and
// the screen can be compared with an earlier screenshot.
class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // headless_start comes before fillpattern, so nothing it does to the screen can spoil the
        // pattern.
        headless_start();
        vidseg = getvidseg();
        fillpattern();
    }

    // Shows the window and stops while it waits for a key.
    void showup(std::string_view title, const std::vector<std::string> &paras)
    {
        // With no key pushed, the wait for one throws keysout_t, which leaves msgwin before it can
        // put the old screen back. FAIL ends only this helper, not the test that called it.
        try {
            msgwin(title, paras);
            FAIL() << "the window closed without Enter";
        } catch (const keysout_t &) {
        }
    }

    // The box: the rectangle of cells in the window's attribute, above the
    // help bar (which says the window's keys meanwhile).
    struct box_t {
        // Start values beyond the ends of the screen, so that the first matching cell sets all
        // four through min and max.
        int top = 99, left = 99, bottom = -1, right = -1;
    };
    box_t findbox()
    {
        box_t b;
        // The attribute alone would not do, since the fill pattern runs through 180 different
        // ones. A cell that still has its pattern character is taken as not drawn.
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 80; ++c)
                if (cellattr(r, c) == AT_MSGWIN && cellchar(r, c) != '!' + (r * 80 + c) % 90) {
                    b.top = std::min(b.top, r);
                    b.left = std::min(b.left, c);
                    b.bottom = std::max(b.bottom, r);
                    b.right = std::max(b.right, c);
                }
        return b;
    }
};

TEST_F(MessageWindow, ShowsTitleTextAndPromptInAFramedCentredBox)
{
    showup("KOLP.CFG", {"Line 5: unknown keyword.", "", "Settings after that line were not read."});
    box_t b = findbox();
    // 39 text columns + 4, 4 lines + 4: centred.
    EXPECT_EQ(b.right - b.left + 1, 43);
    // Two frame rows, a blank row inside each, and three text rows, the empty paragraph being one,
    // make 7. That gives top 9 and left 18.
    EXPECT_EQ(b.bottom - b.top + 1, 7);
    EXPECT_EQ(b.top, (25 - 7) / 2);
    EXPECT_EQ(b.left, (80 - 43) / 2);
    for (int r = b.top; r <= b.bottom; ++r)
        for (int c = b.left; c <= b.right; ++c)
            ASSERT_EQ(cellattr(static_cast<int16_t>(r), static_cast<int16_t>(c)), AT_MSGWIN) << r << "," << c;
    auto top = static_cast<int16_t>(b.top), left = static_cast<int16_t>(b.left);
    EXPECT_EQ(celltext(top, left, 14), "\xDA\xC4\xB4KOLP.CFG\xC3\xC4\xC4");
    EXPECT_EQ(cellchar(top, static_cast<int16_t>(b.right)), 0xBF);
    EXPECT_EQ(celltext(static_cast<int16_t>(top + 1), left, 43), "\xB3" + std::string(41, ' ') + "\xB3");
    EXPECT_EQ(celltext(static_cast<int16_t>(top + 2), static_cast<int16_t>(left + 2), 24), "Line 5: unknown keyword.");
    EXPECT_EQ(celltext(static_cast<int16_t>(top + 3), static_cast<int16_t>(left + 1), 41), std::string(41, ' '));
    EXPECT_EQ(celltext(static_cast<int16_t>(top + 4), static_cast<int16_t>(left + 2), 39),
              "Settings after that line were not read.");
    std::string bottom = celltext(static_cast<int16_t>(b.bottom), left, 43);
    EXPECT_EQ(bottom.substr(0, 2), "\xC0\xC4");
    // The prompt with its two end pieces, one line character and the corner is 28 long, so it
    // starts at column 15 of the box.
    EXPECT_EQ(bottom.substr(43 - 28), "\xB4Press [Enter] when ready\xC3\xC4\xD9");
    EXPECT_EQ(getcursor().shape, CURSOR_NONE);
    EXPECT_EQ(rowtext(24), " [Enter]:Go on" + std::string(80 - 14, ' ')) << "the window's own key on the help bar";
    // The cursor counts from 1 and the cells from 0, so text at cell left + 2 has x = left + 3.
    EXPECT_EQ(getcursor().x, left + 3) << "the hidden cursor on the first character of the text";
    EXPECT_EQ(getcursor().y, top + 3);
}

TEST_F(MessageWindow, OnlyEnterClosesItAndEverythingUnderItComesBack)
{
    auto before = screenshot();
    gotoxy(7, 9);
    setcursortype(CURSOR_NORMAL);
    // The keys before Enter must all be ignored, Escape and F10 included. The y shows whether
    // msgwin reads on after Enter.
    pushtext("x" + std::string("\x1b") + F10 + F1 + LEFT + " " + ENTER + "y");
    msgwin("Save failed", {"KOLP.CFG could not be written: Permission denied."});
    EXPECT_EQ(keysleft(), 1u) << "Enter closes it, the key after is left alone";
    EXPECT_EQ(screenshot(), before);
    EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);
    EXPECT_EQ(getcursor().x, 7);
    EXPECT_EQ(getcursor().y, 9);

    // Once more with the cursor hidden beforehand: the shape must be put back as it was found, not
    // simply switched on.
    setcursortype(CURSOR_NONE);
    pushtext(ENTER);
    msgwin("", {"a"});
    EXPECT_EQ(getcursor().shape, CURSOR_NONE) << "a hidden cursor stays hidden";
    EXPECT_EQ(screenshot(), before);
}

TEST_F(MessageWindow, LongTextsStayOnTheScreen)
{
    struct big_t {
        const char *what;
        std::string title;
        std::vector<std::string> paras;
    };
    // 160 characters without a blank, twice the screen's width, so the path fits on no line and
    // has to be cut inside.
    std::string path = "/" + std::string(150, 'd') + "/KOLP.CFG";
    const big_t bigs[] = {
        {"a long path", "Read error", {"Reading " + path + " stopped at line 5: unknown keyword."}},
        {"a long title", std::string(100, 'T'), {"short"}},
        {"many lines", "x", std::vector<std::string>(40, "line")},
        {"one long word", "", {std::string(300, 'w')}},
    };
    for (const auto &big : bigs) {
        SCOPED_TRACE(big.what);
        SetUp();
        auto before = screenshot();
        showup(big.title, big.paras);
        box_t b = findbox();
        EXPECT_GE(b.top, 0);
        EXPECT_LE(b.bottom, 24);
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, 79);
        EXPECT_LE(b.right - b.left + 1, 72);
        // showup left its window on the screen. The pattern comes out the same on each fill, so
        // `before` still holds after this restart.
        SetUp();
        pushtext(ENTER);
        msgwin(big.title, big.paras);
        EXPECT_EQ(screenshot(), before);
    }
}

// A help text longer than a window holds ends on the line that says
// where the rest is, not in the middle of what it says.
TEST_F(MessageWindow, AHelpTooLongForTheScreenSaysWhereTheRestIs)
{
    std::vector<std::string> paras;
    for (int i = 0; i < 30; ++i)
        paras.push_back("Paragraph " + std::to_string(i + 1) + ".");
    try {
        helpwin("Title", paras);
        FAIL() << "the window closed without a key";
    } catch (const keysout_t &) {
    }
    std::string shown;
    for (int16_t r = 0; r < 24; ++r)
        shown += rowtext(r) + "\n";
    // The full stop belongs to the search: it keeps the number exact. 18 of the 30 paragraphs are
    // shown, then HELPWINMORE takes the place of the rest.
    EXPECT_NE(shown.find("Paragraph 18."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Paragraph 19."), std::string::npos) << shown;
    EXPECT_NE(shown.find(HELPWINMORE), std::string::npos) << shown;
    for (int c = 0; c < 80; ++c)
        EXPECT_NE(cellattr(23, static_cast<int16_t>(c)), AT_HELPWIN) << "row 23 stays out";
}

// The help texts' paragraphs, for the help window, --explain and the line mode.
TEST(WrapText, SplitLinesCutsAtNewlinesOnly)
{
    struct split_t {
        std::string text;
        std::vector<std::string_view> lines;
    };
    // A newline ends a line and does not start another: "a\n" is one line and "\n" is one empty
    // line, while an empty text has no lines at all.
    const split_t splits[] = {
        {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\n\nb", {"a", "", "b"}}, {"\n", {""}}, {"a b\nc", {"a b", "c"}},
    };
    for (const auto &s : splits)
        EXPECT_EQ(splitlines(s.text), s.lines) << testing::PrintToString(s.text);
}

TEST(WrapText, CutsAtBlanksAndLongWordsWhereTheLineEnds)
{
    struct wrap_t {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    // Unlike splitlines, an empty text gives one empty line. Runs of blanks shrink to one. A word
    // longer than the width starts on a new line and is cut there: at width 5, "longerword"
    // follows "word" as "longe" and "rword".
    const wrap_t wraps[] = {
        {"", 10, {""}},
        {"a b c", 3, {"a b", "c"}},
        {"a b c", 5, {"a b c"}},
        {"  lead  and  double  ", 20, {"lead and double"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"word longerword", 5, {"word", "longe", "rword"}},
        {"The file KOLP.CFG", 8, {"The file", "KOLP.CFG"}},
    };
    for (const auto &w : wraps)
        EXPECT_EQ(wraptext(w.text, w.width), w.lines) << '"' << w.text << "\" in " << w.width;
}

} // namespace
