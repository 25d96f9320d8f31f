// The themes on a real terminal: every cell of a screen shows the same
// character as without a theme, in the attribute the theme maps its own
// to; NO_COLOR and --theme mono send no colour at all.
#include "e2e/tmuxrun.h"
#include "platform/theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/wait.h>

using namespace e2e;

namespace {

const char *CFG = "BBS = The Board\r\nSysOp = Dave\r\nUseAnsi\r\n";

// The attribute a cell shows in mono: reverse, bold or plain; -1 for a
// cell that carries a colour, which mono must never send.
int monoclass(const cell_t &c)
{
    if (c.fg >= 0 || c.bg >= 0)
        return -1;
    return c.reverse ? 0x70 : c.bold ? 0x0F : 0x07;
}

bool blankcell(const cell_t &c) { return c.ch == " " || c.ch.empty(); }

// Where the themed screen is not the plain one mapped: "" for nowhere.
std::string mapped(tmuxrun_t &plain, tmuxrun_t &themed, int theme)
{
    grid_t a = cells(plain), b = cells(themed);
    for (std::size_t r = 0; r < a.size(); ++r)
        for (std::size_t c = 0; c < a[r].size(); ++c) {
            const cell_t &p = a[r][c], &q = b[r][c];
            std::string at = "row " + std::to_string(r) + ", column " + std::to_string(c) + ": ";
            if (p.ch != q.ch)
                return at + "'" + q.ch + "' where the plain screen has '" + p.ch + "'";
            // A blank the plain run cleared rather than wrote has no colour
            // in the capture: what it shows is not known here.
            if (blankcell(p) && p.fg < 0 && p.bg < 0)
                continue;
            int want = themeattr(theme, static_cast<uint8_t>(pcattr(p)));
            int got = theme == THEME_MONO ? monoclass(q) : pcattr(q);
            if (got < 0)
                return at + "a colour";
            // A blank shows only its background (reverse, in mono).
            bool same = blankcell(p) ? (theme == THEME_MONO ? (got == 0x70) == (want == 0x70)
                                                             : (got & 0x70) == (want & 0x70))
                                     : got == want;
            if (!same)
                return at + "attribute " + std::to_string(got) + " where " + std::to_string(want) + " is wanted";
        }
    return "";
}

struct themerun_t {
    std::vector<std::string> env, args;
    int theme;
    const char *what;
};

TEST(Themes, EveryCellIsThePlainScreensMapped)
{
    NEED_TMUX();
    const themerun_t runs[] = {
        {{"NO_COLOR=1"}, {}, THEME_MONO, "NO_COLOR"},
        {{}, {"--theme", "mono"}, THEME_MONO, "--theme mono"},
        {{"NO_COLOR=1", "ZAVUZED_THEME=contrast"}, {}, THEME_CONTRAST, "ZAVUZED_THEME over NO_COLOR"},
        {{"NO_COLOR=1"}, {"--theme", "contrast"}, THEME_CONTRAST, "--theme over NO_COLOR"},
    };
    for (const themerun_t &run : runs) {
        SCOPED_TRACE(run.what);
        tmuxrun_t plain, themed;
        runopts_t o;
        o.cfg = CFG;
        ASSERT_TRUE(start(plain, o)) << plain.err;
        o.env = run.env;
        o.args = run.args;
        ASSERT_TRUE(start(themed, o)) << themed.err;
        for (tmuxrun_t *t : {&plain, &themed})
            ASSERT_TRUE(waitrow(*t, 24, "[Arrows]:Move")) << screen(*t);
        // The main screen, the bar a row down, and the colour screen with its samples.
        for (const auto &keys : {std::vector<std::string>{}, {"Down"}, {"End", "Up", "Up", "Up", "Enter"}}) {
            for (tmuxrun_t *t : {&plain, &themed})
                sendkeys(*t, keys);
            if (keys.size() == 1) { // the bar on SysOp Name in both
                ASSERT_TRUE(waituntil(plain, [&](const auto &) { return pcattr(cells(plain)[5][17]) == 0x70; }));
            }
            if (!keys.empty() && keys.back() == "Enter") {
                for (tmuxrun_t *t : {&plain, &themed})
                    ASSERT_TRUE(waitfor(*t, "Color Configuration Screen")) << screen(*t);
            }
            std::string why;
            bool agreed = waituntil(themed, [&](const std::vector<std::string> &) {
                why = mapped(plain, themed, run.theme);
                return why.empty();
            });
            EXPECT_TRUE(agreed) << why << "\n" << screen(themed);
        }
        for (tmuxrun_t *t : {&plain, &themed})
            sendkeys(*t, {"F10", "Escape"});
    }
}

TEST(Themes, InMonoTheBarIsTheOnlyReverseAmongTheEntries)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = CFG;
    o.env = {"NO_COLOR=yes"};
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitrow(t, 24, "[Arrows]:Move")) << screen(t);
    sendkeys(t, {"Down"});
    ASSERT_TRUE(waituntil(t, [&](const auto &) { return cells(t)[5][17].reverse; })) << "the bar on SysOp Name";
    grid_t g = cells(t);
    for (int r = 3; r < 23; ++r)
        for (int c = 0; c < 80; ++c)
            EXPECT_EQ(g[r][c].reverse, r == 5 && c < 27) << "row " << r << ", column " << c;
    EXPECT_TRUE(g[5][28].bold) << "the value";
    EXPECT_FALSE(g[4][19].bold) << "a label";
    sendkeys(t, {"Escape"});
    EXPECT_EQ(waitexit(t), 0);
}

TEST(Themes, AnUnknownThemeIsAUsageError)
{
    std::string cmd = std::string(ZAVUZED_BIN) + " --theme blue >/dev/null 2>&1";
    int s = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), 2);
    cmd = "ZAVUZED_THEME=blue " + std::string(ZAVUZED_BIN) + " --print /nonexistent >/dev/null 2>&1";
    s = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), 2);
}

} // namespace
