// The screen writer: attribute to SGR, the bytes a change costs, glyphs
// in each character set, and the capabilities read from terminfo.
#include "platform/cp437.h"
#include "platform/screenout.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pins the screen writer's output down to the byte. Plain tests build capabilities with ansicaps
// or terminal_caps and check attrsgr, the glyph table and the motion strings directly. The fixture
// tests edit a DOS-style video memory array and call present, which passes it to outpresent with a
// state that lives on between calls. The bytes expected from one present therefore depend on the
// cursor position, colour and cells left by the presents before it, and steps within a test cannot
// be reordered.
std::string show(const std::string &s) { return testing::PrintToString(s); }

struct sgrcase_t {
    int colours;
    // Raw DOS attributes, held as int so that -1 can stand outside 0-255 for a terminal whose
    // present attribute is unknown.
    int from, to;
    const char *sgr;
};

// Example: 0x1F is foreground 15 on background 1. DOS blue 1 is ANSI 4, giving 44, and bright
// white is 90 + 7, giving 97. In 0x8C the top bit adds the 5 for blink, and foreground 12 becomes
// 90 + 1.
const sgrcase_t sgrcases[] = {
    // sixteen colours: DOS order to ANSI order, bright as 90-97
    {CL_16, -1, 0x1F, "\033[0;97;44m"}, {CL_16, -1, 0x04, "\033[0;31;40m"}, {CL_16, -1, 0x70, "\033[0;30;47m"},
    {CL_16, -1, 0x0E, "\033[0;93;40m"}, {CL_16, -1, 0x0C, "\033[0;91;40m"}, {CL_16, -1, 0x30, "\033[0;30;46m"},
    {CL_16, -1, 0x01, "\033[0;34;40m"}, {CL_16, -1, 0x02, "\033[0;32;40m"}, {CL_16, -1, 0x03, "\033[0;36;40m"},
    {CL_16, -1, 0x05, "\033[0;35;40m"}, {CL_16, -1, 0x06, "\033[0;33;40m"}, {CL_16, -1, 0x07, "\033[0;37;40m"},
    {CL_16, -1, 0x08, "\033[0;90;40m"}, {CL_16, -1, 0x09, "\033[0;94;40m"}, {CL_16, -1, 0x0A, "\033[0;92;40m"},
    {CL_16, -1, 0x0B, "\033[0;96;40m"}, {CL_16, -1, 0x0D, "\033[0;95;40m"}, {CL_16, -1, 0x0F, "\033[0;97;40m"},
    {CL_16, -1, 0x4F, "\033[0;97;41m"}, {CL_16, -1, 0x60, "\033[0;30;43m"}, {CL_16, -1, 0x50, "\033[0;30;45m"},
    {CL_16, -1, 0x20, "\033[0;30;42m"}, {CL_16, -1, 0x8C, "\033[0;5;91;40m"}, {CL_16, -1, 0xF0, "\033[0;5;30;47m"},
    // changes send only what differs; turning blink off needs a reset
    {CL_16, 0x04, 0x70, "\033[30;47m"}, {CL_16, 0x70, 0x74, "\033[31m"}, {CL_16, 0x74, 0x14, "\033[44m"},
    {CL_16, 0x04, 0x84, "\033[5m"},     {CL_16, 0x84, 0x04, "\033[0;31;40m"}, {CL_16, 0x1F, 0x1F, ""},
    // eight colours: bright by bold, which also takes a reset to turn off
    {CL_8, -1, 0x0C, "\033[0;1;31;40m"}, {CL_8, -1, 0x1F, "\033[0;1;37;44m"}, {CL_8, -1, 0x08, "\033[0;1;30;40m"},
    {CL_8, 0x04, 0x0C, "\033[1m"},       {CL_8, 0x0C, 0x04, "\033[0;31;40m"}, {CL_8, 0x0C, 0x0E, "\033[33m"},
    // monochrome, as the adapter did: bright, underline (foreground 1), reverse (0x70), blink
    {CL_MONO, -1, 0x07, "\033[0m"},      {CL_MONO, -1, 0x0F, "\033[0;1m"},  {CL_MONO, -1, 0x01, "\033[0;4m"},
    {CL_MONO, -1, 0x09, "\033[0;1;4m"},  {CL_MONO, -1, 0x70, "\033[0;7m"},  {CL_MONO, -1, 0xF0, "\033[0;5;7m"},
    {CL_MONO, -1, 0x87, "\033[0;5m"},    {CL_MONO, -1, 0x1F, "\033[0;1m"},  {CL_MONO, -1, 0x04, "\033[0m"},
    {CL_MONO, -1, 0x30, "\033[0m"},      {CL_MONO, -1, 0x19, "\033[0;1;4m"}, {CL_MONO, 0x07, 0x70, "\033[7m"},
    {CL_MONO, 0x70, 0x07, "\033[0m"},    {CL_MONO, 0x0F, 0x0E, ""},
};

