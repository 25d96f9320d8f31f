// Turning the bytes a terminal sends into what getch returns, the keys of
// keys.h: ordinary characters as their CP437 code, every other key as its
// own code. Knows the key sequences of the common terminals; the
// terminal's own terminfo strings are added on top at start. Mouse
// reports (xterm's SGR form, and the old form of terminals that lack it)
// and bracketed pastes come out as KEY_MOUSE or KEY_PASTE, with their
// details kept aside, so that neither can ever act as typed keys.
//
// Esc followed by a digit, together (Alt and the digit) or within the Esc
// delay, is the function key of that number: Esc 1 ... Esc 9 are F1 ... F9
// and Esc 0 is F10, for terminals that keep a function key for themselves.
// Esc beginning a control sequence (CSI, SS3) or a key a table knows is
// that; Esc followed by anything else (a letter, Enter, another Esc) is a
// lone Esc and then that key, in order: there are no Alt keys.
//
// Pure: bytes go in, the passing of the Esc delay is reported by the
// caller, getch results come out.
#pragma once

#include "platform/cp437.h"
#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

// One sequence a terminal sends for a key, and the key's code.
struct keyseq_t {
    std::string_view seq;
    int16_t code;
};

// A group of built-in sequences that some of the terminals send.
struct keytable_t {
    std::string_view name;
    std::span<const keyseq_t> keys;
};
extern const std::span<const keytable_t> keytables;

// Characters of one paste that are kept; the rest is read and dropped.
constexpr std::size_t PASTEMAX = 1024;
// How long the rest of a key sequence or mouse report begun may take to
// come. Only a lone Esc is a key by itself, so only it is decided by the
// Esc delay; a sequence begun is never one, and a slow link may split it.
constexpr int SEQWAITMS = ESC_IDLE;
// How long a paste may pause before it counts as ended. A terminal sends
// a paste at once; a slow link may hold it up for a while.
constexpr int PASTEWAITMS = 2000;

// What keynext's last result handed out.
constexpr int KE_NONE = 0;
constexpr int KE_MOUSE = 1; // a mouse report: its details in `mouse`
constexpr int KE_PASTE = 2; // a paste: its text in `pasted`
constexpr int KE_DIGIT = 3; // a function key typed as Esc and a digit

struct keydecoder_t {
    std::map<std::string, int16_t, std::less<>> keys;
    int charset = CS_UTF8; // how bytes of 0x80 and up are read
    std::array<int16_t, 128> high{}; // CS_OTHER: CP437 byte for 0x80 + i, or -1 to drop
    std::string pend;                // an escape sequence or UTF-8 character begun
    bool aftercr = false;            // the last byte was a carriage return
    bool skipping = false;           // dropping the rest of an overlong sequence
    std::deque<int16_t> out;         // getch results ready
    bool x10 = false;                // `pend` is an old-style mouse report awaiting its three bytes

    bool pasting = false;            // inside a bracketed paste
    std::string pastebuf;            // its characters so far (CP437, no control characters)
    std::string pasteend;            // the part of the closing bracket seen so far
    std::string pasteu8;             // a UTF-8 character of it begun
    bool droppaste = false;          // the paste under way is dropped whole when it ends

    std::deque<mouse_t> mice;        // the details of the mouse reports in `out`, in order
    std::deque<std::string> pastes;  // the texts of the pastes in `out`, in order
    int lastevent = KE_NONE;
    mouse_t mouse;                   // terminal coordinates, 0-based
    std::string pasted;
};

// Sets up `kd` with every built-in table, nothing pending. `charset` is
// CS_UTF8 (characters become CP437 bytes), CS_CP437 (bytes as they come)
// or CS_OTHER (bytes through `high`, which starts all -1).
void keyinit(keydecoder_t &kd, int charset);

// Adds (or replaces) one sequence; the terminal's own terminfo keys go
// in this way. Sequences that do not start with Esc are ignored, so that
// no terminal description can take Ctrl-E, Ctrl-F or Ctrl-P away, and so
// are keys that would give KEY_MOUSE or KEY_PASTE.
void keyadd(keydecoder_t &kd, std::string_view seq, int16_t code);

// Feeds one byte from the terminal.
void keyfeed(keydecoder_t &kd, uint8_t b);

// No byte came for the delay keydelay gave: a lone Esc becomes 27,
// anything else begun is a complete known key or is dropped, and a paste
// under way ends with what came of it.
void keytimeout(keydecoder_t &kd);

// True while a sequence or a paste is begun and keytimeout may be due.
bool keywaiting(const keydecoder_t &kd);

// How long to wait for the next byte before keytimeout is due: -1 (for
// ever) when nothing is begun, PASTEWAITMS inside a paste, `escdelay`
// after a lone Esc, else SEQWAITMS.
int keydelay(const keydecoder_t &kd, int escdelay);

// The next getch result, or -1 when none is ready. Sets kd.lastevent,
// and kd.mouse or kd.pasted, when it hands out a mouse report or a paste.
int keynext(keydecoder_t &kd);

// Drops everything begun or ready.
void keyreset(keydecoder_t &kd);

// The paste under way, if any, is dropped whole when it ends: it began
// where input is not acted on. A key begun goes on as it is.
void keydroppaste(keydecoder_t &kd);

// The Esc delay in milliseconds: the ESCDELAY setting `env` (may be null)
// where it is a number, else 50.
int escdelayms(const char *env);
