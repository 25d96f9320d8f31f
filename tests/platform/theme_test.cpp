// The themes: each attribute the screens use as mono and contrast show it,
// the rule for the others, which theme a run takes, and the mono theme's
// bytes, which carry no colour.
#include "platform/cp437.h"
#include "platform/screenout.h"
#include "platform/terminal.h"
#include "platform/theme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct themecase_t {
    uint8_t pc, mono, contrast;
    const char *what;
};

const themecase_t themecases[] = {
    {0x1F, 0x70, 0x1F, "title and help bars: reverse in mono"},
    {0x0F, 0x0F, 0x0F, "blank background and the screen's name"},
    {0x0C, 0x07, 0x0B, "rules and connectors"},
    {0x04, 0x07, 0x0F, "labels: plain, or bright white for low vision"},
    {0x70, 0x70, 0x70, "the bar: the only reverse among the entries"},
    {0x0E, 0x0F, 0x0E, "values: bold"},
    {0x30, 0x70, 0x30, "help windows"},
    {0x4F, 0x70, 0x4F, "message windows"},
    {0x07, 0x07, 0x07, "a cleared screen"},
    // no screen's own: the colour screen's samples
    {0x01, 0x07, 0x09, "dim blue: plain, or light blue"},
    {0x0D, 0x0F, 0x0D, "light magenta: bold, or as it is"},
    {0x06, 0x07, 0x0E, "brown: plain, or yellow"},
    {0x00, 0x07, 0x00, "black on black"},
    {0x5E, 0x70, 0x5E, "a background: reverse in mono, kept in contrast"},
};

TEST(Theme, EachAttributeAsTheThemesShowIt)
{
    for (const themecase_t &c : themecases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(themeattr(THEME_NORMAL, c.pc), c.pc);
        EXPECT_EQ(themeattr(THEME_MONO, c.pc), c.mono);
        EXPECT_EQ(themeattr(THEME_CONTRAST, c.pc), c.contrast);
    }
}

TEST(Theme, MonoGivesOnlyPlainBoldOrReverse)
{
    for (int a = 0; a < 256; ++a) {
        uint8_t m = themeattr(THEME_MONO, static_cast<uint8_t>(a));
        EXPECT_TRUE(m == 0x07 || m == 0x0F || m == 0x70) << std::hex << a << " -> " << int(m);
    }
}

struct choicecase_t {
    const char *option, *envtheme, *nocolor;
    int theme;
};

const choicecase_t choicecases[] = {
    {nullptr, nullptr, nullptr, THEME_NORMAL},   {nullptr, nullptr, "1", THEME_MONO},
    {nullptr, nullptr, "", THEME_NORMAL},        // NO_COLOR set but empty counts as not set
    {"contrast", nullptr, "1", THEME_CONTRAST},  // the command line wins over NO_COLOR
    {"normal", nullptr, "1", THEME_NORMAL},      {nullptr, "contrast", nullptr, THEME_CONTRAST},
    {nullptr, "normal", "yes", THEME_NORMAL},    // so does the program's own variable
    {"mono", "contrast", nullptr, THEME_MONO},   {nullptr, "", "1", THEME_MONO},
    {"blue", nullptr, nullptr, -1},              {nullptr, "Mono", nullptr, -1},
};

TEST(Theme, WhichThemeARunTakes)
{
    for (const choicecase_t &c : choicecases) {
        SCOPED_TRACE(std::string(c.option ? c.option : "-") + " " + (c.envtheme ? c.envtheme : "-") + " " +
                     (c.nocolor ? c.nocolor : "-"));
        EXPECT_EQ(themefor(c.option, c.envtheme, c.nocolor), c.theme);
    }
}

// The picture of a screen in the mono theme as a terminal is sent it.
std::string monobytes(const outcaps_t &caps)
{
    uint8_t vid[VIDSIZE], themed[VIDSIZE];
    for (int i = 0; i < 2000; ++i) {
        vid[i * 2] = static_cast<uint8_t>('A' + i % 26);
        vid[i * 2 + 1] = static_cast<uint8_t>(i % 256);
    }
    themevid(THEME_MONO, vid, themed);
    outstate_t st;
    cursor_t cur;
    cur.shape = CURSOR_NONE;
    return outclear(st, caps) + outpresent(st, caps, themed, cur);
}

// On an ANSI terminal the mono theme sends only resets, bold and reverse.
TEST(Theme, MonoSendsNoColour)
{
    outcaps_t caps;
    std::string err;
    ASSERT_TRUE(terminal_caps("xterm-256color", CS_UTF8, caps, err, THEME_MONO)) << err;
    EXPECT_EQ(caps.colours, CL_MONO);
    std::string out = monobytes(caps);
    for (std::size_t p = 0; (p = out.find("\033[", p)) != std::string::npos; ++p) {
        std::size_t end = out.find_first_of("ABCDGHJKdlhm", p + 2);
        ASSERT_NE(end, std::string::npos);
        if (out[end] != 'm')
            continue;
        std::string params = out.substr(p + 2, end - p - 2);
        for (std::size_t q = 0; q <= params.size();) {
            std::size_t semi = params.find(';', q);
            std::string n = params.substr(q, semi == std::string::npos ? std::string::npos : semi - q);
            EXPECT_TRUE(n.empty() || n == "0" || n == "1" || n == "7") << "SGR " << params;
            if (semi == std::string::npos)
                break;
            q = semi + 1;
        }
    }
    EXPECT_NE(out.find("\033[0;7m"), std::string::npos) << "reverse is used";
}

// Terminals whose colours are not the ANSI codes, by setf (QNX) or a setaf
// of their own (Data General): in mono, not one of their colour strings
// goes out, and reverse is their own.
TEST(Theme, MonoSendsNoColourOnTerminalsOfTheirOwnCodes)
{
    struct own_t {
        const char *term;
        const char *colour; // how each of its colour strings begins
        const char *rev;    // its reverse
    };
    const own_t terms[] = {{"qnx", "\033@", "\033("}, {"d220-dg", "\036A", "\036D"}};
    for (const own_t &t : terms) {
        SCOPED_TRACE(t.term);
        outcaps_t colour, mono;
        std::string err;
        ASSERT_TRUE(terminal_caps(t.term, CS_UTF8, colour, err)) << err;
        ASSERT_NE(colour.sgr[0x07].find(t.colour), std::string::npos) << "the terminal has colours";
        ASSERT_TRUE(terminal_caps(t.term, CS_UTF8, mono, err, THEME_MONO)) << err;
        EXPECT_EQ(mono.colours, CL_MONO);
        std::string out = monobytes(mono);
        EXPECT_EQ(out.find(t.colour), std::string::npos);
        EXPECT_NE(out.find(t.rev), std::string::npos) << "the bar in the terminal's reverse";
    }
}

} // namespace
