/*
 * Converts text between CP437 bytes and Unicode, and reads and writes UTF-8. One table, indexed by
 * byte, serves both directions: showing a byte looks it up directly, while taking a typed
 * character back searches it. UTF-8 input goes byte by byte through a small state machine whose
 * only state is the caller's `pend` string, and each finished character is then searched for in
 * the table. A byte may begin a character in `pend` only if utf8lead accepts it, since the length
 * and second-byte tests rely on that.
 */
#include "platform/cp437.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

// The position of an entry is its byte, so an entry added or dropped would shift all that follow.
// The header's extern declaration, seen first, is what gives this constexpr table external
// linkage.
constexpr char32_t cp437uni[256] = {
    // 0x00-0x1F: the PC's glyphs for the control codes
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7F: ASCII, with the house for DEL
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80-0xFF
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The VT100 line-drawing set has single lines only, so the double and
// mixed box pieces fall back to the single piece of the same shape.
constexpr cp437alt_t cp437alt[256] = {
    {0, ' '},   {0, 'o'},   {0, 'o'},   {0, '*'},   {'`', '*'}, {0, '*'},   {0, '*'},   {'~', '*'},
    {0, '#'},   {0, 'o'},   {0, '#'},   {0, 'm'},   {0, 'f'},   {0, 'd'},   {0, 'd'},   {0, '*'},
    {'+', '>'}, {',', '<'}, {0, '|'},   {0, '!'},   {0, 'P'},   {0, 'S'},   {0, '_'},   {0, '|'},
    {'-', '^'}, {'.', 'v'}, {'+', '>'}, {',', '<'}, {0, 'L'},   {0, '-'},   {'-', '^'}, {'.', 'v'},
    {0, ' '},   {0, '!'},   {0, '"'},   {0, '#'},   {0, '$'},   {0, '%'},   {0, '&'},   {0, '\''},
    {0, '('},   {0, ')'},   {0, '*'},   {0, '+'},   {0, ','},   {0, '-'},   {0, '.'},   {0, '/'},
    {0, '0'},   {0, '1'},   {0, '2'},   {0, '3'},   {0, '4'},   {0, '5'},   {0, '6'},   {0, '7'},
    {0, '8'},   {0, '9'},   {0, ':'},   {0, ';'},   {0, '<'},   {0, '='},   {0, '>'},   {0, '?'},
    {0, '@'},   {0, 'A'},   {0, 'B'},   {0, 'C'},   {0, 'D'},   {0, 'E'},   {0, 'F'},   {0, 'G'},
    {0, 'H'},   {0, 'I'},   {0, 'J'},   {0, 'K'},   {0, 'L'},   {0, 'M'},   {0, 'N'},   {0, 'O'},
    {0, 'P'},   {0, 'Q'},   {0, 'R'},   {0, 'S'},   {0, 'T'},   {0, 'U'},   {0, 'V'},   {0, 'W'},
    {0, 'X'},   {0, 'Y'},   {0, 'Z'},   {0, '['},   {0, '\\'},  {0, ']'},   {0, '^'},   {0, '_'},
    {0, '`'},   {0, 'a'},   {0, 'b'},   {0, 'c'},   {0, 'd'},   {0, 'e'},   {0, 'f'},   {0, 'g'},
    {0, 'h'},   {0, 'i'},   {0, 'j'},   {0, 'k'},   {0, 'l'},   {0, 'm'},   {0, 'n'},   {0, 'o'},
    {0, 'p'},   {0, 'q'},   {0, 'r'},   {0, 's'},   {0, 't'},   {0, 'u'},   {0, 'v'},   {0, 'w'},
    {0, 'x'},   {0, 'y'},   {0, 'z'},   {0, '{'},   {0, '|'},   {0, '}'},   {0, '~'},   {0, '^'},
    // 0x80-0xBF
    {0, 'C'},   {0, 'u'},   {0, 'e'},   {0, 'a'},   {0, 'a'},   {0, 'a'},   {0, 'a'},   {0, 'c'},
    {0, 'e'},   {0, 'e'},   {0, 'e'},   {0, 'i'},   {0, 'i'},   {0, 'i'},   {0, 'A'},   {0, 'A'},
    {0, 'E'},   {0, 'a'},   {0, 'A'},   {0, 'o'},   {0, 'o'},   {0, 'o'},   {0, 'u'},   {0, 'u'},
    {0, 'y'},   {0, 'O'},   {0, 'U'},   {0, 'c'},   {'}', 'L'}, {0, 'Y'},   {0, 'P'},   {0, 'f'},
    {0, 'a'},   {0, 'i'},   {0, 'o'},   {0, 'u'},   {0, 'n'},   {0, 'N'},   {0, 'a'},   {0, 'o'},
    {0, '?'},   {0, '-'},   {0, '-'},   {0, '%'},   {0, '%'},   {0, '!'},   {0, '<'},   {0, '>'},
    {'a', ':'}, {'a', '#'}, {'a', '#'}, {'x', '|'}, {'u', '+'}, {'u', '+'}, {'u', '+'}, {'k', '+'},
    {'k', '+'}, {'u', '+'}, {'x', '|'}, {'k', '+'}, {'j', '+'}, {'j', '+'}, {'j', '+'}, {'k', '+'},
    // 0xC0-0xFF
    {'m', '+'}, {'v', '+'}, {'w', '+'}, {'t', '+'}, {'q', '-'}, {'n', '+'}, {'t', '+'}, {'t', '+'},
    {'m', '+'}, {'l', '+'}, {'v', '+'}, {'w', '+'}, {'t', '+'}, {'q', '='}, {'n', '+'}, {'v', '+'},
    {'v', '+'}, {'w', '+'}, {'w', '+'}, {'m', '+'}, {'m', '+'}, {'l', '+'}, {'l', '+'}, {'n', '+'},
    {'n', '+'}, {'j', '+'}, {'l', '+'}, {'0', '#'}, {0, '_'},   {0, '['},   {0, ']'},   {0, '-'},
    {0, 'a'},   {0, 'B'},   {0, 'G'},   {'{', 'p'}, {0, 'E'},   {0, 's'},   {0, 'u'},   {0, 't'},
    {0, 'O'},   {0, 'O'},   {0, 'O'},   {0, 'd'},   {0, '8'},   {0, 'o'},   {0, 'e'},   {0, 'n'},
    {0, '='},   {'g', '+'}, {'z', '>'}, {'y', '<'}, {0, '('},   {0, ')'},   {0, '/'},   {0, '~'},
    {'f', 'o'}, {'~', '.'}, {0, '.'},   {0, 'v'},   {0, 'n'},   {0, '2'},   {0, '#'},   {0, ' '},
};

// Byte 0 is the one exception to a plain lookup; a uint8_t cannot index past the 256 entries.
char32_t cp437glyph(uint8_t b) { return b == 0 ? U' ' : cp437uni[b]; }

// Searches the table from 0x20 up, passing over 0x7F. U+00E9 is found at 0x82, whereas U+2302, the
// house, and U+00B6, held only at 0x14, give -1.
int unitocp437(char32_t u)
{
    // The control codes' places hold glyphs that a typed character never stands for.
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F && cp437uni[b] == u)
            return b;
    // The result is an int so that failure stays distinct from byte 0xFF, which is a valid answer
    // (U+00A0).
    return -1;
}

