// Arbitrary bytes as KOLP.CFG: the reader must not crash, must leave a
// record every screen can work with, and saving what it read must give a
// file that reads back to the very same save.
#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Reports on stderr and ends the process with abort(), which the fuzzer records as a crash on the
// current input. Unlike assert, it also works in builds that define NDEBUG.
void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// What the reader stores is one normalised line of a text file.
bool plain(const text_t &t)
{
    // The length 4 is needed because the set begins with NUL: without it the view would end there,
    // be empty and match nothing. An absent text passes.
    return !t || t->find_first_of(std::string_view("\0\r\n\x1a", 4)) == std::string::npos;
}

void checkcmd(const cmd_t &c, bool inuse)
{
    // Covers every slot of the array, also those past c.lines, which the presence test at the end
    // does not look at.
    for (const text_t &line : c.cmd)
        require(plain(line), "command line holds a line end, NUL or Ctrl-Z");
    if (!inuse) {
        require(c.lines == 0, "free archiver slot has command lines");
        for (const text_t &line : c.cmd)
            require(!line, "free archiver slot holds a command text");
        return;
    }
    // Must come before the loop, which uses the count as an index. With lines == 2, cmd[0] and
    // cmd[1] must be present.
    require(c.lines >= 0 && c.lines <= MAX_LINES, "command line count out of range");
    for (int16_t i = 0; i < c.lines; ++i)
        require(c.cmd[static_cast<size_t>(i)].has_value(), "command line in use is absent");
}

// Checks the global record, so it runs after each read, before cleardata() or another read
// replaces the contents.
void checkrecord()
{
    // The slot loops below compare their index with these counts to tell used slots from free
    // ones, so the ranges are settled first. A count may equal its maximum; a colour is an index
    // and may not.
    require(data.archives >= 0 && data.archives <= MAX_ARCS, "archiver count out of range");
    require(data.protocols >= 0 && data.protocols <= MAX_PROTOS, "protocol count out of range");
    require(data.ignores >= 0 && data.ignores <= MAX_IGNORES, "ignore count out of range");
    for (int16_t v : {data.ansi, data.recurse, data.clearscreen})
        require(v == 0 || v == 1, "flag other than 0 or 1");
    require(data.dorecurse == 0, "dorecurse set");
    for (int16_t c : data.color)
        require(c >= 0 && c < MAX_COLORS, "colour index out of range");
    for (const text_t *t : {&data.txtmenu, &data.ansimenu, &data.workpath, &data.temppath, &data.bbs, &data.sysop})
        require(plain(*t), "setting holds a line end, NUL or Ctrl-Z");

    for (size_t i = 0; i < MAX_ARCS; ++i) {
        const arc_t &a = data.arcdata[i];
        bool inuse = static_cast<int16_t>(i) < data.archives;
        require(a.identpos == 0 && a.any == 0 && a.doit == 0 && a.checked == 0, "unused archiver field set");
        for (const text_t *t : {&a.arctag, &a.descr, &a.ident, &a.createsext}) {
            require(plain(*t), "archiver text holds a line end, NUL or Ctrl-Z");
            require(inuse || !*t, "free archiver slot holds a text");
        }
        if (inuse) {
            // Only the tag is compulsory. The extension and description may be absent, and are
            // measured only when present.
            require(a.arctag.has_value() && a.arctag->size() <= MAX_EXTLEN, "archive tag absent or too long");
            require(!a.createsext || a.createsext->size() <= MAX_EXTLEN, "created extension too long");
            require(!a.descr || a.descr->size() <= MAX_DESCRLEN, "description too long");
        }
        for (const cmd_t *c : {&a.unarccmd, &a.arccmd, &a.testcmd, &a.commentcmd})
            checkcmd(*c, inuse);
    }
    for (size_t i = 0; i < MAX_PROTOS; ++i) {
        const text_t &p = data.protocol[i].protocol;
        // Equality tests both directions: with protocols == 3, slots 0 to 2 must hold a text and
        // the rest must not, so a gap fails as surely as a leftover.
        require(p.has_value() == (static_cast<int16_t>(i) < data.protocols), "protocol slots and count disagree");
        require(plain(p), "protocol holds a line end, NUL or Ctrl-Z");
    }
    for (size_t i = 0; i < MAX_IGNORES; ++i) {
        const text_t &g = data.ignore[i];
        require(g.has_value() == (static_cast<int16_t>(i) < data.ignores), "ignore slots and count disagree");
        require(plain(g) && (!g || (!g->empty() && g->find(' ') == std::string::npos)),
                "ignore entry is not one word");
    }
}

// A stop is told by its reason, which quotes the offending word cut to a
// length a message window can show; a text read to its end tells nothing.
void checkstop(int16_t result, const readinfo_t &info)
{
    require(info.incomplete == (result != RD_OK), "a stop and the incomplete flag disagree");
    if (result == RD_OK) {
        require(info.reason.empty() && info.word.empty(), "a reason or word without a stop");
        return;
    }
    require(info.word.size() <= CONTLINE_MAX, "the offending word is longer than a line");
    require(info.word.find_first_of(std::string_view("\0\r\n\x1a", 4)) == std::string::npos,
            "the offending word holds a line end, NUL or Ctrl-Z");
    // Searching from both ends keeps quotes inside the word: "a"b" yields a"b. A single quote mark
    // gives close == open and fails.
    const size_t open = info.reason.find('"'), close = info.reason.rfind('"');
    require(open != std::string::npos && close > open, "the reason does not quote the word");
    const std::string shown = info.reason.substr(open + 1, close - open - 1);
    // A cut word shows at most 27 of its characters plus the three dots.
    require(shown == info.word || (shown.size() <= 30 && shown.ends_with("...") &&
                                   info.word.starts_with(shown.substr(0, shown.size() - 3))),
            "the reason quotes other than the word");
    require(info.reason.size() <= 100, "the reason is too long for a message");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(bytes), size);

    std::string once(input);
    strfix(once);
    // strfix changes its argument in place, so a second pass over a copy must leave it equal to
    // the first result.
    std::string twice = once;
    require(strfix(twice) == once, "strfix is not idempotent");
    std::string named = once;
    fixname(named);
    std::string renamed = named;
    require(fixname(renamed) == named, "fixname is not idempotent");

    // The record is global and outlives the call, so without this an earlier input could affect
    // the outcome.
    cleardata();
    readinfo_t info;
    const int16_t result = readconfigtext(input, &info);
    require(result <= 0 && result >= RD_BADKEYWORD && result != -8, "unknown result code");
    require((result == RD_OK) == (info.line == 0), "stopping line given without an error or missing");
    // An input of n bytes has at most n line ends, hence n + 1 lines.
    require(info.line >= 0 && static_cast<size_t>(info.line) <= size + 1, "stopping line beyond the input");
    checkstop(result, info);
    // Runs even when the read stopped early, since the partly filled record must still be valid
    // and is saved next.
    checkrecord();

    const std::string saved = configtext();
    cleardata();
    require(readconfigtext(saved, &info) == RD_OK, "a saved file does not read back without error");
    checkrecord();
    // Compares save with save, not with the input, which may be laid out differently or be no
    // valid configuration.
    require(configtext() == saved, "saving what was read back gives other bytes");
    return 0;
}
