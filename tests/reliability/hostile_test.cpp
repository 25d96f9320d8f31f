// Hostile KOLP.CFG files: every byte value in every field, NUL bytes, very
// long lines, a 50 MB file, no final line end, lone carriage returns, a
// Ctrl-Z inside, thousands of archiver lines, binary garbage. Each one must
// read without breaking the record, show on every screen, and save a text
// that reads back; the real program on a pty must never send a byte of it
// to the terminal as a control code; reading takes linear time and memory
// in proportion to the file.
#include "common/pty.h"
#include "config/cfgtest.h"
#include "config/data.h"
#include "config/table.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "reliability/ptyrun.h"
#include "reliability/relcheck.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using relcheck::brokeninvariant;

constexpr std::size_t MB = 1024 * 1024;

std::string every(unsigned char b, const std::string &before, const std::string &after)
{
    return before + static_cast<char>(b) + after;
}

// Every value keyword with byte `b` inside its value; the colour, whose
// bad name stops reading, comes last.
std::string bytefile(unsigned char b)
{
    auto v = [b](const char *a, const char *z) { return every(b, a, z); };
    return "Bbs = " + v("A", "B") + "\r\nSysop = " + v("A", "B") + "\r\nTemppath = " + v("A", "B") +
           "\r\nWorkpath = " + v("A", "B") + "\r\nTxtmenu = " + v("a", "b") + "\r\nAnsimenu = " + v("a", "b") +
           "\r\nDetectwait = " + v("1", "2") + "\r\nIgnoreFile = " + v("A", "B") + " Zip\r\nDefinearc = " +
           v("A", "B") + "\r\n  Arccomment = " + v("A", "B") + "\r\n  Ident = " + v("A", "B") +
           "\r\n  Arccmd = " + v("A", "B") + " |\r\n     " + v("C", "D") + "\r\n  Unarccmd = " + v("A", "B") +
           "\r\n  Testcmd = " + v("A", "B") + "\r\n  Commentcmd = " + v("A", "B") + "\r\n  Creates = " +
           v("A", "B") + "\r\nDefineProtocol = " + v("A", "B") + "\r\nArrowColor = " + v("Re", "d") + "\r\n";
}

// All 256 byte values at once, spread over the fields a screen shows.
std::string allbytesfile()
{
    std::string f = "Definearc = Zip\r\n";
    for (int line = 0; line < 4; ++line) {
        f += line == 0 ? "  Arccmd = " : "    ";
        for (int b = 1 + line * 8; b < 9 + line * 8; ++b)
            f += static_cast<char>(b);
        f += line < 3 ? " X |\r\n" : " X\r\n";
    }
    for (int b = 0; b < 256; b += 8) {
        f += "DefineProtocol = P";
        for (int k = b; k < b + 8; ++k)
            f += static_cast<char>(k);
        f += "\r\n";
    }
    f += "Bbs = \x01\x07\x08\x09\x0b\x0c\x1b[2J\x1b]0;TITLE\x07\x7f\x80\x9b\x9d\r\n";
    f += "Sysop = \x1b" "c\x1b[6n\x9b" "6n\xc2\x9b\r\n";
    return f;
}

std::string repeat(const std::string &line, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + line.size());
    while (out.size() < bytes)
        out += line;
    return out;
}

std::string garbage(uint32_t seed, std::size_t bytes)
{
    std::mt19937 rng(seed);
    std::string out(bytes, '\0');
    for (char &c : out)
        c = static_cast<char>(rng() & 0xFF);
    return out;
}

// Garbage that gets past the first word: keywords and separators with
// random bytes between them.
std::string keywordgarbage(uint32_t seed, int lines)
{
    std::mt19937 rng(seed);
    std::string out;
    for (int i = 0; i < lines; ++i) {
        out += SETTINGS[rng() % SETTINGS.size()].keyword;
        out += rng() % 4 ? " = " : " ";
        for (unsigned n = rng() % 40; n > 0; --n) {
            char c = static_cast<char>(rng() & 0xFF);
            out += c == '\n' || c == 0x1A ? 'x' : c;
        }
        out += rng() % 5 ? " |\r\n" : "\r\n";
    }
    return out;
}

struct hostile_t {
    std::string name;
    std::function<std::string()> bytes;
    bool onpty; // also run the real program on it
};

