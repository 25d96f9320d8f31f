// What the real program says about a save where another program acts at
// the last moment, where the file cannot be read, where its name is a long
// chain of links, and where an earlier save was not confirmed: each time
// what happened, and nothing that did not.
#include "app/cfgtexts.h"
#include "app/runprog.h"
#include "e2e/fault/fault.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::readfile;
using testcommon::spit;

namespace {

const std::string SAMPLE = readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
const std::string PLAIN = defaultswith({{1, "BBS = Plain Board"}});

class SaveTold : public ::testing::Test {
protected:
    testcommon::scratchdir_t scratch{"zavuzed-told"};
    const fs::path dir = scratch.path;
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    fs::path cfg() const { return dir / "KOLP.CFG"; }
    ran_t set(std::vector<std::string> args, const std::string &faults = "")
    {
        return testcommon::runzavuzed(std::move(args), dir, "/usr/bin:/bin",
                                      faults.empty() ? std::vector<std::string>{} : e2e::withfault(faults));
    }
};

// A sysop's "cp KOLP.CFG KOLP.BAK" between the step that names the new
// text KOLP.BAK and the exchange writes the old settings into the new
// file: the run says the save was not made, exits 1, and both versions
// stand; the next run saves.
TEST_F(SaveTold, TheOldSettingsCopiedIntoTheNewFileAreNoSave)
{
    spit(cfg(), PLAIN);
    ran_t r = set({"--set", "Bbs=New Board"}, "cpswap");
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: Your settings were not saved: another program wrote into their new file before "
                         "it took the place of " + cfg().string() + ", which now holds what that program wrote."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Not saved\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Saved "), std::string::npos) << r.err;
    EXPECT_EQ(readfile(cfg()), PLAIN);
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), PLAIN);
    EXPECT_NE(r.err.find((dir / "KOLP.BAK").string() + " kept (the file as it was before the save)"),
              std::string::npos)
        << r.err;

    r = set({"--set", "Bbs=New Board"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(readfile(cfg())->find("BBS = New Board\r\n"), std::string::npos);
}

// The same in the editor: the window says so, the edits stay, and the next
// F10 asks about the file as it now is before it saves them.
TEST(SaveToldEditor, TheEditorKeepsItsEditsWhenTheSaveWasNotMade)
{
    NEED_TMUX();
    using e2e::tmuxrun_t, e2e::runopts_t, e2e::withfault, e2e::start, e2e::waitrow, e2e::screen, e2e::sendkeys,
        e2e::backspaces, e2e::sendtext, e2e::waitfor, e2e::waitgone, e2e::waitexit;
    tmuxrun_t t;
    runopts_t o;
    o.cfg = PLAIN;
    o.env = withfault("cpswap");
    ASSERT_TRUE(start(t, o)) << t.err;
    const fs::path cfg = t.dir / "KOLP.CFG";
    ASSERT_TRUE(waitrow(t, 24, "[F10]:Save/Exit")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
    backspaces(t, 40);
    sendtext(t, "Edited Board");
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 4, "Edited Board")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_TRUE(waitfor(t, "Save not made")) << screen(t);
    EXPECT_TRUE(waitfor(t, "Your settings were not saved")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Save not made")) << screen(t);
    EXPECT_TRUE(waitrow(t, 4, "Edited Board")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_TRUE(waitfor(t, "has changed")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    EXPECT_TRUE(waitfor(t, "Saved " + cfg.string())) << screen(t);
    EXPECT_NE(readfile(cfg)->find("BBS = Edited Board\r\n"), std::string::npos);
    EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), PLAIN) << "the file the first try would have replaced";
    EXPECT_EQ(readfile(t.dir / "KOLP.B01"), PLAIN) << "the file as the other program left it";
}

// Another program removes the file right before the exchange: the copy of
// the version read is kept for its own reason, and no message says the
// other program's file is kept.
TEST_F(SaveTold, AFileRemovedAtTheLastMomentIsSaidToBeGone)
{
    spit(cfg(), SAMPLE);
    ran_t r = set({"--set", "Bbs=New Board"}, "rmswap");
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: Another program removed " + cfg().string() +
                         " while it was being saved, so nothing of it was left to keep.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("What it held"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((dir / "KOLP.BAK").string() + " kept (the file as it was, with its comments and layout)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), SAMPLE);
}