TEST(ScreenOut, AttributeToSgr)
{
    for (const sgrcase_t &c : sgrcases) {
        outcaps_t caps = ansicaps(c.colours, CS_UTF8);
        // The -1 has to bypass the cast, which would turn it into 0xFF, a real attribute.
        int from = c.from < 0 ? -1 : canonattr(caps, static_cast<uint8_t>(c.from));
        int to = canonattr(caps, static_cast<uint8_t>(c.to));
        EXPECT_EQ(attrsgr(caps, from, to), c.sgr) << "colours " << c.colours << " " << std::hex << c.from << " -> "
                                                  << c.to;
    }
}

TEST(ScreenOut, EveryColourAttributeSetsBothColoursFromAnUnknownState)
{
    // CL_MONO is left out because its sequences carry no colour numbers to check.
    for (int colours : {CL_8, CL_16}) {
        outcaps_t caps = ansicaps(colours, CS_UTF8);
        for (int a = 0; a < 256; ++a) {
            std::string s = attrsgr(caps, -1, canonattr(caps, static_cast<uint8_t>(a)));
            SCOPED_TRACE(show(s));
            // From an unknown state the sequence must open with a reset, or a blink or bold left
            // on earlier would survive.
            ASSERT_EQ(s.rfind("\033[0;", 0), 0u);
            // Bits 0-3 are the foreground, bits 4-6 the background; bit 7 is blink and so is
            // masked out of the background.
            int fg = a & 15, bg = (a >> 4) & 7;
            // For 0x1F this gives "97;44m" with sixteen colours and "37;44m" with eight, where
            // brightness has to come from bold instead.
            std::string want = std::to_string((colours == CL_16 && fg >= 8 ? 90 : 30) + DOSTOANSI[fg & 7]) + ";" +
                               std::to_string(40 + DOSTOANSI[bg]) + "m";
            EXPECT_EQ(s.substr(s.size() - want.size()), want);
            // Colour codes have two digits, so ";5;" can match nothing but blink.
            EXPECT_EQ(s.find(";5;") != std::string::npos, (a & 0x80) != 0);
            EXPECT_EQ(s.find("0;1;") != std::string::npos, colours == CL_8 && fg >= 8);
        }
    }
}

// Video memory and a writer that has just cleared the terminal.
struct ScreenOutFixture : testing::Test {
    outcaps_t caps = ansicaps(CL_16, CS_UTF8);
    // What the writer believes the terminal shows. It carries over from one present to the next,
    // which is what lets a test ask for the bytes of a change alone.
    outstate_t st;
    uint8_t vid[VIDSIZE];
    // cursor_t takes the column first and counts from 1, unlike text and bar, which take the row
    // first and count from 0.
    cursor_t hidden{1, 1, CURSOR_NONE};

