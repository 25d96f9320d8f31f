// What the screens ask a screen reader to hear (--reader), key by key: a
// new screen from its title to the entry with the bar, the entry after
// Enter, Home and End, the prompt of a field, a window; nothing on an
// arrow, which a reader reads by itself.
#include "config/data.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/spoken.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screen/screentest.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<span_t> asked; // the span standing at each key the program reads
std::vector<std::string> ends; // the characters at its two ends then

void record()
{
    span_t s = takespan();
    asked.push_back(s);
    ends.push_back(s.from < 0 ? "" : std::string{char(vidmem[s.from * 2]), char(vidmem[s.to * 2])});
}

struct heard_t {
    int r1, c1, r2, c2; // r1 < 0: nothing asked
    int how;
    const char *when;
    int gaprows = 0; // a new screen: rows 3 to 3 + gaprows - 1 are not heard
};

int cell(int r, int c) { return r * 80 + c; }

class SpokenFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_start();
        cleardata();
        data.bbs = "The Board";
        vidseg = getvidseg();
        setcursortype(CURSOR_NONE);
        asked.clear();
        ends.clear();
        takespan();
        setspoken(true);
        headless_onkey(record);
    }
    void TearDown() override
    {
        headless_onkey(nullptr);
        setspoken(false);
    }
    void run(const std::string &keys)
    {
        pushtext(keys);
        try {
            mainscr();
        } catch (const keysout_t &) {
        } catch (const progexit_t &) {
        }
    }
};

TEST_F(SpokenFocus, EachKeyAsksForWhatMatters)
{
    const int AGAIN = SP_ATEND | SP_AGAIN, STAYS = SP_ATEND | SP_STAYS | SP_AGAIN;
    run(DOWN + END + HOME + ENTER + ENTER + UP + ENTER + F10 + "\x1b");
    const heard_t want[] = {
        {0, 0, 4, 79, SP_ATEND, "the main screen: its title and the entry's row", 1},
        {-1, 0, 0, 0, 0, "Down: nothing, a reader reads the line"},
        {22, 10, 22, 75, STAYS, "End: the whole entry, label to its last character"},
        {4, 19, 4, 36, STAYS, "Home: BBS Name and its value"},
        {24, 0, 24, 79, 0, "Enter into the field: its prompt, the cursor left in the field"},
        {4, 19, 4, 36, AGAIN, "Enter out of it: the entry again"},
        {-1, 0, 0, 0, 0, "Up"},
        {0, 0, 4, 79, SP_ATEND, "the protocol screen: its title and number 1", 1},
        {0, 0, 22, 79, SP_ATEND, "F10 back: its title and Protocol Programs, not the rows between", 19},
    };
    ASSERT_GE(asked.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].when);
        if (want[i].r1 < 0) {
            EXPECT_LT(asked[i].from, 0);
            continue;
        }
        EXPECT_EQ(asked[i].from, cell(want[i].r1, want[i].c1));
        EXPECT_EQ(asked[i].to, cell(want[i].r2, want[i].c2));
        EXPECT_EQ(asked[i].how, want[i].how);
        if (want[i].gaprows == 0) {
            EXPECT_LT(asked[i].gapfrom, 0);
        } else {
            EXPECT_EQ(asked[i].gapfrom, cell(3, 0));
            EXPECT_EQ(asked[i].gapto, cell(3 + want[i].gaprows, 0) - 1);
        }
    }
}

// The definition editor is a screen of its own to a reader, although it
// runs on the archiver screen: its title and the entry are heard as it
// opens and as it ends, the title sent again (the terminal shows it).
TEST_F(SpokenFocus, TheDefinitionEditorIsHeardAsAScreen)
{
    data.archives = 1;
    data.arcdata[0].arctag = "Zip";
    data.arcdata[0].descr = "PKZip";
    run(END + UP + UP + ENTER + ENTER + ENTER + F10 + "\x1b" + "\x1b");
    std::vector<std::size_t> heads;
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (asked[i].from == 0 && (asked[i].how & SP_AGAIN))
            heads.push_back(i);
    ASSERT_EQ(heads.size(), 2u) << "as the editor opens and as it ends";
    for (std::size_t i : heads) {
        EXPECT_EQ(asked[i].to, cell(4, 79)) << "the first entry's row";
        EXPECT_EQ(asked[i].gapfrom, cell(3, 0));
        EXPECT_EQ(asked[i].gapto, cell(4, 0) - 1);
    }
}

// A window is heard whole as it opens, its frame from corner to corner,
// and so is a help window in a command field, whose field is heard again
// once it closes.
TEST_F(SpokenFocus, AWindowIsHeardWholeAsItOpens)
{
    drawmain();
    pushtext(ENTER);
    msgwin("Save failed", {"Saving KOLP.CFG failed."});
    ASSERT_EQ(asked.size(), 1u);
    const span_t s = asked[0];
    ASSERT_GE(s.from, 0);
    EXPECT_EQ(s.how, SP_ATEND);
    EXPECT_EQ(ends[0], "\xDA\xD9") << "from the top-left corner to the bottom-right one";
    asked.clear();
    pushtext(ENTER);
    gotoxy(40, 9); // the cursor in a field on row 8, under the window
    archelp();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].from, cell(5, 13));
    EXPECT_EQ(asked[0].to, cell(15, 66));
    const span_t back = takespan();
    EXPECT_EQ(back.from, cell(8, 0)) << "once it closes, the field's row, not every row it covered";
    EXPECT_EQ(back.to / 80, 8);
}

// An entry's help (F1) is heard as it opens, and the entry again once it closes.
TEST_F(SpokenFocus, AfterAnEntrysHelpTheEntryIsHeardAgain)
{
    run(F1 + ENTER + "\x1b");
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(ends[1].substr(0, 1), "\xDA") << "the help window from its top-left corner";
    EXPECT_EQ(asked[2].from, cell(4, 19));
    EXPECT_EQ(asked[2].how, SP_ATEND | SP_AGAIN);
}

TEST_F(SpokenFocus, WithoutReaderNothingIsAsked)
{
    setspoken(false);
    run(END + HOME + ENTER + ENTER + "\x1b");
    ASSERT_FALSE(asked.empty());
    for (const span_t &s : asked)
        EXPECT_LT(s.from, 0);
}

} // namespace
