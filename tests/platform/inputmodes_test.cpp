// Mouse reporting and bracketed paste in a real terminal: the probe runs
// in a tmux pane (a server of its own each time), asks for both, gets
// clicks and pastes as KEY_MOUSE and KEY_PASTE, and on every way out (a normal
// end, progexit, each signal, crashes, and while it waits for a bigger
// window) switches both off again. --no-mouse leaves the mouse alone.
#include "common/files.h"
#include "common/shell.h"
#include "platform/platform.h"
#include "platform/probetmux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using testcommon::waitfor;
std::string run(const std::string &cmd) { return testcommon::runshell(cmd); }

std::string slurp(const std::string &path) { return testcommon::readfile(path).value_or(""); }

struct ending_t {
    const char *name;
    int signal;      // sent from outside, or 0
    const char *key; // typed into the probe, or null
    bool small = false;
    bool nomouse = false;
};

const ending_t endings[] = {
    {"normal end", 0, "q"},
    {"progexit", 0, "x"},
    {"SIGTERM", SIGTERM, nullptr},
    {"SIGHUP", SIGHUP, nullptr},
    {"SIGINT", SIGINT, nullptr},
    {"SIGQUIT", SIGQUIT, nullptr},
    {"SIGSEGV sent", SIGSEGV, nullptr},
    {"SIGABRT sent", SIGABRT, nullptr},
    {"a segmentation fault", 0, "s"},
    {"a stack overflow", 0, "o"},
    {"abort", 0, "a"},
    {"an uncaught exception", 0, "t"},
    {"SIGTERM while the window is too small", SIGTERM, nullptr, true},
    {"--no-mouse", 0, "q", false, true},
};

struct InputModes : probetmux_t {
    std::string mouseflags() const { return pane("#{mouse_standard_flag}#{mouse_sgr_flag}"); }
    // Pastes `text` as tmux does for a terminal user: bracketed when the
    // program in the pane has asked for it.
    void paste(const std::string &text) const
    {
        run(tmux("set-buffer -b zv -- '" + text + "'"));
        run(tmux("paste-buffer -p -d -b zv -t t"));
    }
    bool logged(const std::string &line) const { return slurp(dir + "/log").find(line + "\n") != std::string::npos; }
};

TEST_F(InputModes, OnWhileTheProgramRunsAndOffAfterEveryEnding)
{
    int n = 0;
    for (const ending_t &e : endings) {
        SCOPED_TRACE(e.name);
        if (!sock.empty())
            run(tmux("kill-server") + " 2>/dev/null");
        sock = dir + "/tmux-" + std::to_string(n++);
        for (const char *f : {"log", "done", "pasted"})
            unlink((dir + "/" + f).c_str());
        // After the probe the shell reads the terminal, so that a paste
        // shows whether the brackets are still asked for.
        std::ofstream(dir + "/run.sh") << "env LANG=C.UTF-8 " << TERMPROBE << " " << dir << "/log"
                                       << (e.nomouse ? " --no-mouse" : "") << "\n"
                                       << "touch " << dir << "/done\n"
                                       << "exec cat -v > " << dir << "/pasted\n";
        run(tmux(std::string("new-session -d -s t -x ") + (e.small ? "60 -y 20" : "80 -y 25") + " 'sh " + dir +
                 "/run.sh'"));
        ASSERT_TRUE(waitfor([&] { return logged("mode 3") || logged("mode 7"); }, 10000)) << "the probe did not start";
        ASSERT_TRUE(waitfor([&] { return pane("#{alternate_on}") == "1"; }, 5000));

        if (e.nomouse) {
            EXPECT_EQ(mouseflags(), "00") << "mouse reporting asked for despite --no-mouse";
        } else {
            ASSERT_TRUE(waitfor([&] { return mouseflags() == "11"; }, 5000)) << "mouse reporting not asked for";
        }
        if (!e.small) { // at the size message input is not read at all
            run(tmux("send-keys -t t -H 1b 5b 3c 30 3b 35 3b 33 4d")); // a click: ESC [ < 0 ; 5 ; 3 M
            paste("pasted text");
            ASSERT_TRUE(waitfor([&] { return logged("key " + std::to_string(KEY_PASTE)); }, 5000))
                << "the paste did not arrive as one: " << slurp(dir + "/log");
            EXPECT_TRUE(logged("key " + std::to_string(KEY_MOUSE))) << "the click did not arrive as one";
        }

        if (e.key) {
            run(tmux(std::string("send-keys -t t ") + e.key));
        } else {
            int pid = 0;
            std::istringstream in(slurp(dir + "/log"));
            std::string word;
            while (in >> word)
                if (word == "pid")
                    in >> pid;
            ASSERT_GT(pid, 0);
            kill(pid, e.signal);
        }
        ASSERT_TRUE(waitfor([&] { return access((dir + "/done").c_str(), F_OK) == 0; }, 10000))
            << "the probe did not end";
        // The restore string ends with leaving the alternate screen: once
        // tmux has seen that, it has seen the modes switched off before it.
        ASSERT_TRUE(waitfor([&] { return pane("#{alternate_on}") == "0"; }, 5000));
        EXPECT_EQ(mouseflags(), "00") << "mouse reporting left on";
        paste("after");
        run(tmux("send-keys -t t Enter"));
        ASSERT_TRUE(waitfor([&] { return slurp(dir + "/pasted").find('\n') != std::string::npos; }, 5000));
        EXPECT_EQ(slurp(dir + "/pasted"), "after\n") << "bracketed paste left on";
    }
}

} // namespace