    void SetUp() override
    {
        // Blanks in 0x07 match what the clear leaves on the terminal, so a first present has no
        // cells to send. The clear's own bytes are dropped here.
        fill(' ', 0x07);
        outclear(st, caps);
    }
    void fill(uint8_t ch, uint8_t attr)
    {
        for (int i = 0; i < 2000; ++i) {
            vid[i * 2] = ch;
            vid[i * 2 + 1] = attr;
        }
    }
    // Nothing is clipped: text running past column 79 goes on into the next row, and the caller
    // must keep it within the 2000 cells.
    void text(int row, int col, std::string_view t, uint8_t attr)
    {
        for (std::size_t i = 0; i < t.size(); ++i) {
            vid[(row * 80 + col + i) * 2] = static_cast<uint8_t>(t[i]);
            vid[(row * 80 + col + i) * 2 + 1] = attr;
        }
    }
    // Changes attributes and leaves the characters, as a moving highlight bar does.
    void bar(int row, int col, int len, uint8_t attr)
    {
        for (int i = 0; i < len; ++i)
            vid[(row * 80 + col + i) * 2 + 1] = attr;
    }
    // Starts afresh on a terminal with other capabilities.
    void use(const outcaps_t &c)
    {
        // The present at the end takes up the bytes that hide the cursor, so the expectations of
        // tests that call use() do not contain them.
        caps = c;
        outforget(st);
        outclear(st, caps);
        present();
    }
    std::string present(cursor_t cur) { return outpresent(st, caps, vid, cur); }
    std::string present() { return present(hidden); }
};

TEST_F(ScreenOutFixture, NothingChangedSendsNothing)
{
    EXPECT_EQ(present(), "\033[?25l"); // only the cursor, hidden once
    EXPECT_EQ(present(), "");
    // A blank keeps its look when only its foreground changes.
    bar(3, 0, 80, 0x0F);
    EXPECT_EQ(present(), "");
}

TEST_F(ScreenOutFixture, OneChangedCell)
{
    // Gets the cursor hidden first, so that the next strings hold just the cell's own bytes.
    present();
    text(3, 5, "A", 0x07);
    EXPECT_EQ(present(), "\033[4;6HA");
    text(3, 5, "B", 0x1F);
    // Writing A left the cursor one column to the right, so a single backspace returns to the
    // cell.
    EXPECT_EQ(present(), "\b\033[97;44mB");
}

TEST_F(ScreenOutFixture, HighlightBarMoveCostsAPositionAColourAndTheCharacters)
{
    const std::string l1 = "BBS Name" + std::string(19, '.');
    const std::string l2 = "SysOp Name" + std::string(17, '.');
    text(4, 0, l1, 0x70);
    text(5, 0, l2, 0x04);
    present();
    // The bar goes down a row, and back up: the second move is the steady state.
    bar(4, 0, 27, 0x04);
    bar(5, 0, 27, 0x70);
    present();
    bar(4, 0, 27, 0x70);
    bar(5, 0, 27, 0x04);
    std::string o = present();
    // The previous present ended in 0x70 on the lower row, so the upper run needs no colour
    // sequence. After its 27 characters, a line feed and a carriage return reach the next row in
    // two bytes.
    EXPECT_EQ(show(o), show("\033[5H" + l1 + "\n\r\033[31;40m" + l2));
    // The least that can do it: per run a cursor address, one colour
    // sequence and the 27 characters.
    std::size_t least = 2 * (std::strlen("\033[5;1H") + std::strlen("\033[30;47m") + 27);
    // The expected string is 4 + 27 + 2 + 8 + 27 = 68 bytes, against a bound of 2 * (6 + 8 + 27) =
    // 82.
    EXPECT_LE(o.size(), least);
}

TEST_F(ScreenOutFixture, ShortGapsAreRewrittenLongOnesSkipped)
{
    text(2, 10, "abcdefghijklmnopqrst", 0x07);
    present();
    text(2, 10, "X", 0x07);
    text(2, 13, "Y", 0x07); // two unchanged cells between: cheaper to write them again
    // Rewriting "bc" costs two bytes, while the motion "\033[2C" would cost four.
    EXPECT_EQ(present(), "\033[11GXbcY");
    text(2, 10, "Q", 0x07);
    text(2, 20, "R", 0x07);
    // Y left the cursor at column 14, so Q at column 10 is four back. From column 11 to R the gap
    // is nine cells, and a four-byte motion beats writing them again.
    EXPECT_EQ(present(), "\033[4DQ\033[9CR");
    text(2, 11, "Z", 0x0E);
    text(2, 13, "W", 0x07); // the cell between needs another colour: move instead
    EXPECT_EQ(present(), "\033[12G\033[93mZ\033[C\033[37mW");
}

