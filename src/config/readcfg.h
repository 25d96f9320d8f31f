// Reading KOLP.CFG into `data`: locating the file, the line grammar and
// the helpers the parser is built from.
#pragma once

#include "config/data.h"
#include "config/fileid.h"
#include "config/table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Results of the reader: 0 at the end of the file (or when there is no
// file), else the first rule a line broke. There is no -8.
constexpr int16_t RD_OK = 0;
constexpr int16_t RD_LONGTAG = -1;      // Definearc value longer than 3 characters
constexpr int16_t RD_MANYARCS = -2;     // Definearc while 15 archivers are defined
constexpr int16_t RD_MANYLINES = -3;    // a command line beyond the fourth
constexpr int16_t RD_LONGEXT = -4;      // Creates value longer than 3 characters
constexpr int16_t RD_BADCOLOR = -5;     // not one of the fifteen colour names
constexpr int16_t RD_MANYPROTOS = -6;   // DefineProtocol while 36 are defined
constexpr int16_t RD_MANYIGNORES = -7;  // IgnoreFile word while 8 are stored
constexpr int16_t RD_BADKEYWORD = -9;   // the line's first word is no keyword

// Longest piece of a physical line taken as one line: a keyword line, and
// the continuation line of a command. The rest of a longer line is read as
// a line of its own.
constexpr size_t KEYLINE_MAX = 158;
constexpr size_t CONTLINE_MAX = 159;


// A file far larger than any configuration is read no further than this.
constexpr int64_t READ_MAX = 1 << 20;

// Where the settings stand in the file: the physical line (from 1) of the
// line that set each one last, 0 where the file did not set it.
struct cfgwhere_t {
    std::array<int32_t, KW_COUNT> key{};                       // the file-wide keywords
    std::array<int32_t, MAX_ARCS> arc{};                       // each archiver's DefineArc line
    std::array<std::array<int32_t, KW_COUNT>, MAX_ARCS> arckey{}; // an archiver's own keywords (a command's first line)
    std::array<int32_t, MAX_PROTOS> protocol{};                // each DefineProtocol line
    std::array<int32_t, MAX_IGNORES> ignore{};                 // the IgnoreFile line of each slot
};

// A bad line that a reading on past bad lines passed over: where, which
// rule it broke, and the word it is reported by.
struct badline_t {
    int32_t line = 0;
    int16_t result = RD_OK;
    std::string word;
};

struct readinfo_t {
    std::string path;   // the file read, or the name that is no file; empty when none was found
    int32_t line = 0;   // physical line (from 1) where reading stopped early, else 0
    std::string error;  // the system's reason when the file was found but could not be read
    // Reading stopped before the end of the file: at a bad line, at an
    // end-of-file mark (Ctrl-Z) with more than white space after it, or at
    // READ_MAX. What follows is not in `data`, so a save over the file
    // keeps it first.
    bool incomplete = false;
    // Why reading stopped early, in the message window's words, naming the
    // offending word: unknown keyword "Sysopp". Empty when it did not.
    std::string reason;
    std::string word; // the offending word alone, as read, where there is one
    // The name met first is no regular file: "a directory", "a FIFO", "a
    // device", "a socket"; it is neither read nor replaced. Empty otherwise.
    std::string notfile;
    cfgwhere_t where; // where what was read stands
    fileid_t id; // the version read; id.exists false when no file was read
    // The bytes of the version read, when it is at most READ_MAX long.
    std::optional<std::string> bytes;
    // Reading on past bad lines (readconfigtext's `readon`): each bad line
    // passed over, in file order. Reading that stops leaves it empty.
    std::vector<badline_t> skipped;
};

// Locates `file` and reads it into `data`, adding to what is there. The
// name met first is the one savename gives; when it names no regular file,
// nothing is read and `info->notfile` says what it is; when it names
// nothing, the file is looked for as findconfig says. Reading ends at the
// first bad line, at a Ctrl-Z, or for a file larger than READ_MAX at its
// last line end within READ_MAX; every byte is hashed into `info->id` all
// the same. Returns RD_OK at the end of the file, when no file is read, or
// when reading ends early for a reason other than a bad line (as
// `info->incomplete` tells), else the negative result of the bad line;
// what was stored before that line stays.
int16_t readconfig(const char *file, readinfo_t *info = nullptr);

// The same parser over text in memory: carriage returns are dropped, a
// Ctrl-Z ends the text. Of `info` it sets only `where`, and `line`,
// `incomplete`, `reason` and `word` for a bad line; what the text does not hold (what a
// Ctrl-Z hides, a file's bytes past READ_MAX) is readconfig's to tell.
// With `readon`, a bad line is passed over instead (what it stored
// before it broke its rule stays) and noted in `info->skipped`, and the
// text is read to its end: RD_OK. The editor never reads that way; the
// check reports every bad line with it, and a save that drops bad lines
// reads with it.
int16_t readconfigtext(std::string_view bytes, readinfo_t *info = nullptr, bool readon = false);

// The reason for a bad line passed over, in the message window's words.
std::string badreason(const badline_t &b);

// Plain words for a result code, e.g. "unknown keyword"; "" for RD_OK.
const char *readerror(int16_t result);

// The first regular file named `file`: in the current directory, else in
// each directory of PATH in order; in each directory the exact name first,
// else a name that matches it without regard to ASCII letter case. A name
// with a "/" is that file only. "" if none.
std::string findconfig(const char *file);

// The name to save under in the current directory: the entry there that
// matches `file` (exactly, else without regard to letter case), else `file`.
std::string savename(const char *file);

// Normalises in place: cuts at the first ";", drops leading and trailing
// white space and turns each inner run of it into one blank.
std::string &strfix(std::string &str);

// Proper-cases in place: a letter is lower case when the character before it
// is a letter, upper case otherwise. Other characters are left alone.
std::string &fixname(std::string &str);

// Takes the next blank-delimited word, the separator, off the front of
// `rest` (leaving what follows its blank) and tells whether it starts with
// "=": 1 if so, else 0.
int16_t checkeq(std::string_view &rest);
