// The CP437 tables: glyphs against the system's own IBM437 converter and
// the IBM PC glyphs of the control codes, the way back from typed
// characters, and the fallbacks for terminals without Unicode.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <set>
#include <string>

namespace {

// What iconv's IBM437 makes of one byte, as a code point; -1 if it fails.
long iconvglyph(uint8_t b)
{
    // UTF-32LE has a fixed width and byte order and no byte order mark, so one character is
    // exactly four bytes. The -2 for a missing converter stays apart from the -1 for a byte that
    // fails.
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -2;
    char in = static_cast<char>(b);
    unsigned char outbuf[8] = {};
    char *ip = &in, *op = reinterpret_cast<char *>(outbuf);
    std::size_t il = 1, ol = sizeof outbuf;
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Four of the eight output bytes left over means that exactly one code point was written.
    if (r == static_cast<std::size_t>(-1) || ol != 4)
        return -1;
    // Puts the bytes together lowest first: for 0x82 they are E9 00 00 00, which gives 0xE9, é.
    return outbuf[0] | outbuf[1] << 8 | outbuf[2] << 16 | outbuf[3] << 24;
}

TEST(Cp437, PrintableBytesMatchTheSystemsIbm437)
{
    // Any byte would do as a probe, since -2 depends only on opening the converter.
    if (iconvglyph('A') == -2)
        GTEST_SKIP() << "no IBM437 converter";
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F)
            continue; // DEL: a control code there, the house on the PC screen
        EXPECT_EQ(static_cast<long>(cp437uni[b]), iconvglyph(static_cast<uint8_t>(b))) << "byte " << b;
    }
}

TEST(Cp437, ControlCodesShowThePcGlyphs)
{
    static constexpr char32_t pc[32] = {
        0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    };
    // Starts at 1 because byte 0 has no glyph of its own; cp437glyph() has to show it as a blank,
    // checked below.
    for (int b = 1; b < 32; ++b)
        EXPECT_EQ(cp437uni[b], pc[b]) << "byte " << b;
    EXPECT_EQ(cp437uni[0x7F], U'\u2302');
    EXPECT_EQ(cp437glyph(0x00), U' ');
}

TEST(Cp437, SpotChecks)
{
    struct spot_t {
        uint8_t b;
        char32_t u;
    };
    static constexpr spot_t spots[] = {
        {0x01, U'☺'}, {0x03, U'♥'}, {0x0A, U'◙'}, {0x10, U'►'}, {0x1B, U'←'}, {0x7F, U'⌂'},
        {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'},
        {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xEA, U'Ω'},
        {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const spot_t &s : spots) {
        // The cast to int makes a failure print the byte's number, as a uint8_t would be printed
        // as a character.
        EXPECT_EQ(cp437uni[s.b], s.u) << "byte " << int(s.b);
        EXPECT_EQ(cp437glyph(s.b), s.u) << "byte " << int(s.b);
    }
}

TEST(Cp437, EveryByteHasItsOwnGlyph)
{
    std::set<char32_t> seen;
    // insert() reports false for a glyph already seen. A shared glyph would make the way back in
    // unitocp437() ambiguous.
    for (int b = 1; b < 256; ++b)
        EXPECT_TRUE(seen.insert(cp437uni[b]).second) << "byte " << b;
}

TEST(Cp437, TypedCharactersMapBackToTheirBytes)
{
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F)
            continue;
        EXPECT_EQ(unitocp437(cp437uni[b]), b) << "byte " << b;
    }
    // The glyphs of the control codes never come back as control codes:
    // a typed ♣ must not insert a token as Ctrl-E would, ⌂ must not erase.
    for (int b = 1; b < 0x20; ++b)
        EXPECT_EQ(unitocp437(cp437uni[b]), -1) << "byte " << b;
    EXPECT_EQ(unitocp437(U'⌂'), -1);
    // Code points below 0x100 must not slip through as bytes of the same value: U+009B is a
    // control character, while byte 0x9B is a printable glyph in CP437.
    for (char32_t u : {U'\0', U'\x05', U'\x1B', U'\x7F', U'\u0080', U'\u009B', U'€', U'ő', U'😀', U'\uFFFD'})
        EXPECT_EQ(unitocp437(u), -1) << "U+" << std::hex << static_cast<unsigned>(u);
}