TEST_F(ScreenOutFixture, CheapestMotionBetweenRows)
{
    present();
    text(2, 5, "A", 0x07);
    text(3, 0, "B", 0x07);
    text(3, 79, "C", 0x07);
    // D gets no motion bytes: writing C in column 79 wraps to the start of this row. F skips a row
    // after E, so it needs an absolute address.
    text(4, 0, "D", 0x07);
    text(5, 79, "E", 0x07);
    text(7, 0, "F", 0x07);
    // After column 79 only the wrap to the next row is certain.
    EXPECT_EQ(present(), "\033[3;6HA\n\rB\033[80GCD\n\033[80GE\033[8HF");
}

TEST_F(ScreenOutFixture, CursorShownWhereVideoMemorySaysAndHidden)
{
    present();
    EXPECT_EQ(present({10, 5, CURSOR_NORMAL}), "\033[5;10H\033[?25h");
    EXPECT_EQ(present({10, 5, CURSOR_NORMAL}), "");
    EXPECT_EQ(present({12, 5, CURSOR_NORMAL}), "  ") << "two blanks are cheaper than a motion";
    text(0, 0, "T", 0x07); // drawing moves the cursor, which is put back after
    // The cursor did not change, yet its address is sent again because drawing T moved it to the
    // top row.
    EXPECT_EQ(present({12, 5, CURSOR_NORMAL}), "\033[HT\033[5;12H");
    EXPECT_EQ(present({12, 5, CURSOR_NONE}), "\033[?25l");
    EXPECT_EQ(present({99, -3, CURSOR_NORMAL}), "\033[1;80H\033[?25h") << "clamped to the screen";
}

TEST_F(ScreenOutFixture, BlankEndOfARowIsErasedAtOnce)
{
    text(6, 0, std::string(80, 'X'), 0x1F);
    present();
    text(6, 0, "AB" + std::string(78, ' '), 0x1F);
    // The erase takes three bytes in place of 78 blanks. It depends on the terminal erasing in the
    // current background, here blue.
    EXPECT_EQ(present(), "\033[7HAB\033[K");
    // Wider than 80 columns an erase would colour the cells beyond.
    st.cols = 100;
    text(7, 0, std::string(80, 'X'), 0x1F);
    present();
    text(7, 0, "AB" + std::string(78, ' '), 0x1F);
    // The size leaves room for the address and 80 characters, so the blanks were written out one
    // by one.
    EXPECT_EQ(present().size(), std::strlen("\033[8H") + 80);
}

TEST_F(ScreenOutFixture, WithoutBackgroundEraseEveryCellIsDrawn)
{
    caps.bce = false;
    caps.el.clear();
    // SetUp has already cleared with the old capabilities; that state must go before clearing
    // again with the new ones.
    outforget(st);
    EXPECT_EQ(outclear(st, caps), "\033[0;37;40m\033(B\033[H\033[2J");
    std::string o = present();
    // The 2000 cells go out with no motion between rows, since the wrap after column 79 leads to
    // the next one, and with no colour, since the clear has set 0x07.
    EXPECT_EQ(o.size(), std::strlen("\033[?25l") + 2000) << "the clear's colours are the terminal's own";
}

TEST_F(ScreenOutFixture, LastCellIsLeftAloneWhereWritingItScrolls)
{
    caps.lastcell = false;
    text(24, 78, "YZ", 0x07);
    // Y lands in column 79 counted from 1; Z, in the bottom-right cell, is held back.
    EXPECT_EQ(present(), "\033[?25l\033[25;79HY");
    st.rows = 26; // a taller terminal does not scroll there
    // The withheld cell was still counted as not drawn, so it goes out now, and the cursor already
    // stands on it after Y.
    EXPECT_EQ(present(), "Z");
}

TEST_F(ScreenOutFixture, MonochromeShowsHiddenCellsBlankAndUnderlinedBlanks)
{
    use(ansicaps(CL_MONO, CS_UTF8));
    text(1, 0, "X", 0x00);  // black on black: the adapter shows nothing
    text(1, 1, " ", 0x01);  // an underlined blank is seen
    text(1, 2, " ", 0x0F);  // a bright blank is not
    // Line feed to row 1, one step right past the hidden X, then underline and a blank. The cells
    // on either side already look right and cost nothing.
    EXPECT_EQ(present(), "\n\033[C\033[4m ");
}

