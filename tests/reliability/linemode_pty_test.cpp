// The line mode on a real pty: chosen by itself where the terminal cannot
// place the cursor, and asked for with --line on one that can. Everything
// it writes is plain text and line ends, whatever the file holds, and it
// leaves the terminal's settings as they were.
#include "config/cfgtest.h"
#include "reliability/ptyrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The first byte of `out` that is no plain text: a control byte other than
// CR and LF, DEL, a C1 control in UTF-8, or a byte of no UTF-8 character.
// npos when there is none.
std::size_t notplain(const std::string &out)
{
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(out[i]); };
    for (std::size_t i = 0; i < out.size();) {
        const unsigned char c = b(i);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F)
                return i;
            ++i;
            continue;
        }
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > out.size() || (c == 0xC2 && b(i + 1) < 0xA0))
            return i;
        for (std::size_t k = 1; k < len; ++k)
            if ((b(i + k) & 0xC0) != 0x80)
                return i;
        i += len;
    }
    return std::string::npos;
}

// Types `a` and Enter, then waits for the next question: what the program
// wrote after the echo ends in ": ". False when none comes.
bool answer(ptyrun::pty_t &p, const std::string &a)
{
    const std::size_t from = p.out.size();
    ptyrun::write(p, a + "\r");
    const double start = ptyrun::nowms();
    while (p.out.size() <= from + a.size() + 2 || !p.out.ends_with(": "))
        if (ptyrun::nowms() - start > 5000 || !ptyrun::drain(p, 10))
            return false;
    return true;
}

struct LinePty : testing::Test {
    cfgtest::tempdir_t tmp;
    void SetUp() override { NEED_PTY(); }
    void hostile()
    {
        // Control codes and CP437 in the values, as a hostile or old file has them.
        cfgtest::spit(tmp / "KOLP.CFG", "Bbs = \x1b[2J\x1b]0;owned\x07 BBS\nSysop = Dave \x9b"
                                        "31m\x84\xE1\nTempPath = E:\\DSZTEMP\nDefineArc = Z\x01p\n"
                                        "DefineProtocol = DSZ port [PORT] sz [FILE]\n");
    }
};

TEST_F(LinePty, WritesNothingButPlainTextAndLineEnds)
{
    struct run_t {
        const char *term;
        const char *lang;
        std::vector<std::string> args;
    };
    const std::vector<run_t> runs = {
        {"dumb", "C.UTF-8", {}},
        {"xterm-256color", "C.UTF-8", {"--line"}},
        {"dumb", "C", {}},
    };
    for (const run_t &r : runs) {
        SCOPED_TRACE(std::string(r.term) + " " + r.lang);
        hostile();
        ptyrun::pty_t p;
        ptyrun::startopts_t o;
        o.args = r.args;
        ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, tmp.path, r.term, r.lang, o));
        ASSERT_TRUE(ptyrun::waitout(p, "- empties: ")) << p.out;
        // Help, back, a change, the changes so far, a colour; then Enter
        // through the archiver and the protocol to the last question, a
        // save, and leaving.
        for (const char *a : {"?", "", "<", "", "", "e:\\temp", "=", "", "", "", "", "", "", "", "y", "3"})
            ASSERT_TRUE(answer(p, a)) << p.out;
        for (int n = 0; n < 80 && p.out.find("That was the last question") == std::string::npos; ++n)
            ASSERT_TRUE(answer(p, "")) << p.out;
        ASSERT_TRUE(answer(p, "w")) << p.out;
        ptyrun::write(p, "q\r");
        ASSERT_TRUE(ptyrun::finish(p)) << p.out;
        EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << p.out;
        EXPECT_NE(p.out.find("Saved "), std::string::npos) << p.out;
        EXPECT_NE(p.out.find("Banner Color: LtBlue"), std::string::npos) << p.out;
        // The Esc of the file's value shows as the screens show it, or as ^[.
        const char *esc = std::string(r.lang) == "C" ? "now ^[[2J" : "now \u2190[2J";
        EXPECT_NE(p.out.find(esc), std::string::npos) << p.out;
        const std::size_t at = notplain(p.out);
        EXPECT_EQ(at, std::string::npos)
            << "byte " << (at < p.out.size() ? int(static_cast<unsigned char>(p.out[at])) : -1) << " at " << at
            << " of\n"
            << p.out;
        if (std::string(r.lang) == "C") {
            auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
            EXPECT_TRUE(std::all_of(p.out.begin(), p.out.end(), ascii)) << "the C locale shows ASCII only";
        }
        // The terminal is as it was: the line mode never takes it over.
        termios now{};
        ASSERT_EQ(::tcgetattr(p.slave, &now), 0);
        EXPECT_EQ(now.c_lflag, p.before.c_lflag);
        EXPECT_EQ(now.c_iflag, p.before.c_iflag);
        EXPECT_EQ(now.c_oflag, p.before.c_oflag);
    }
}

} // namespace
