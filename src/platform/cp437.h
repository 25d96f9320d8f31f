// Code page 437, the PC's screen character set: the Unicode glyph of each
// byte, the fallbacks for terminals that cannot show them, and the way
// back from a typed Unicode character to its byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character set a terminal speaks, from the locale's.
constexpr int CS_UTF8 = 0;  // UTF-8: every glyph can be shown
constexpr int CS_CP437 = 1; // IBM437 itself, as BBS terminals speak it
constexpr int CS_OTHER = 2; // anything else: line drawing and ASCII only

// Which of the three a locale's codeset name (as nl_langinfo gives it) is.
int charsetof(std::string_view codeset);

// Which of the three the user's locale (LC_ALL, LC_CTYPE, LANG) speaks,
// read without changing the program's own locale.
int usercharset();

// The glyph of every CP437 byte as a PC screen shows it: 0x01-0x1F and
// 0x7F are the IBM PC graphic characters, 0x80-0xFF the standard CP437
// characters. 0x00 holds U+0000; cp437glyph shows it blank.
extern const char32_t cp437uni[256];

// How a byte is shown where no Unicode glyph can be: `acs` is the VT100
// line-drawing character to use when the terminal has it (0 for none),
// `ascii` the nearest plain character otherwise. Never a control character.
struct cp437alt_t {
    char acs;
    char ascii;
};
extern const cp437alt_t cp437alt[256];

// The code point a cell with character `b` shows (0x00 shows as a blank).
char32_t cp437glyph(uint8_t b);

// The CP437 byte of a typed character, or -1 where CP437 has none. Only
// printable ASCII and 0x80-0xFF are given: the graphic glyphs of the
// control codes are never taken back, so typing one cannot act as Ctrl-E,
// Backspace and the like.
int unitocp437(char32_t u);

// `u` encoded in UTF-8 (at most four bytes).
std::string unitoutf8(char32_t u);

// Reading UTF-8 a byte at a time: whether `b` can start a character, and
// how many bytes the character its `lead` starts has.
bool utf8lead(uint8_t b);
std::size_t utf8len(uint8_t lead);
// Whether the second byte after `lead` keeps the character well-formed
// (no overlong forms, no surrogates, nothing past U+10FFFF).
bool utf8second(uint8_t lead, uint8_t b);

// The length of the well-formed UTF-8 character `s` starts with (1 for
// ASCII), or 0 where it starts with none: a stray or cut byte, an overlong
// form, a surrogate, a code past U+10FFFF.
std::size_t utf8charlen(std::string_view s);

enum utf8step_t { U8_MORE, U8_DONE, U8_BAD };
// Adds `b` to the character begun in `pend` (its lead byte and those since).
// U8_DONE: `u` is the character; U8_BAD: `b` cannot go on with it. Either
// way `pend` is empty again; with U8_MORE it waits for the next byte.
utf8step_t utf8step(std::string &pend, uint8_t b, char32_t &u);

// UTF-8 text (a file name, say) in CP437 as typed text is read: "?" for a
// character CP437 has no byte for, for a control code and for a byte that
// is no well-formed UTF-8.
std::string utf8tocp437(std::string_view s);

// The same, but false where any character would become "?" that way.
bool utf8tocp437exact(std::string_view s, std::string &out);