TEST_F(ScreenOutFixture, LineDrawingSetSwitchedOnAndOff)
{
    use(ansicaps(CL_16, CS_OTHER));
    // The letter x between line characters forces the switch: the byte 'x' is a letter in ASCII
    // but the vertical line in the drawing set.
    text(0, 0, "\xC4\xC4x\xB3", 0x07);
    EXPECT_EQ(present(), "\033(0qq\033(Bx\033(0x");
}

TEST(ScreenOut, GlyphsInEachCharacterSet)
{
    outcaps_t u = ansicaps(CL_16, CS_UTF8), p = ansicaps(CL_16, CS_CP437), o = ansicaps(CL_16, CS_OTHER);
    for (int b = 0; b < 256; ++b) {
        auto ch = static_cast<uint8_t>(b);
        EXPECT_EQ(u.glyph[b], unitoutf8(cp437glyph(ch))) << b;
        EXPECT_FALSE(u.acsglyph[b]);
        if (b >= 0x80) {
            EXPECT_EQ(p.glyph[b], std::string(1, static_cast<char>(b))) << b;
        }
        for (const outcaps_t *c : {&u, &p, &o}) {
            const std::string &g = c->glyph[b];
            ASSERT_FALSE(g.empty()) << b;
            auto first = static_cast<unsigned char>(g[0]);
            EXPECT_FALSE(first < 0x20 || first == 0x7F) << "byte " << b << " sends a control character";
            // In UTF-8, 0xC2 followed by a byte below 0xA0 encodes U+0080 to U+009F. The CP437
            // table is exempt because its high bytes go out raw as characters.
            if (c != &p) {
                EXPECT_FALSE(g.size() >= 2 && first == 0xC2 && static_cast<unsigned char>(g[1]) < 0xA0)
                    << "byte " << b << " sends a C1 control";
            }
            if (c == &o) {
                EXPECT_LT(first, 0x80) << "byte " << b << " leaves ASCII";
            }
        }
    }
    EXPECT_EQ(u.glyph[0x00], " ");
    EXPECT_EQ(o.glyph[0xC9], "l");
    EXPECT_TRUE(o.acsglyph[0xC9]);
    EXPECT_EQ(o.glyph[0x82], "e");
    EXPECT_EQ(p.glyph[0x01], "o") << "controls never go out raw, even to a CP437 terminal";

    outcaps_t noacs = ansicaps(CL_16, CS_OTHER);
    noacs.smacs.clear();
    // The map is read in pairs, the line-drawing name and then the byte to send. Without smacs the
    // pairs cannot be used, so 0xC4 falls back to "-".
    setglyphs(noacs, CS_OTHER, "qqxx");
    EXPECT_EQ(noacs.glyph[0xC4], "-") << "no line-drawing set without a way to select it";
    outcaps_t partial = ansicaps(CL_16, CS_OTHER);
    // The second pair maps x to a control character, so 0xB3 falls back to ASCII while 0xC4 keeps
    // its q.
    setglyphs(partial, CS_OTHER, "qqx\001");
    EXPECT_EQ(partial.glyph[0xC4], "q");
    EXPECT_EQ(partial.glyph[0xB3], "|") << "a control character in the map is not used";
}

TEST(ScreenOut, PaddingIsStripped)
{
    struct pad_t {
        const char *in, *out;
    };
    // Terminfo writes delays as "$<number>", with an optional fraction and the flags * and /. Text
    // that does not complete that form must come through unchanged.
    static constexpr pad_t pads[] = {
        {"\033[1m$<2>", "\033[1m"}, {"$<5*/>x", "x"}, {"a$<1.5>b", "ab"}, {"a$b", "a$b"}, {"$<x>", "$<x>"}, {"$<", "$<"},
    };
    for (const pad_t &p : pads)
        EXPECT_EQ(strippad(p.in), p.out) << p.in;
}