// The size of `u` picks one to four bytes; the lead byte takes the top bits and each later byte
// six more. U+00E9 becomes C3 A9, and U+2588 becomes E2 96 88.
std::string unitoutf8(char32_t u)
{
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

// Compares the name with hyphens and underscores dropped and letters raised, so "utf-8", "UTF8"
// and "Utf_8" are all one. An unknown or empty name falls to CS_OTHER.
int charsetof(std::string_view codeset)
{
    std::string n;
    // Letters are raised by hand, for ASCII only, so the result does not depend on the locale in
    // force.
    for (char c : codeset)
        if (c != '-' && c != '_')
            n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (n == "UTF8")
        return CS_UTF8;
    if (n == "IBM437" || n == "CP437" || n == "437" || n == "CSPC8CODEPAGE437")
        return CS_CP437;
    return CS_OTHER;
}

// Builds a separate locale object from the environment and asks that for its codeset, which leaves
// the global locale alone.
int usercharset()
{
    // Fails where the environment names a locale the system does not have; plain ASCII and line
    // drawing are then assumed.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!loc)
        return CS_OTHER;
    // The name must be judged before freelocale, as the string may not outlive the locale object.
    int cs = charsetof(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return cs;
}

// 0x80-0xBF only continue a character, 0xC0 and 0xC1 could start nothing but overlong forms, and
// 0xF5 up would pass U+10FFFF.
bool utf8lead(uint8_t b) { return b >= 0xC2 && b <= 0xF4; }

// Meaningful only for a byte utf8lead accepts: an ASCII byte would give 2 here, not 1.
std::size_t utf8len(uint8_t lead) { return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Four lead bytes narrow the range of the byte after them; the general continuation test comes
// first, so each special case needs to check one bound only.
bool utf8second(uint8_t lead, uint8_t b)
{
    if ((b & 0xC0) != 0x80)
        return false;
    // E0 80 to E0 9F would spell codes below U+0800, which fit in two bytes.
    if (lead == 0xE0)
        return b >= 0xA0;
    // ED A0 and up would spell the surrogates, U+D800 to U+DFFF.
    if (lead == 0xED)
        return b < 0xA0;
    // F0 80 to F0 8F would spell codes below U+10000, which fit in three bytes.
    if (lead == 0xF0)
        return b >= 0x90;
    // F4 90 would already be U+110000.
    if (lead == 0xF4)
        return b < 0x90;
    return true;
}

std::size_t utf8charlen(std::string_view s)
{
    // The cast matters where char is signed: 0xC3 would otherwise compare as a negative number.
    auto b = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    if (s.empty())
        return 0;
    if (b(0) < 0x80)
        return 1;
    if (!utf8lead(b(0)))
        return 0;
    const std::size_t len = utf8len(b(0));
    // The size is tested first, so b(1) is never read past the end of a cut character.
    if (s.size() < len || !utf8second(b(0), b(1)))
        return 0;
    // From the third byte on, the full continuation range is allowed.
    for (std::size_t i = 2; i < len; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return len;
}

// `pend` must already hold a lead byte, as its first byte is read unchecked. `u` is set only when
// U8_DONE is returned.
utf8step_t utf8step(std::string &pend, uint8_t b, char32_t &u)
{
    auto lead = static_cast<uint8_t>(pend[0]);
    bool ok = pend.size() == 1 ? utf8second(lead, b) : (b & 0xC0) == 0x80;
    // The refused byte is not kept, so the caller has to look at it again as a possible start of
    // its own.
    if (!ok) {
        pend.clear();
        return U8_BAD;
    }
    pend += static_cast<char>(b);
    if (pend.size() < utf8len(lead))
        return U8_MORE;
    // The mask strips the length marker from the lead byte, leaving 5, 4 or 3 bits. For E2 96 88,
    // `u` starts as 2, becomes 0x96, then 0x2588.
    u = lead & (lead < 0xE0 ? 0x1F : lead < 0xF0 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < pend.size(); ++i)
        u = (u << 6) | (static_cast<uint8_t>(pend[i]) & 0x3F);
    pend.clear();
    return U8_DONE;
}

namespace {

// utf8tocp437, counting in `lost` the characters that became "?" for want of a byte.
std::string tocp437(std::string_view s, std::size_t &lost)
{
    std::string out, pend;
    auto bad = [&] {
        out += '?';
        ++lost;
    };
    auto put = [&](char32_t u) {
        int b = unitocp437(u);
        if (b >= 0)
            out += static_cast<char>(b);
        else
            bad();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        // While a character is open, the byte belongs to it unless utf8step refuses it.
        if (!pend.empty()) {
            char32_t u = 0;
            utf8step_t step = utf8step(pend, b, u);
            if (step == U8_DONE)
                put(u);
            if (step != U8_BAD)
                continue;
            // E2 96 41 thus gives "?A": one "?" for the two bytes begun, and the A is kept.
            bad(); // the character begun; `b` starts afresh
        }
        // U+FFFD has no CP437 byte, so a stray byte becomes a counted "?" through the same path as
        // an unmappable character.
        if (utf8lead(b))
            pend += static_cast<char>(b);
        else
            put(b < 0x80 ? b : 0xFFFD);
    }
    // The text ended inside a character.
    if (!pend.empty())
        bad();
    return out;
}

} // namespace

std::string utf8tocp437(std::string_view s)
{
    std::size_t lost = 0;
    return tocp437(s, lost);
}

// Relies on the count rather than on looking for "?" in the result, so a "?" truly in `s` does not
// make it fail. `out` is overwritten even when the answer is false.
bool utf8tocp437exact(std::string_view s, std::string &out)
{
    std::size_t lost = 0;
    out = tocp437(s, lost);
    return lost == 0;
}
