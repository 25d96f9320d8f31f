// The README's and the man page's commands that need no terminal, run as
// written: each in a scratch tree that stands in for the directories the README names, so that
// a command the program no longer takes, or one that fails in its own
// words, is found here rather than by a sysop who copied it.
#include "app/runprog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testcommon::ran_t;
using testcommon::readfile;
using testcommon::spit;

namespace {

// The shell commands of the README's indented blocks that run zavuzed
// without a terminal: a line "zavuzed ...", "for ... zavuzed ...", or
// "$ command" before its output, with its continuation lines, less the
// comment after it.
std::vector<std::string> readmecommands()
{
    std::istringstream in(readfile(fs::path(ZAVUZED_SOURCE_DIR) / "README.md").value_or(""));
    std::vector<std::string> out;
    std::string cmd;
    for (std::string line; std::getline(in, line);) {
        if (!cmd.empty()) { // a continuation
            cmd += " " + line.substr(line.find_first_not_of(' '));
        } else if (line.starts_with("    zavuzed ") || line.starts_with("    for ") || line.starts_with("    $ ")) {
            cmd = line.substr(line.starts_with("    $ ") ? 6 : 4);
        } else {
            continue;
        }
        if (cmd.ends_with("\\")) {
            cmd.pop_back();
            continue;
        }
        if (std::size_t hash = cmd.find("  #"); hash != std::string::npos)
            cmd.erase(hash);
        const bool scripted = cmd.find("zavuzed ") != std::string::npos &&
                              cmd.find("zavuzed [OPTION]") == std::string::npos &&
                              (cmd.find(" --") != std::string::npos || cmd.find(" -c") != std::string::npos);
        if (scripted)
            out.push_back(cmd);
        cmd.clear();
    }
    return out;
}

// The man page's examples, each a line ".B command", its escapes undone.
std::vector<std::string> manpagecommands()
{
    std::istringstream in(readfile(fs::path(ZAVUZED_SOURCE_DIR) / "docs" / "zavuzed.1").value_or(""));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(".B ") || line.find(" \\-") == std::string::npos)
            continue;
        std::string cmd = line.substr(3);
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(dq", "\""}, {"\\(aq", "'"},
                                       {"\\e", "\\"}})
            for (std::size_t at = 0; (at = cmd.find(from, at)) != std::string::npos; at += to.size())
                cmd.replace(at, from.size(), to);
        if (cmd.find("zavuzed ") != std::string::npos && cmd.find(" --no-mouse") == std::string::npos)
            out.push_back(cmd);
    }
    return out;
}

// Every absolute directory the README's examples name, under `root`.
std::string rooted(std::string cmd, const std::string &root)
{
    for (const char *top : {"/home/bbs", "/bbs/", "/srv/"}) {
        for (std::size_t at = 0; (at = cmd.find(top, at)) != std::string::npos; at += root.size() + 1) {
            const bool starts = at == 0 || cmd[at - 1] == ' ' || cmd[at - 1] == '"' || cmd[at - 1] == '=' ||
                                cmd[at - 1] == '\'';
            if (starts)
                cmd.insert(at, root);
        }
    }
    return cmd;
}

TEST(Readme, EveryExampleThatNeedsNoTerminalRunsAsWritten)
{
    std::vector<std::string> cmds = readmecommands();
    ASSERT_GE(cmds.size(), 5u) << "the README's examples were not found";
    const std::vector<std::string> man = manpagecommands();
    ASSERT_GE(man.size(), 5u) << "the man page's examples were not found";
    cmds.insert(cmds.end(), man.begin(), man.end());
    const std::string sample = readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
    const std::string bin = fs::path(ZAVUZED_BIN).parent_path().string();
    for (const std::string &cmd : cmds) {
        SCOPED_TRACE(cmd);
        std::string tmpl = (fs::temp_directory_path() / "zavuzed-readme.XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        const fs::path root = tmpl;
        for (const char *node : {"home/bbs/kolp", "bbs/node1", "bbs/node2", "srv/bbs/node1", "srv/bbs/node2",
                                 "srv/bbs/node3", "srv/bbs/node4"}) {
            fs::create_directories(root / node);
            spit(root / node / "KOLP.CFG", sample);
        }
        spit(root / "home/bbs/kolp/node2.cfg", sample);
        // A kept copy, for the examples that list, restore and prune them.
        spit(root / "srv/bbs/node2/KOLP.BAK", sample + "; as it was\n");
        for (const char *drive : {"srv/dos/c", "srv/dos/d", "srv/dos/e", "srv/bbs/e"})
            fs::create_directories(root / drive);
        ran_t r = testcommon::runprog(
            {{"/bin/bash", "-c", rooted(cmd, root.string())}, root / "home/bbs/kolp", bin + ":/usr/bin:/bin"});
        // A check may find warnings and a get may find nothing; what may not
        // happen is a usage error, a crash, or a command the shell lacks.
        EXPECT_NE(r.status, 2) << r.out << r.err;
        EXPECT_LT(r.status, 126) << r.out << r.err;
        EXPECT_EQ(r.err.find("unrecognized option"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Try 'zavuzed --help'"), std::string::npos) << r.err;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

} // namespace