std::vector<hostile_t> hostilefiles()
{
    long big = relcheck::SANITIZED ? 10 * MB : 50 * MB;
    std::vector<hostile_t> files = {
        {"all 256 byte values in shown fields", allbytesfile, true},
        {"NUL bytes", [] { return std::string("Bbs = Ab\0cd\r\nSysop = X\0\0\r\n\0\0\0Workpath = Y\r\nDefineProtocol = \0\r\n", 58); }, true},
        {"a value line of 10,000 characters", [] { return "Bbs = " + std::string(10000, 'x') + "\r\n"; }, true},
        {"a comment line of 10,000 characters", [] { return ";" + std::string(10000, 'c') + "\r\nBbs = After\r\n"; }, false},
        {"a continuation line of 10,000 characters",
         [] { return "Definearc = Zip\r\nArccmd = A |\r\n" + std::string(10000, 'y') + "\r\n"; }, true},
        {"10,000 characters of ignore words", [] { return "IgnoreFile = " + repeat("ab ", 10000) + "\r\n"; }, false},
        {"a protocol line of 10,000 characters", [] { return "DefineProtocol = " + std::string(10000, 'p') + "\r\n"; }, false},
        {"a large file of the same setting", [big] { return repeat("Bbs = A Board\r\n", static_cast<std::size_t>(big)); }, true},
        {"a large file of one line", [big] { return std::string(static_cast<std::size_t>(big), 'x'); }, false},
        {"a large file of comments", [big] { return repeat("; just a comment\r\n", static_cast<std::size_t>(big)) + "Bbs = End\r\n"; }, false},
        {"no final line end", [] { return std::string("Bbs = Last"); }, true},
        {"a continued command at the very end", [] { return std::string("Definearc = Zip\r\nArccmd = A |"); }, false},
        {"lone carriage returns", [] { return std::string("Bbs = A\rB\r\rSysop = C\r\rDetectwait = 1\r2\r"); }, true},
        {"Ctrl-Z in the middle", [] { return std::string("Bbs = A\x1A" "B\r\nSysop = Never\r\n"); }, false},
        {"10,000 Definearc lines", [] { return repeat("Definearc = Zip\r\n", 17 * 10000); }, false},
        {"10,000 continued command lines", [] { return "Definearc = Zip\r\n" + repeat("  Arccmd = X |\r\n", 16 * 10000); }, false},
        {"10,000 Ident lines under one archiver", [] { return "Definearc = Zip\r\n" + repeat("  Ident = X\r\n", 13 * 10000); }, false},
        {"10,000 archiver lines before any Definearc", [] { return repeat("Arccmd = X\r\n", 12 * 10000) + "Bbs = After\r\n"; }, false},
        {"CR LF CR LF only", [] { return repeat("\r\n", 20000); }, false},
    };
    for (uint32_t seed = 1; seed <= 8; ++seed)
        files.push_back({"binary garbage " + std::to_string(seed), [seed] { return garbage(seed, 64 * 1024); }, seed == 1});
    for (uint32_t seed = 1; seed <= 32; ++seed)
        files.push_back({"keyword garbage " + std::to_string(seed), [seed] { return keywordgarbage(seed, 200); }, seed <= 2});
    for (int b = 0; b < 256; ++b)
        files.push_back({"byte " + std::to_string(b) + " in every field", [b] { return bytefile(static_cast<unsigned char>(b)); }, false});
    return files;
}

std::string firstbroken;
void checkeverykey()
{
    if (firstbroken.empty())
        firstbroken = brokeninvariant(data, true);
}

// Keys that open every screen and look at every entry, then save: the
// protocol pages, the ignore slots, each archiver and its whole
// definition, the colours.
void pushtour()
{
    auto scans = [](int16_t scan, int n) {
        for (int i = 0; i < n; ++i)
            pushkey(scan);
    };
    scans(KEY_UP, 1);
    pushraw({13});
    scans(KEY_DOWN, 18);
    scans(KEY_PGDN, 1);
    scans(KEY_DOWN, 18);
    scans(KEY_PGUP, 1);
    scans(KEY_F10, 1);
    scans(KEY_UP, 1);
    pushraw({13});
    scans(KEY_DOWN, 8);
    scans(KEY_F10, 1);
    scans(KEY_UP, 1);
    pushraw({13});
    pushraw({13, 13}); // edit the first tag unchanged, then its definition
    scans(KEY_DOWN, 19);
    scans(KEY_F10, 1);
    scans(KEY_DOWN, 15);
    scans(KEY_F10, 1);
    scans(KEY_UP, 1);
    pushraw({13});
    scans(KEY_DOWN, 10);
    scans(KEY_F10, 1);
    scans(KEY_F10, 1);
}

// The main screen's text fields as the sysop sees them.
// The main screen's text values as shown, columns 28 to 79 of their rows:
// a value runs on there whole, or is cut at column 79 with a ».
std::string mainfields()
{
    std::string out;
    for (int16_t row : {4, 5, 8, 9, 12, 13})
        out += celltext(row, 28, 52) + "|";
    return out;
}
std::string wantedfields()
{
    std::string out;
    for (const text_t *t : {&data.bbs, &data.sysop, &data.temppath, &data.workpath, &data.ansimenu, &data.txtmenu}) {
        std::string s = fitfield(*t, 52).value_or("");
        out += s + std::string(52 - std::min<std::size_t>(52, s.size()), ' ') + "|";
    }
    return out;
}

