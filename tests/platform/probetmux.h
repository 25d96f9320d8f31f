// The fixture of the tests that run the terminal probe in tmux: a scratch
// folder of the test's own, which the tmux sockets go in, and the tmux
// server given back at the end.
#pragma once

#include "common/pty.h"

#include "common/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

struct probetmux_t : testing::Test {
    std::string dir, sock; // the scratch folder; the socket of the server in use

    void SetUp() override
    {
        NEED_PTY();
        if (testcommon::runshell("command -v tmux").empty())
            GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/zvtmux-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        if (!sock.empty())
            testcommon::runshell(tmux("kill-server") + " 2>/dev/null");
        if (!dir.empty())
            testcommon::runshell("rm -rf '" + dir + "'");
    }
    // A tmux command line on the server of `sock`.
    std::string tmux(const std::string &args) const { return "tmux -S " + sock + " -f /dev/null " + args; }
    // A format of pane t, as display-message gives it, without its line end.
    std::string pane(const std::string &format) const
    {
        std::string s = testcommon::runshell(tmux("display-message -p -t t '" + format + "'"));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
};
