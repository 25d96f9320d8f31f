// The protocol screen in a real terminal: a line emptied on the first
// page, one typed on the second with the port token and the help window,
// then saved.
#include "e2e/cfglines.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

namespace {

TEST(ProtoE2E, EditedLinesOnBothPagesAreSaved)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = "DefineProtocol = DSZ port [PORT] sz [FILE]\r\n"
            "DefineProtocol = HYPERP port:[PORT]\r\n";
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);

    // Protocol Programs is one entry up from BBS Name.
    e2e::sendkeys(t, {"Up", "Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Protocol Configuration Screen")) << e2e::screen(t);
    ASSERT_TRUE(e2e::waitrow(t, 5, " 2\u2524HYPERP port:[PORT]")) << e2e::screen(t);

    // Number 1 emptied: it is not saved.
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Edit protocol command line")) << e2e::screen(t);
    e2e::backspaces(t, 30);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitgone(t, "DSZ port")) << e2e::screen(t);

    // Number 5, then the other page: number 23.
    e2e::sendkeys(t, {"Down", "Down", "Down", "Down", "PageDown"});
    ASSERT_TRUE(e2e::waitrow(t, 8, "23\u2524")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "Edit protocol command line")) << e2e::screen(t);
    e2e::sendtext(t, "CLINK /p");
    e2e::sendkeys(t, {"C-p", "F1"});
    ASSERT_TRUE(e2e::waitfor(t, "Protocol Definition Help")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitgone(t, "Protocol Definition Help")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitfor(t, "[Arrows/PgUp/PgDn]:Move")) << e2e::screen(t);
    EXPECT_TRUE(e2e::waitrow(t, 8, "23\u2524CLINK /p[PORT]")) << e2e::screen(t);

    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_EQ(e2e::waitexit(t), 0);

    auto want = e2e::defaultlines();
    want.push_back("DefineProtocol = HYPERP port:[PORT]");
    want.push_back("DefineProtocol = CLINK /p[PORT]");
    EXPECT_EQ(e2e::readfile(t.dir / "KOLP.CFG"), e2e::crlf(want));
}

} // namespace