TEST(HostileFiles, ReadShownEverywhereAndSavedToATextThatReadsBack)
{
    long tried = 0;
    for (const hostile_t &h : hostilefiles()) {
        SCOPED_TRACE(h.name);
        std::string bytes = h.bytes();
        cleardata();
        readinfo_t info;
        readconfigtext(bytes, &info);
        ASSERT_EQ(brokeninvariant(data, false), "") << "right after reading";

        headless_start();
        vidseg = getvidseg();
        drawmain();
        EXPECT_EQ(mainfields(), wantedfields());
        pushtour();
        firstbroken.clear();
        headless_onkey(checkeverykey);
        bool returned = false;
        try {
            mainscr();
            returned = true;
        } catch (const keysout_t &) {
        }
        headless_onkey(nullptr);
        EXPECT_TRUE(returned) << "the tour did not end on the main screen with F10";
        EXPECT_EQ(firstbroken, "");

        data_t held = data;
        std::string text = configtext();
        cleardata();
        ASSERT_EQ(readconfigtext(text, &info), RD_OK) << "the saved text stops at line " << info.line;
        EXPECT_EQ(relcheck::settingsdiff(held, data), "");
        EXPECT_EQ(configtext(), text) << "saving what was read back changes the file";
        ++tried;
    }
    std::printf("hostile files: %ld read, shown on every screen and saved\n", tried);
}

// The check of the program's output itself: what it lets through and
// what it stops.
TEST(HostileFiles, TheOutputCheckKnowsEscapeSequencesFromStrayControls)
{
    const std::pair<std::string, bool> outputs[] = {
        {"plain text", true},
        {"\x1b[?1049h\x1b[1;1H\x1b[38;5;15;48;5;4mA\x1b(B\x1b[m\x1b(0q\x1b(B\x1b=\x1b>\r\n\b", true},
        {"\xe2\x98\xba \xc3\x9f \xe2\x95\x94", true}, // glyphs of 0x01, 0xE1, 0xC9
        {"A\x01B", false},
        {"A\x1b", false},
        {"\x1b" "c", false},
        {"\x1b[31", false},
        {"\x1b]0;ZAVUZED \xe2\x80\x94 /srv/KOLP.CFG\x07", true}, // the window's title the program sets
        {"\x1b]0;TITLE", false},
        {"\x1b]0;A\x1b[2JB\x07", false},
        {"\x1b]52;c;aGk=\x07", false},
        {"A\x7f", false},
        {"A\x9b" "6n", false},
        {"A\xc2\x9b" "6n", false},
        {"A\x07", false},
    };
    for (const auto &[out, clean] : outputs)
        EXPECT_EQ(ptyrun::straycontrol(out) == std::string::npos, clean) << testing::PrintToString(out);
}

// The files the real program is run on, each in two locales.
struct ptycase_t {
    std::size_t file; // in hostilefiles()
    const char *lang;
};

std::vector<ptycase_t> ptycases()
{
    std::vector<ptycase_t> out;
    std::vector<hostile_t> files = hostilefiles();
    for (const char *lang : {"C.UTF-8", "C"})
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].onpty)
                out.push_back({i, lang});
    return out;
}

// One file and locale a test, so that they run side by side.
struct HostileOnPty : testing::TestWithParam<ptycase_t> {};