TEST(ScreenOut, CapabilitiesFromTerminfo)
{
    struct termcase_t {
        const char *term;
        int colours;
        bool ansisgr;
    };
    static constexpr termcase_t terms[] = {
        {"xterm-256color", CL_16, true}, {"xterm", CL_8, true},      {"screen", CL_8, true},
        {"tmux-256color", CL_16, true},  {"rxvt-unicode", CL_16, true}, {"linux", CL_8, true},
        {"vt100", CL_MONO, true},        {"xterm-mono", CL_MONO, true},
    };
    for (const termcase_t &t : terms) {
        // Fresh for each terminal, so strings left from the previous one cannot satisfy the
        // checks.
        outcaps_t caps;
        std::string err;
        ASSERT_TRUE(terminal_caps(t.term, CS_UTF8, caps, err)) << t.term << ": " << err;
        EXPECT_EQ(caps.colours, t.colours) << t.term;
        EXPECT_EQ(caps.ansisgr, t.ansisgr) << t.term;
        // cup is indexed by row * 80 + column from 0, while the sequence counts from 1. Row 4,
        // column 9 gives 5;10, and the mirrored case two lines on would expose swapped parameters.
        EXPECT_EQ(caps.cup[4 * 80 + 9], "\033[5;10H") << t.term;
        EXPECT_EQ(caps.cup[24 * 80 + 79], "\033[25;80H") << t.term;
        EXPECT_EQ(caps.cup[9 * 80 + 4], "\033[10;5H") << t.term;
        EXPECT_EQ(caps.cup[4 * 80], "\033[5H") << t.term;
        EXPECT_FALSE(caps.clear.empty()) << t.term;
        EXPECT_FALSE(caps.cuf[3].empty()) << t.term;
    }
    outcaps_t caps;
    std::string err;
    EXPECT_FALSE(terminal_caps("dumb", CS_UTF8, caps, err));
    EXPECT_NE(err.find("cannot position the cursor"), std::string::npos) << err;
    EXPECT_FALSE(terminal_caps("no-such-terminal", CS_UTF8, caps, err));
    EXPECT_NE(err.find("not known"), std::string::npos) << err;
}

TEST(ScreenOut, TerminalWithoutAnsiAttributesUsesItsSgrString)
{
    // The Sun console: reverse only, by terminfo's sgr; it wraps as soon as
    // the last column is written, so the bottom-right cell would scroll.
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("sun", CS_UTF8, caps, err)) << err;
    EXPECT_EQ(caps.colours, CL_MONO);
    EXPECT_FALSE(caps.ansisgr);
    EXPECT_FALSE(caps.lastcell);
    EXPECT_EQ(attrsgr(caps, -1, canonattr(caps, 0x70)), "\033[0;7m");
    // Reverse is turned off by a full reset, as there is no separate sequence for it here.
    EXPECT_EQ(attrsgr(caps, canonattr(caps, 0x70), canonattr(caps, 0x07)), "\033[0m");
    EXPECT_EQ(attrsgr(caps, canonattr(caps, 0x07), canonattr(caps, 0x0F)), "") << "no bold to show";
}

TEST(ScreenOut, TerminfoMotionsAreTheShortestForm)
{
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("xterm-256color", CS_UTF8, caps, err)) << err;
    // cuf, cub, cuu and cud are indexed by distance, hpa and vpa by target position from 0, so
    // hpa[9] addresses column 10.
    EXPECT_EQ(caps.cuf[1], "\033[C");
    EXPECT_EQ(caps.cuf[12], "\033[12C");
    // Two backspaces take two bytes where "\033[2D" takes four; at a distance of 40 the
    // parameterised form wins.
    EXPECT_EQ(caps.cub[2], "\b\b");
    EXPECT_EQ(caps.cud[1], "\n");
    EXPECT_EQ(caps.hpa[9], "\033[10G");
    EXPECT_EQ(caps.hpa[0], "\033[1G");
    EXPECT_EQ(caps.vpa[24], "\033[25d");
    EXPECT_EQ(caps.cuu[7], "\033[7A");
    EXPECT_EQ(caps.cud[9], "\033[9B");
    EXPECT_EQ(caps.cub[40], "\033[40D");
    EXPECT_TRUE(caps.bce);
    EXPECT_EQ(caps.civis, "\033[?25l");
}

} // namespace
