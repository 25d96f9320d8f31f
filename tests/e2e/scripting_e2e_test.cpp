// --set in the real program against another writer, through the save
// faults; and what a set saved, as the editor's screens show it.
#include "app/runprog.h"
#include "e2e/fault/fault.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <csignal>

#include <unistd.h>

namespace fs = std::filesystem;
using testcommon::spit;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::readfile;

namespace {

const fs::path SAMPLE = fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG";
const std::string OTHER = "BBS = Written By Another Program\r\n";

class SetRace : public ::testing::Test {
protected:
    testcommon::scratchdir_t scratch{"zavuzed-setrace"};
    const fs::path dir = scratch.path;
    void SetUp() override
    {
        ASSERT_FALSE(dir.empty());
        spit(dir / "KOLP.CFG", *readfile(SAMPLE));
    }
    // `args` run with `faults` (after holdsync), while another program
    // rewrites KOLP.CFG once the save has written its new text.
    ran_t raced(std::vector<std::string> args, const std::string &faults = "")
    {
        const std::string mark = (dir / "held").string();
        std::thread other([&] {
            for (int i = 0; i < 500 && ::access(mark.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            spit(dir / "KOLP.CFG", OTHER);
            ::unlink(mark.c_str());
        });
        std::vector<std::string> env = e2e::withfault("holdsync:" + mark + faults);
        ran_t r = testcommon::runzavuzed(std::move(args), dir, "/usr/bin:/bin", env);
        other.join();
        return r;
    }
    // The copies kept beside KOLP.CFG, and nothing else left behind.
    std::set<std::string> others() const
    {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().filename() != "KOLP.CFG")
                out.insert(e.path().filename().string());
        return out;
    }
};

// The other program's text lands while the save is under way: the save
// goes through and keeps what it wrote, as the editor's does.
TEST_F(SetRace, AChangeDuringTheSaveIsKept)
{
    ran_t r = raced({"--set", "Bbs=Mine"});
    ASSERT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: Another program changed " + (dir / "KOLP.CFG").string() + " while it was being saved"),
              std::string::npos)
        << r.err;
    EXPECT_NE(readfile(dir / "KOLP.CFG")->find("BBS = Mine\r\n"), std::string::npos);
    bool found = false;
    for (const std::string &name : others())
        found = found || readfile(dir / name) == OTHER;
    EXPECT_TRUE(found) << "the other program's text is kept";
    EXPECT_NE(r.err.find("kept (the file as another program left it)"), std::string::npos) << r.err;
}

// Where the file system cannot exchange two names, the save finds the
// change before it replaces anything: without --force nothing is saved.
TEST_F(SetRace, AChangeFoundBeforeTheExchangeNeedsForce)
{
    ran_t r = raced({"--set", "Bbs=Mine"}, ";noswap");
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: Another program has changed " + (dir / "KOLP.CFG").string() +
                         " since it was read; nothing is saved.\nzavuzed: --force saves anyway"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readfile(dir / "KOLP.CFG"), OTHER);
    for (const std::string &name : others())
        EXPECT_TRUE(name.starts_with("KOLP.B")) << name << " left behind";

    r = raced({"--set", "Bbs=Mine", "--force"}, ";noswap");
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(readfile(dir / "KOLP.CFG")->find("BBS = Mine\r\n"), std::string::npos);
    bool found = false;
    for (const std::string &name : others())
        found = found || readfile(dir / name) == OTHER;
    EXPECT_TRUE(found) << "with --force the other program's text is kept";
}

// Stopped by a signal in the middle of its save, a set leaves the file as
// it was and no temporary file of its own behind.
TEST_F(SetRace, ASignalDuringTheSaveLeavesNothingBehind)
{
    const std::string mark = (dir / "held").string();
    std::thread stopper([&] {
        for (int i = 0; i < 500 && ::access(mark.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::optional<std::string> pid = readfile(mark);
        if (pid)
            ::kill(std::stoi(*pid), SIGTERM);
        ::unlink(mark.c_str());
    });
    ran_t r = testcommon::runzavuzed({"--set", "Bbs=Mine"}, dir, "/usr/bin:/bin", e2e::withfault("holdsync:" + mark));
    stopper.join();
    EXPECT_EQ(r.status, 128 + SIGTERM) << lines(r);
    EXPECT_EQ(readfile(dir / "KOLP.CFG"), readfile(SAMPLE));
    for (const std::string &name : others())
        EXPECT_TRUE(name == "KOLP.BAK" || name.starts_with("KOLP.B")) << name << " left behind";
}

// What a set saved, --list and the screens show alike.
TEST(SetShown, TheScreensShowWhatASetSaved)
{
    NEED_TMUX();
    const testcommon::scratchdir_t scratch("zavuzed-setshown");
    const fs::path dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    spit(dir / "KOLP.CFG", *readfile(SAMPLE));
    ran_t r = testcommon::runzavuzed({"--set", "Bbs=Set By A Script", "--set", "Arc.Rar.Arccmd=RAR a [FILE]"}, dir);
    ASSERT_EQ(r.status, 0) << lines(r);
    r = testcommon::runzavuzed({"--list"}, dir);
    EXPECT_NE(r.out.find("Bbs=Set By A Script\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Arc.4=Rar\nArc.Rar.Arccomment=\nArc.Rar.Ident=\nArc.Rar.Arccmd=RAR a [FILE]\n"),
              std::string::npos)
        << r.out;
    const std::optional<std::string> saved = readfile(dir / "KOLP.CFG");

    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = saved;
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitfor(t, "Set By A Script")) << e2e::screen(t);
    e2e::sendkeys(t, {"Up", "Up", "Up", "Enter"}); // Archiver Programs
    ASSERT_TRUE(e2e::waitrow(t, 7, "4\u2524Rar")) << e2e::screen(t);
    e2e::sendkeys(t, {"Down", "Down", "Down"});
    ASSERT_TRUE(e2e::waitfor(t, "RAR a [FILE]")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "Main Configuration Screen")) << e2e::screen(t);
    e2e::sendkeys(t, {"Escape"});
    EXPECT_EQ(e2e::waitexit(t), 0) << e2e::screen(t);
}

} // namespace
