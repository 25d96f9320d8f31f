// Turning the bytes a terminal sends into what getch returns: ordinary
// characters as their CP437 code, extended keys as 0 followed by the PC
// scan code. Knows the key sequences of the common terminals; the
// terminal's own terminfo strings are added on top at start.
//
// Pure: bytes go in, the passing of the Esc delay is reported by the
// caller, getch results come out.
#pragma once

#include "platform/cp437.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

// Scan codes of extended keys the screens never use but a terminal sends.
constexpr int16_t SCAN_NUL = 0x03;     // Ctrl-@ (a 0 byte)
constexpr int16_t SCAN_BACKTAB = 0x0F; // Shift-Tab
constexpr int16_t SCAN_CENTER = 0x4C;  // keypad 5 with NumLock off

// One sequence a terminal sends for a key, and the getch result for it:
// 0 then `code` when `ext`, else the character `code`.
struct keyseq_t {
    std::string_view seq;
    int16_t code;
    bool ext;
};

// A group of built-in sequences that some of the terminals send.
struct keytable_t {
    std::string_view name;
    std::span<const keyseq_t> keys;
};
extern const std::span<const keytable_t> keytables;

// Scan codes of a key with Shift, Ctrl and Alt held, as the PC keyboard
// BIOS gives them.
struct keymods_t {
    int16_t base, shift, ctrl, alt;
};
extern const std::span<const keymods_t> keymods;

struct keyval_t {
    int16_t code;
    bool ext;
};

struct keydecoder_t {
    std::map<std::string, keyval_t, std::less<>> keys;
    int charset = CS_UTF8; // how bytes of 0x80 and up are read
    std::array<int16_t, 128> high{}; // CS_OTHER: CP437 byte for 0x80 + i, or -1 to drop
    std::string pend;                // an escape sequence or UTF-8 character begun
    bool aftercr = false;            // the last byte was a carriage return
    bool skipping = false;           // dropping the rest of an overlong sequence
    std::deque<int16_t> out;         // getch results ready
};

// Sets up `kd` with every built-in table, nothing pending. `charset` is
// CS_UTF8 (characters become CP437 bytes), CS_CP437 (bytes as they come)
// or CS_OTHER (bytes through `high`, which starts all -1).
void keyinit(keydecoder_t &kd, int charset);

// Adds (or replaces) one sequence; the terminal's own terminfo keys go
// in this way. Sequences that do not start with Esc are ignored, so that
// no terminal description can take Ctrl-E, Ctrl-F or Ctrl-P away.
void keyadd(keydecoder_t &kd, std::string_view seq, int16_t code, bool ext);

// Feeds one byte from the terminal.
void keyfeed(keydecoder_t &kd, uint8_t b);

// No byte came for the Esc delay: a lone Esc becomes 27, anything else
// begun is a complete known key or is dropped.
void keytimeout(keydecoder_t &kd);

// True while a sequence is begun and keytimeout may be due.
bool keywaiting(const keydecoder_t &kd);

// The next getch result, or -1 when none is ready.
int keynext(keydecoder_t &kd);

// Drops everything begun or ready.
void keyreset(keydecoder_t &kd);

// The Esc delay in milliseconds: the ESCDELAY setting `env` (may be null)
// where it is a number, else 50.
int escdelayms(const char *env);