// The real program, on a pty, given the file: it starts, the tour goes
// round every screen, F10 saves; no byte of the file reached the terminal
// as a control code, and the saved file reads back.
TEST_P(HostileOnPty, TheProgramOnATerminalNeverSendsTheFilesControlBytes)
{
    NEED_PTY();
    const std::string up = "\x1bOA", down = "\x1bOB", pgup = "\x1b[5~", pgdn = "\x1b[6~", f10 = "\x1b[21~";
    auto times = [](const std::string &k, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += k;
        return s;
    };
    const std::vector<std::string> tour = {
        up + "\r", times(down, 17), pgdn + times(down, 17), pgup, f10,
        up + "\r", times(down, 7), f10,
        up + "\r", "\r\r", times(down, 18), f10, times(down, 14), f10,
        up + "\r", times(down, 9), f10, f10};
    const hostile_t h = hostilefiles()[GetParam().file];
    const char *lang = GetParam().lang;
    SCOPED_TRACE(h.name + " in locale " + lang);
    cfgtest::tempdir_t tmp;
    std::string bytes = h.bytes();
    cfgtest::spit(tmp / "KOLP.CFG", bytes);
    // The program starts with a message wherever reading stops early:
    // a bad line, a Ctrl-Z that hides more, a file past READ_MAX.
    cleardata();
    readinfo_t ri;
    readconfig((tmp / "KOLP.CFG").c_str(), &ri);
    bool badline = ri.incomplete;

    ptyrun::pty_t p;
    ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, tmp.path, "xterm-256color", lang));
    ptyrun::settle(p, 150, 20000, 20000);
    if (badline)
        ptyrun::send(p, "\r"); // the message about the bad line
    for (const std::string &k : tour)
        ptyrun::send(p, k);
    ASSERT_TRUE(ptyrun::finish(p)) << "the program did not end after the save";
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << "status " << p.status;
    std::string why;
    std::size_t at = ptyrun::straycontrol(p.out, &why);
    EXPECT_EQ(at, std::string::npos) << why << " at byte " << at << " of " << p.out.size() << ": "
                                     << testing::PrintToString(p.out.substr(at > 20 ? at - 20 : 0, 40));
    if (std::string(lang) == "C.UTF-8" && bytes.find("Bbs = \x01") != std::string::npos) {
        EXPECT_NE(p.out.find("\xe2\x98\xba"), std::string::npos) << "the BBS name's 0x01 is not shown as its glyph";
    }
    for (const char *payload : {"\x1b[2J\x1b]0;TITLE", "\x1b" "c\x1b[6n", "\x9b" "6n"})
        EXPECT_EQ(p.out.find(payload), std::string::npos) << "the file's own escape sequence went out";

    std::string saved = cfgtest::slurp(tmp / "KOLP.CFG");
    cleardata();
    EXPECT_EQ(readconfigtext(saved), RD_OK);
    EXPECT_EQ(configtext(), saved);
}

INSTANTIATE_TEST_SUITE_P(EachFile, HostileOnPty, testing::ValuesIn(ptycases()), [](const auto &info) {
    std::string name = std::string(info.param.lang) == "C" ? "C_" : "UTF8_";
    const std::string file = hostilefiles()[info.param.file].name;
    for (char c : file)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

// CPU time and peak memory of reading `bytes` from a file, in a child so
// that the measure is the reader's alone.
struct cost_t {
    double cpums = 0;
    long rsskb = 0;
};
cost_t readcost(const std::string &bytes)
{
    cfgtest::tempdir_t tmp;
    cfgtest::spit(tmp / "KOLP.CFG", bytes);
    std::string r = cfgtest::inchild([&] {
        if (::chdir(tmp.path.c_str()) != 0)
            return std::string("chdir failed");
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        cleardata();
        readconfig("KOLP.CFG");
        ::getrusage(RUSAGE_SELF, &after);
        double ms = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1e3 +
                    (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e3 +
                    (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1e3 +
                    (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e3;
        return std::to_string(ms) + " " + std::to_string(after.ru_maxrss - before.ru_maxrss);
    });
    cost_t c;
    std::sscanf(r.c_str(), "%lf %ld", &c.cpums, &c.rsskb);
    return c;
}

// Four times the file may cost about four times the time, never sixteen:
// a reader quadratic in the file shows at once; and its memory stays
// within a few copies of the file. Each size is measured three times, the least kept.
TEST(HostileFiles, ReadingGrowsLinearlyWithTheFile)
{
    std::size_t big = relcheck::SANITIZED ? 16 * MB : 48 * MB;
    const std::pair<const char *, std::string (*)(std::size_t)> shapes[] = {
        {"comment lines", [](std::size_t n) { return repeat("; a comment line\r\n", n); }},
        {"one setting again and again", [](std::size_t n) { return repeat("Bbs = A Board\r\n", n); }},
        {"one line without a line end", [](std::size_t n) { return std::string(n, ' '); }},
        {"lone carriage returns", [](std::size_t n) { return std::string(n, '\r'); }},
    };
    for (const auto &[name, make] : shapes) {
        SCOPED_TRACE(name);
        cost_t small{1e18, 0}, large{1e18, 0};
        std::string s = make(big / 4), l = make(big);
        for (int i = 0; i < 3; ++i) {
            cost_t a = readcost(s), b = readcost(l);
            small.cpums = std::min(small.cpums, a.cpums);
            large.cpums = std::min(large.cpums, b.cpums);
            small.rsskb = std::max(small.rsskb, a.rsskb);
            large.rsskb = std::max(large.rsskb, b.rsskb);
        }
        std::printf("reading %s: %zu MB in %.0f ms, +%ld kB; %zu MB in %.0f ms, +%ld kB\n", name, big / 4 / MB,
                    small.cpums, small.rsskb, big / MB, large.cpums, large.rsskb);
        EXPECT_LT(large.cpums, 10 * std::max(small.cpums, 5.0)) << "time grows faster than the file";
        // The sanitizers' own bookkeeping about doubles every allocation.
        long copies = relcheck::SANITIZED ? 8 : 4;
        EXPECT_LT(large.rsskb, static_cast<long>(copies * big / 1024)) << "memory beyond " << copies << " copies of the file";
    }
}

} // namespace
