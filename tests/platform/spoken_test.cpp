// The spoken present: the span goes out last, as an update of its own, the
// caret right after its last changed character; the terminal ends as one
// present would leave it.
#include "platform/cp437.h"
#include "platform/keys.h"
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

// A new screen after a key that makes a reader speak only what ends at the
// caret: the rows between the title and the entry are blanked first, the
// title and the entry go out as one update, the caret after the entry,
// and the rows between follow unheard.
TEST(Spoken, AfterANamedKeyTheRowsBetweenGoOutAfterTitleAndEntry)
{
    uint8_t old[VIDSIZE], vid[VIDSIZE];
    blank(old);
    text(old, 0, 3, "Old title", 0x1F);
    text(old, 9, 5, "Old row", 0x0F);
    blank(vid);
    text(vid, 0, 3, "New title", 0x1F);
    text(vid, 9, 5, "Between", 0x04);
    text(vid, 20, 10, "The entry", 0x70);
    text(vid, 24, 1, "[Help]", 0x1F);
    run_t plain(old), spoken(old);
    std::string once = outpresent(plain.st, plain.caps, vid, plain.cur);
    span_t sp{0, 20 * 80 + 79, SP_ATEND | SP_GAPLATE, 3 * 80, 20 * 80 - 1};
    spokenout_t o = outspoken(spoken.st, spoken.caps, vid, spoken.cur, sp);
    EXPECT_TRUE(o.restlast);
    EXPECT_EQ(o.blank.find("Old"), std::string::npos);
    EXPECT_EQ(o.blank.find("New"), std::string::npos) << "the blanking sends nothing of the new screen";
    EXPECT_NE(o.span.find("New"), std::string::npos);
    EXPECT_NE(o.span.find("The entry"), std::string::npos);
    EXPECT_EQ(o.span.find("Between"), std::string::npos) << "the rows between stay blank for the reader";
    EXPECT_EQ(o.span.find("Old row"), std::string::npos);
    EXPECT_NE(o.rest.find("Between"), std::string::npos);
    EXPECT_NE(o.rest.find("[Help]"), std::string::npos);
    EXPECT_EQ(o.rest.find("entry"), std::string::npos);
    EXPECT_EQ(spoken.st.row, 20) << "the caret stays after the entry while the rest goes out";
    EXPECT_EQ(spoken.st.col, 19);
    EXPECT_TRUE(o.park);
    EXPECT_EQ(std::memcmp(spoken.st.shown.data(), plain.st.shown.data(), VIDSIZE), 0);
    EXPECT_LE(o.blank.size() + o.span.size() + o.rest.size(), once.size() + 200) << "one blanking and motions more";
}

// Which keys let the rows between go out last: after Return, Tab, space, a
// typed character, a paste, or Esc and a digit (the reader saw the digit)
// a reader speaks every update, so the gap must go out with the span.
TEST(Spoken, TheLastKeyDecidesWhereTheGapGoes)
{
    struct keycase_t {
        int16_t code;
        bool digit, gaplate;
    };
    const keycase_t keys[] = {
        {KEY_F10, false, true}, {KEY_DOWN, false, true},  {KEY_ESC, false, true},   {KEY_MOUSE, false, true},
        {KEY_END, false, true}, {KEY_BS, false, true},    {KEY_F10, true, false},   {KEY_ENTER, false, false},
        {9, false, false},      {' ', false, false},      {'a', false, false},      {KEY_PASTE, false, false},
        {KEY_CHAR | 0x82, false, false},
    };
    setspoken(true);
    for (const keycase_t &k : keys) {
        keyheard(k.code, k.digit);
        speakhead(3, 20, 79);
        span_t sp = takespan();
        EXPECT_EQ((sp.how & SP_GAPLATE) != 0, k.gaplate) << k.code << (k.digit ? " as Esc and a digit" : "");
        EXPECT_EQ(sp.gapfrom, 3 * 80);
    }
    keyheard(KEY_ENTER, false);
    speakhead(3, 3, 79);
    EXPECT_LT(takespan().gapfrom, 0) << "an entry right below the title leaves no gap";
    setspoken(false);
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