// A program that held the file open writes into it after the save
// replaced it and before the save removed it: what it wrote is kept, and
// said to be another program's.
TEST_F(SaveTold, AWriteIntoTheReplacedFileIsKept)
{
    spit(cfg(), PLAIN);
    ran_t r = set({"--set", "Bbs=New Board"}, "latewrite");
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: Another program changed " + cfg().string() +
                         " while it was being saved. What it held is kept as KOLP.BAK beside it.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), PLAIN + "; written late\r\n");
    EXPECT_NE(readfile(cfg())->find("BBS = New Board\r\n"), std::string::npos);
}

// A file its owner may write but not read (mode 0200): no other program
// is said to have touched it, and it is kept as the file that could not be
// read.
TEST_F(SaveTold, AWriteOnlyFileIsKeptAsOneThatCouldNotBeRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play an unprivileged sysop";
    spit(cfg(), SAMPLE);
    ASSERT_EQ(::chown(cfg().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(cfg().c_str(), 0200), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    ran_t r = testcommon::runprog({{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    ZAVUZED_BIN, "--force", "--set", "Bbs=New Board", "."},
                                   dir});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err.find("Another program"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("another program"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((dir / "KOLP.BAK").string() + " kept (the file as it was, which could not be read)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), SAMPLE);
}

// A name behind more links than the system follows is no loop, and is not
// called one; a real loop is.
TEST_F(SaveTold, ALongChainOfLinksIsNotCalledALoop)
{
    spit(dir / "real.cfg", PLAIN);
    std::string next = "real.cfg";
    for (int i = 41; i >= 1; --i) {
        const std::string name = "l" + std::to_string(i);
        ASSERT_EQ(::symlink(next.c_str(), (dir / name).c_str()), 0);
        next = name;
    }
    ASSERT_EQ(::symlink("loopb", (dir / "loopa").c_str()), 0);
    ASSERT_EQ(::symlink("KOLP.CFG", (dir / "loopb").c_str()), 0);
    const struct {
        const char *name;
        std::string to;
        const char *says;
        const char *never;
    } cases[] = {
        {"42 links to a file", next, "a chain of too many levels of symbolic links", "loop"},
        {"three links in a circle", "loopa", "a symbolic link loop", "chain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(cfg());
        ASSERT_EQ(::symlink(c.to.c_str(), cfg().c_str()), 0);
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"--check"}, {"--set", "Bbs=New", "--force"}}) {
            ran_t r = set(args);
            EXPECT_EQ(r.status, 1) << lines(r);
            EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << lines(r);
            EXPECT_EQ((r.out + r.err).find(c.never), std::string::npos) << lines(r);
        }
    }
    EXPECT_EQ(readfile(dir / "real.cfg"), PLAIN);
}

// A set that finds nothing to change after a save that was not confirmed
// syncs what is still unconfirmed, and says so where it cannot.
TEST_F(SaveTold, ARepeatedSetConfirmsWhatAnEarlierOneCouldNot)
{
    spit(cfg(), PLAIN);
    ran_t r = set({"--set", "Bbs=New Board"}, "dirsync:1");
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.err.find("(not confirmed on disk)"), std::string::npos) << r.err;
    r = set({"--set", "Bbs=New Board"}, "dirsync:1");
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: " + cfg().string() +
                         " holds these settings, but ZAVUZED could not confirm them on disk: cannot sync the "
                         "directory of KOLP.CFG: Input/output error"),
              std::string::npos)
        << r.err;
    r = set({"--set", "Bbs=New Board"}, "record:" + (dir / "calls").string());
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readfile(dir / "calls"), "fsync " + cfg().string() + "\nfsync " + dir.string() + "\n");
}

} // namespace
