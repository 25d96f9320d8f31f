// The harness itself, driven with a tiny shell program instead of zavuzed,
// so that a fault in it is not mistaken for a fault of the program.
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

namespace {

e2e::runopts_t shell(const std::string &script)
{
    e2e::runopts_t o;
    o.bin = "/bin/sh";
    o.args = {"-c", script};
    return o;
}

TEST(Harness, CapturesTextColoursKeysAndExitStatus)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    // The %80s has no argument, so it prints 80 blue blanks, one full row. The first read takes
    // the typed line; the second keeps the shell running until another Enter, after which it ends
    // with 3.
    auto o = shell("printf '\\033[1;34;47mKOLP Installation\\033[0m \\033[7mX\\033[0m\\n'; "
                   "printf '\\033[44m%80s\\033[0m'; read line; printf 'got %s in %s\\n' \"$line\" \"$(pwd)\"; read x; exit 3");
    o.cfg = "BBS = Test\r\n";
    ASSERT_TRUE(e2e::start(t, o)) << t.err;

    auto g = e2e::cells(t);
    EXPECT_EQ(g[0][0].ch, "K");
    // The background is the high digit and the foreground the low one: light grey is 7, blue is 1
    // and bold adds 8, giving 0x79. KOLP Installation is 17 characters long, so after a blank the
    // X stands in column 18.
    EXPECT_EQ(e2e::pcattr(g[0][0]), 0x79); // bright blue on light grey
    EXPECT_EQ(e2e::pcattr(g[0][18]), 0x70); // reversed default colours
    EXPECT_EQ(e2e::pcattr(g[0][19]), 0x07);
    EXPECT_EQ(e2e::rows(t)[0].size(), 80u) << "trailing blanks must be kept";
    EXPECT_EQ(e2e::pcattr(g[1][0]), 0x17);
    EXPECT_EQ(e2e::pcattr(g[1][79]), 0x17) << "a coloured blank at the row's end is a cell too";

    e2e::sendtext(t, "a b");
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "got a b in " + t.dir.string())) << e2e::screen(t);
    EXPECT_FALSE(e2e::ended(t));
    e2e::sendkeys(t, {"Enter"});
    EXPECT_EQ(e2e::waitexit(t), 3);
    EXPECT_EQ(e2e::readfile(t.dir / "KOLP.CFG"), "BBS = Test\r\n");
    std::string why;
    EXPECT_TRUE(e2e::restored(t, &why)) << why;
}

TEST(Harness, SeesATerminalLeftInRawModeOnTheAlternateScreen)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    // Status 0 must not pass for a restored terminal: the script ends normally but stays on the
    // alternate screen with the cursor hidden and the line in raw mode without echo.
    auto o = shell("printf '\\033[?1049h\\033[?25lKOLP Installation'; stty raw -echo; exit 0");
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_EQ(e2e::waitexit(t), 0);
    std::string why;
    EXPECT_FALSE(e2e::restored(t, &why));
    EXPECT_FALSE(why.empty());
}

TEST(Harness, StartsAtTheSizeAskedAndResizes)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    auto o = shell("echo KOLP Installation; stty size; read x; stty size; printf 'ab'; read y");
    o.rows = 24;
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitrow(t, 1, "24 80")) << e2e::screen(t);
    EXPECT_EQ(e2e::rows(t).size(), 24u);
    e2e::resize(t, 100, 30);
    e2e::sendkeys(t, {"Enter"});
    // resize takes the columns first, while stty size prints the rows first. The echoed Enter uses
    // up row 2, so the new size lands on row 3 and ab on row 4.
    ASSERT_TRUE(e2e::waitrow(t, 3, "30 100")) << e2e::screen(t);
    auto r = e2e::rows(t);
    ASSERT_EQ(r.size(), 30u);
    EXPECT_EQ(r[29].size(), 100u);
    EXPECT_EQ(e2e::cells(t)[29].size(), 100u);
    auto f = e2e::termflags(t);
    EXPECT_TRUE(f.cursor);
    EXPECT_EQ(f.x, 2) << "after ab";
    EXPECT_EQ(f.y, 4);
}

TEST(Harness, WaitsAreBounded)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    // The sleep outlasts both 200 ms waits, so they have to end by their own limits.
    ASSERT_TRUE(e2e::start(t, shell("echo KOLP Installation; sleep 30"))) << t.err;
    EXPECT_FALSE(e2e::waitfor(t, "never shown", e2e::ms(200)));
    EXPECT_FALSE(e2e::waitexit(t, e2e::ms(200)).has_value());
}

} // namespace
