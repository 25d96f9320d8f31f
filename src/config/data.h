// The configuration record of KOLP.CFG, its constant tables and defaults.
//
// Every text of the record holds code page 437 bytes, or is absent.
// Absent and empty are different states: the writer treats some fields
// differently for the two.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using text_t = std::optional<std::string>;

constexpr int16_t MAX_ARCS = 15;
constexpr int16_t MAX_LINES = 4;
constexpr int16_t MAX_PROTOS = 36;
constexpr int16_t MAX_IGNORES = 8;
constexpr int16_t MAX_COLORSLOTS = 10;
constexpr int16_t MAX_COLORS = 15;
constexpr int16_t MAX_EXTLEN = 3;    // archive tag and created extension
constexpr int16_t MAX_DESCRLEN = 65; // the reader keeps no more of a description

// One archiver command of up to four lines; lines 0..lines-1 are present.
struct cmd_t {
    int16_t lines = 0;
    std::array<text_t, MAX_LINES> cmd{};
    bool operator==(const cmd_t &) const = default;
};

// One archiver definition.
struct arc_t {
    text_t arctag;
    text_t descr;
    text_t ident;
    int16_t identpos = 0; // no keyword, field or line sets it: 0 throughout
    cmd_t unarccmd;
    cmd_t arccmd;
    cmd_t testcmd;
    cmd_t commentcmd;
    text_t createsext;
    int16_t any = 0;     // as identpos: 0 throughout
    int16_t doit = 0;    // 0 throughout
    int16_t checked = 0; // 0 throughout
    bool operator==(const arc_t &) const = default;
};

// One protocol definition: the external protocol's command line.
struct proto_t {
    text_t protocol;
    bool operator==(const proto_t &) const = default;
};

struct data_t {
    int16_t archives = 0;
    std::array<arc_t, MAX_ARCS> arcdata{};
    int16_t ansi = 0;
    int16_t recurse = 0;
    int16_t dorecurse = 0; // no keyword, field or line sets it: 0 throughout
    int16_t detectwait = 0;
    text_t txtmenu;
    text_t ansimenu;
    text_t workpath;
    text_t temppath;
    text_t bbs;
    text_t sysop;
    std::array<int16_t, MAX_COLORSLOTS> color{};
    int16_t clearscreen = 0;
    int16_t protocols = 0;
    std::array<proto_t, MAX_PROTOS> protocol{};
    int16_t ignores = 0;
    std::array<text_t, MAX_IGNORES> ignore{};
    // The same settings, member by member: what a session compares with
    // the record as read or saved to know whether anything was changed.
    bool operator==(const data_t &) const = default;
};

// The one configuration record; every screen edits it in place.
extern data_t data;

// Keyword numbers: the settings of the file, each declared once in the
// table of settings (table.h).
enum keyid_t : int16_t {
    KW_BBS,
    KW_SYSOP,
    KW_TEMPPATH,
    KW_USEANSI,
    KW_DETECTWAIT,
    KW_WORKPATH,
    KW_DEFINEARC,
    KW_ARCCOMMENT,
    KW_UNARCCMD,
    KW_ARCCMD,
    KW_TESTCMD,
    KW_COMMENTCMD,
    KW_CREATES,
    KW_TXTMENU,
    KW_ANSIMENU,
    KW_RECURSE,
    KW_ARROWCOLOR, // the ten colour keywords, in slot order
    KW_FILENAMECOLOR,
    KW_FILEOTHERCOLOR,
    KW_COMMANDCOLOR,
    KW_PROMPTCOLOR,
    KW_INPUTCOLOR,
    KW_BANNERCOLOR,
    KW_COMMENTCOLOR,
    KW_OPTIONCOLOR,
    KW_LINECOLOR,
    KW_CLEARSCREEN,
    KW_DEFINEPROTOCOL,
    KW_IGNOREFILE,
    KW_IDENT,
    KW_COUNT
};

// Parallel colour tables, indexed by colour number 0..14. There is no black.
constexpr std::array<std::string_view, MAX_COLORS> colors = {
    "Red",   "Green", "Brown",   "Blue",   "Magenta", "Cyan",      "LtGrey", "Grey",
    "LtRed", "LtGreen", "Yellow", "LtBlue", "LtMagenta", "LtCyan", "White",
};
constexpr std::array<int16_t, MAX_COLORS> attribs = {4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::array<std::string_view, MAX_COLORS> ansis = {
    "0;31", "0;32", "0;33", "0;34", "0;35", "0;36", "0;37", "30;1",
    "31;1", "32;1", "33;1", "34;1", "35;1", "36;1", "37;1",
};

// Gives every field of `data` its default. Meant for the start of the run.
void cleardata();

// Command `block` 0..3 of a definition, in the panel's order: add,
// extract, test, comment.
cmd_t &arccommand(arc_t &a, int16_t block);

// The archiver definition as the definition editor leaves it after an
// edit: empty texts absent, each command's lines closed up without gaps
// and counted again.
void tidyarc(arc_t &a);

// An empty definition put in at `at`, the ones from there on moving down
// (Ins on the archiver list; the caller sees that there is room); the one
// at `at` taken out, the ones after it moving up (Del).
void insertarc(int16_t at);
void deletearc(int16_t at);

// A text counts as set when it is present and not empty.
inline bool isset(const text_t &t) { return t && !t->empty(); }
