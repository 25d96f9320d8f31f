// The spoken present: the span goes out last, as an update of its own, the
// caret right after its last changed character; the terminal ends as one
// present would leave it.
#include "platform/cp437.h"
#include "platform/screenout.h"
#include "platform/spoken.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct screens_t {
    uint8_t before[VIDSIZE], after[VIDSIZE];
};

void text(uint8_t *vid, int row, int col, const char *s, uint8_t attr)
{
    for (int i = 0; s[i]; ++i) {
        vid[(row * 80 + col + i) * 2] = static_cast<uint8_t>(s[i]);
        vid[(row * 80 + col + i) * 2 + 1] = attr;
    }
}

void blank(uint8_t *vid)
{
    for (int i = 0; i < 2000; ++i) {
        vid[i * 2] = ' ';
        vid[i * 2 + 1] = 0x0F;
    }
}

// A screen with a title and a help bar, then the same with a window over
// rows 8-12 and a new help bar.
screens_t windowopens()
{
    screens_t s;
    blank(s.before);
    text(s.before, 0, 3, "Title", 0x1F);
    text(s.before, 10, 2, "Label one", 0x04);
    text(s.before, 24, 1, "[Enter]:Change", 0x1F);
    std::memcpy(s.after, s.before, VIDSIZE);
    text(s.after, 8, 20, "+--Window--+", 0x4F);
    text(s.after, 10, 20, "|  Saying  |", 0x4F);
    text(s.after, 12, 20, "+----------+", 0x4F);
    text(s.after, 24, 1, "[F10]:Again   ", 0x1F);
    return s;
}

struct run_t {
    outcaps_t caps = ansicaps(CL_16, CS_UTF8);
    outstate_t st;
    cursor_t cur;
    run_t(const uint8_t *first)
    {
        cur.shape = CURSOR_NONE;
        cur.x = 4;
        cur.y = 11; // parked on a label
        cur.placed = true;
        outclear(st, caps);
        outpresent(st, caps, first, cur);
    }
};

TEST(Spoken, TheSpanGoesOutLastWithTheCaretAfterIt)
{
    screens_t s = windowopens();
    run_t plain(s.before), spoken(s.before);
    std::string once = outpresent(plain.st, plain.caps, s.after, plain.cur);
    span_t sp{8 * 80 + 20, 12 * 80 + 31, SP_ATEND};
    spokenout_t o = outspoken(spoken.st, spoken.caps, s.after, spoken.cur, sp);
    EXPECT_EQ(o.rest.find("Saying"), std::string::npos) << "the window waits for the second update";
    EXPECT_NE(o.rest.find("F10"), std::string::npos) << "the help bar goes first";
    EXPECT_NE(o.span.find("Saying"), std::string::npos);
    EXPECT_EQ(o.span.find("F10"), std::string::npos);
    EXPECT_TRUE(o.blank.empty());
    // The caret right after the window's last changed character, the
    // bottom-right corner, until it is parked again.
    EXPECT_EQ(spoken.st.row, 12);
    EXPECT_EQ(spoken.st.col, 32);
    EXPECT_TRUE(o.park);
    // Both updates leave the terminal as the one present does.
    EXPECT_EQ(std::memcmp(spoken.st.shown.data(), plain.st.shown.data(), VIDSIZE), 0);
    EXPECT_LE(o.rest.size() + o.span.size(), once.size() + 24) << "two cursor motions more at the most";
    // The next present parks the caret where the program put it.
    std::string park = outpresent(spoken.st, spoken.caps, s.after, spoken.cur);
    EXPECT_EQ(park, "\033[11;4H");
}

TEST(Spoken, AgainBlanksTheSpanFirstAndStaysDoesNotPark)
{
    uint8_t vid[VIDSIZE];
    blank(vid);
    text(vid, 4, 19, "BBS Name", 0x70);
    text(vid, 4, 28, "The Board", 0x0E);
    run_t r(vid);
    spokenout_t o = outspoken(r.st, r.caps, vid, r.cur, span_t{4 * 80 + 19, 4 * 80 + 36, SP_ATEND | SP_STAYS | SP_AGAIN});
    EXPECT_NE(o.blank.find("        "), std::string::npos) << testing::PrintToString(o.blank);
    EXPECT_EQ(o.blank.find("BBS"), std::string::npos);
    EXPECT_NE(o.span.find("BBS Name"), std::string::npos) << "heard although unchanged";
    EXPECT_NE(o.span.find("The Board"), std::string::npos);
    EXPECT_EQ(r.st.row, 4);
    EXPECT_EQ(r.st.col, 37);
    EXPECT_FALSE(o.park) << "after Home and End a reader would speak the parking";
}

// After the terminal's contents are forgotten (a resize), what it showed
// before is never sent again: the blanking writes the picture where it
// knows nothing.
TEST(Spoken, AgainAfterForgettingSendsNothingStale)
{
    uint8_t old[VIDSIZE], vid[VIDSIZE];
    blank(old);
    text(old, 10, 0, "XXXXXXXXXXXXXXXXXXXX", 0x0F);
    blank(vid);
    text(vid, 4, 19, "BBS Name", 0x70);
    run_t r(old);
    outforget(r.st);
    spokenout_t o = outspoken(r.st, r.caps, vid, r.cur, span_t{4 * 80 + 19, 4 * 80 + 26, SP_ATEND | SP_AGAIN});
    EXPECT_EQ((o.blank + o.rest + o.span).find('X'), std::string::npos);
    EXPECT_NE(o.span.find("BBS Name"), std::string::npos);
}

TEST(Spoken, WithoutASpanItIsOnePresent)
{
    screens_t s = windowopens();
    run_t plain(s.before), spoken(s.before);
    std::string once = outpresent(plain.st, plain.caps, s.after, plain.cur);
    spokenout_t o = outspoken(spoken.st, spoken.caps, s.after, spoken.cur, span_t{});
    EXPECT_EQ(o.rest, once);
    EXPECT_TRUE(o.span.empty());
    EXPECT_FALSE(o.park);
}

// The key wait ends for the parked caret only where nothing sooner is due,
// and an Esc's wait is never cut short by it.
TEST(Spoken, TheParkedCaretsWait)
{
    parklater(true);
    EXPECT_EQ(parkwait(10), 10) << "the key decoder's time comes first";
    EXPECT_FALSE(parkdue()) << "a time-out then is the decoder's";
    int w = parkwait(-1);
    EXPECT_GT(w, 0);
    EXPECT_LE(w, SPOKEN_PARKMS);
    EXPECT_TRUE(parkdue());
    EXPECT_EQ(parkwait(-1), -1) << "parked once";
    EXPECT_FALSE(parkdue());
    parklater(true);
    parklater(false); // a present without a span puts the caret in its place
    EXPECT_EQ(parkwait(-1), -1);
}

TEST(Spoken, OffByDefaultSpansAreNotKept)
{
    speakspan(8, 20, 12, 31);
    EXPECT_LT(takespan().from, 0);
    setspoken(true);
    speakspan(8, 20, 12, 31);
    speakrow(10, 20, SP_ATEND);
    span_t sp = takespan();
    EXPECT_EQ(sp.from, 10 * 80 + 20) << "the later asks wins";
    EXPECT_LT(takespan().from, 0) << "taken once";
    setspoken(false);
}

} // namespace
