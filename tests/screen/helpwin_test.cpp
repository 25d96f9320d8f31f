/*
 * Checks the two help windows, archelp and protohelp, against full pictures of what they must
 * draw. A table pairs each window function with its expected rows, and both tests walk it, taking
 * a screenshot before the window opens. The first test queues no keys, so the window is still up
 * when the exception comes and its cells can be read. The second queues keys and checks which one
 * closes the window and what is left behind.
 */
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screentest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text row of the window: frame, then `text` from picture column `col`.
std::string line(int col, const std::string &text)
{
    // A row is 1 + 52 + 1 = 54 cells and col counts from the frame, so a text of 52 from col 1
    // just fills it; a longer one would run over the right frame.
    std::string s = "\xB3" + std::string(52, ' ') + "\xB3";
    s.replace(col, text.size(), text);
    return s;
}

const std::string BOTTOM = "\xC0" + std::string(25, '\xC4') + "\xB4Press [Enter] when ready\xC3\xC4\xD9";

// The first literal is split after \xB4 because a hex escape takes in the hex digits that follow
// it, and the A of Archive is one.
const std::vector<std::string> ARCHPIC = {
    "\xDA\xC4\xB4" "Archive Command Help\xC3" + std::string(29, '\xC4') + "\xBF",
    line(2, "Enter the command line for the archive program as"),
    line(1, "it would normally be entered from DOS, except where"),
    line(1, "the archive filename would appear, press [Ctrl-F]"),
    line(1, "and optionally press .[Ctrl-E] is an extension is"),
    line(1, "required. An example of this would be:"),
    line(2, "PKZIP -a [FILE].[EXT]"),
    line(1, "[FILE] will be substituted with the actual name of"),
    line(1, "the archive and [EXT] will be the extension as shown"),
    line(1, "by the archive tag."),
    BOTTOM,
};

const std::vector<std::string> PROTOPIC = {
    "\xDA\xC4\xB4" "Protocol Definition Help\xC3" + std::string(25, '\xC4') + "\xBF",
    line(2, "Enter the external protocol followed by the port"),
    line(1, "number matching pattern. For the port number, enter"),
    line(1, "[PORT] or press [Ctrl-P]. This is used by KOLP to"),
    line(1, "determine where on the command line the port number"),
    line(1, "is. Some examples are:"),
    line(2, "DSZ port [PORT]"),
    line(2, "HYPERP port:[PORT]"),
    line(2, "PCKERMIT -l com[PORT]"),
    line(2, "CLINK /p[PORT]"),
    BOTTOM,
};

struct helpcase_t {
    const char *name;
    void (*show)();
    const std::vector<std::string> *picture;
};
const helpcase_t helps[] = {{"archelp", archelp, &ARCHPIC}, {"protohelp", protohelp, &PROTOPIC}};

TEST(Helpwin, PictureAtRowsFiveToFifteen)
{
    for (const auto &h : helps) {
        SCOPED_TRACE(h.name);
        headless_start();
        fillpattern();
        auto before = screenshot();
        gotoxy(20, 9);
        setcursortype(CURSOR_NORMAL);
        EXPECT_THROW(h.show(), keysout_t); // still up when the keys run out
        ASSERT_EQ(h.picture->size(), 11u);
        for (int i = 0; i < 11; ++i) {
            ASSERT_EQ((*h.picture)[i].size(), 54u) << "expected row " << i;
            EXPECT_EQ(celltext(5 + i, 13, 54), (*h.picture)[i]) << "row " << i;
            for (int j = 0; j < 54; ++j)
                EXPECT_EQ(cellattr(5 + i, 13 + j), 0x30) << i << "," << j;
        }
        std::string outside;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                bool inside = r >= 5 && r <= 15 && c >= 13 && c <= 66;
                // Two bytes per cell: row 5, column 13 starts at (5 * 80 + 13) * 2 = 826. A change
                // in either byte counts.
                int k = (r * 80 + c) * 2;
                if (!inside && (vidmem[k] != before[k] || vidmem[k + 1] != before[k + 1]))
                    outside += std::to_string(r) + "," + std::to_string(c) + " ";
            }
        EXPECT_EQ(outside, "");
        EXPECT_EQ(getcursor().shape, CURSOR_NONE);
    }
}

TEST(Helpwin, OnlyEnterClosesAndTheScreenComesBack)
{
    // Every other key is discarded, a key with Ctrl too.
    const std::string keys = "x\x1b\b" + F1 + F10 + CTRLUP + "\x82" + ENTER;
    for (const auto &h : helps) {
        SCOPED_TRACE(h.name);
        headless_start();
        fillpattern();
        auto before = screenshot();
        gotoxy(20, 9);
        setcursortype(CURSOR_NONE);
        pushtext(keys + "after");
        h.show();
        EXPECT_EQ(keysleft(), 5u) << "reads up to the Enter and no further";
        // Row -1 exempts no cell, so the whole screen must match.
        EXPECT_EQ(strays(before, -1, 0, 0), "");
        // The cursor was hidden before the call, so closing turns it on rather than restoring its
        // earlier shape.
        EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);
        EXPECT_EQ(getcursor().x, 20);
        EXPECT_EQ(getcursor().y, 9);
    }
}

} // namespace