TEST(Cp437, FallbacksArePrintableAscii)
{
    // The characters that select a glyph in the VT100 line-drawing set. An acs of 0 means there is
    // none, so the search below skips it.
    const std::string vt100 = "`afgjklmnopqrstuvwxyz{|}~+,-.0h";
    for (int b = 0; b < 256; ++b) {
        char a = cp437alt[b].ascii;
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << b;
        if (cp437alt[b].acs) {
            EXPECT_NE(vt100.find(cp437alt[b].acs), std::string::npos) << "byte " << b;
        }
        // Plain text has to survive the ASCII fallback unchanged.
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(a, static_cast<char>(b));
        }
    }
}

TEST(Cp437, BoxDrawingFallsBackToLineDrawing)
{
    struct box_t {
        uint8_t b;
        char acs, ascii;
    };
    // Double lines share the single-line acs forms, as that set has no double ones; in ASCII, '='
    // still marks the double horizontal.
    static constexpr box_t boxes[] = {
        {0xC4, 'q', '-'}, {0xCD, 'q', '='}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xDA, 'l', '+'},
        {0xC9, 'l', '+'}, {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xC0, 'm', '+'}, {0xC8, 'm', '+'},
        {0xD9, 'j', '+'}, {0xBC, 'j', '+'}, {0xC3, 't', '+'}, {0xB4, 'u', '+'}, {0xC2, 'w', '+'},
        {0xC1, 'v', '+'}, {0xC5, 'n', '+'}, {0xCE, 'n', '+'}, {0xB1, 'a', '#'}, {0xDB, '0', '#'},
    };
    for (const box_t &x : boxes) {
        EXPECT_EQ(cp437alt[x.b].acs, x.acs) << "byte " << int(x.b);
        EXPECT_EQ(cp437alt[x.b].ascii, x.ascii) << "byte " << int(x.b);
    }
    // Every box-drawing byte has a line-drawing form.
    for (int b = 0xB3; b <= 0xDA; ++b)
        EXPECT_NE(cp437alt[b].acs, 0) << "byte " << b;
    // Letters lose their accent, and the no-break space at 0xFF becomes a plain blank.
    EXPECT_EQ(cp437alt[0x82].ascii, 'e');
    EXPECT_EQ(cp437alt[0x00].ascii, ' ');
    EXPECT_EQ(cp437alt[0xFF].ascii, ' ');
}

TEST(Cp437, Utf8Encoding)
{
    // One sample for each UTF-8 length, from one byte to four.
    EXPECT_EQ(unitoutf8(U'A'), "A");
    EXPECT_EQ(unitoutf8(U'é'), "\xC3\xA9");
    EXPECT_EQ(unitoutf8(U'─'), "\xE2\x94\x80");
    EXPECT_EQ(unitoutf8(U'😀'), "\xF0\x9F\x98\x80");
}

TEST(Cp437, LocaleCharsets)
{
    struct cs_t {
        const char *name;
        int cs;
    };
    // Case and hyphens must not matter, as "utf8" and "ibm-437" show. ANSI_X3.4-1968 is the name
    // glibc reports for plain ASCII in the C locale.
    static constexpr cs_t sets[] = {
        {"UTF-8", CS_UTF8},      {"utf8", CS_UTF8},           {"IBM437", CS_CP437},
        {"CP437", CS_CP437},     {"ibm-437", CS_CP437},       {"ANSI_X3.4-1968", CS_OTHER},
        {"ISO-8859-1", CS_OTHER}, {"KOI8-R", CS_OTHER},       {"", CS_OTHER},
    };
    for (const cs_t &s : sets)
        EXPECT_EQ(charsetof(s.name), s.cs) << s.name;
}

} // namespace
