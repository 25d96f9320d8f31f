// The order of a save's syncs in the real program, recorded through the
// fault library: a kept copy's data and its name are on disk before the
// step that replaces the file, for the exchange (the version read kept
// first included), for the fallback without one and for a file on another
// file system than its name; and a save is
// confirmed only when every sync it needs succeeded, in a directory that
// cannot be read (mode 0300) too.
#include "app/cfgtexts.h"
#include "app/runprog.h"
#include "e2e/fault/fault.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::readfile;
using testcommon::spit;

namespace {

const std::string SAMPLE = readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");

class SyncOrder : public ::testing::Test {
protected:
    testcommon::scratchdir_t scratch{"zavuzed-sync"};
    const fs::path dir = scratch.path;
    void SetUp() override
    {
        ASSERT_FALSE(dir.empty());
        ASSERT_FALSE(SAMPLE.empty());
    }
    void TearDown() override { ::chmod(dir.c_str(), 0700); } // so that it can be removed
    fs::path log() const { return dir / "calls"; }
    // The calls recorded, a line each.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        std::istringstream in(readfile(log()).value_or(""));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    ran_t set(const std::string &place, const std::string &faults = "")
    {
        return testcommon::runzavuzed({"--set", "Bbs=Synced", place}, dir, "/usr/bin:/bin",
                                      e2e::withfault("record:" + log().string() + faults));
    }
};

// The first call at or after `from` that is `line`, or ends with " `line`"
// when `line` starts with a blank; calls.size() when none is.
size_t find(const std::vector<std::string> &calls, const std::string &line, size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i] == line || (line.front() == ' ' && calls[i].ends_with(line)))
            return i;
    return calls.size();
}

// The first rename that puts something in the place of `target`.
size_t publish(const std::vector<std::string> &calls, const std::string &target)
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].starts_with("rename ") &&
            (calls[i].ends_with(" " + target + " 0") || calls[i].ends_with(" " + target + " 2")))
            return i;
    return calls.size();
}

// Where the copy `name` in `dir` was named with its data on disk: a file
// with no name synced and then linked in, or a file made under its name and
// then synced. calls.size() when neither is recorded.
size_t copymade(const std::vector<std::string> &calls, const fs::path &dir, const std::string &name)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].starts_with("link /proc/self/fd/") && calls[i].ends_with(" " + name + " 0")) {
            for (size_t j = i; j-- > 0;)
                if (calls[j].starts_with("fsync " + dir.string() + "/#"))
                    return i;
            return calls.size();
        }
        if (calls[i] == "create " + name)
            return find(calls, "fsync " + (dir / name).string(), i);
    }
    return calls.size();
}

std::string joined(const std::vector<std::string> &calls)
{
    std::string out;
    for (const std::string &c : calls)
        out += c + "\n";
    return out;
}

// In the same directory, with an exchange of names and without one: the
// new text is synced before it goes in, a copy written beside it is synced
// and named before it does, and the directory is synced after.
TEST_F(SyncOrder, ACopyIsOnDiskBeforeTheFileIsReplaced)
{
    const struct {
        const char *name;
        std::string faults;
        bool exchange;
    } cases[] = {
        {"the names exchanged", "", true},
        {"no exchange: looked at, copied, renamed over", ";noswap", false},
        {"no exchange and no file without a name: the copy made under its name", ";noswap;notmpfile", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        spit(dir / "KOLP.CFG", SAMPLE);
        ran_t r = set(".", c.faults);
        ASSERT_EQ(r.status, 0) << lines(r);
        EXPECT_EQ(readfile(dir / "KOLP.BAK"), SAMPLE);
        const std::vector<std::string> got = calls();
        const size_t in = publish(got, "KOLP.CFG");
        ASSERT_LT(in, got.size()) << joined(got);
        EXPECT_EQ(got[in].back(), c.exchange ? '2' : '0') << got[in];
        bool textsynced = false;
        for (size_t i = 0; i < in; ++i)
            textsynced = textsynced || got[i].starts_with("fsync " + dir.string() + "/.KOLP.CFG.tmp");
        EXPECT_TRUE(textsynced) << "the new text is on disk before it goes in\n" << joined(got);
        if (!c.exchange) {
            const size_t copy = copymade(got, dir, "KOLP.BAK");
            EXPECT_LT(copy, in) << "the copy's data first\n" << joined(got);
            EXPECT_LT(find(got, "fsync " + dir.string(), copy), in) << "then its name\n" << joined(got);
        }
        EXPECT_LT(find(got, "fsync " + dir.string(), in), got.size()) << "the directory after\n" << joined(got);
    }
}

// The version read, owed a copy, was replaced by another program before
// F10: its copy is made first, and is on disk, data and name, before the
// exchange.
TEST(SyncOrderEditor, TheCopyOfTheVersionReadIsOnDiskBeforeTheExchange)
{
    NEED_TMUX();
    e2e::tmuxrun_t t;
    e2e::runopts_t o;
    o.cfg = BADFIFTH;
    o.waitstart = false;
    const fs::path log = fs::temp_directory_path() / ("zavuzed-calls." + std::to_string(::getpid()));
    o.env = e2e::withfault("record:" + log.string());
    ASSERT_TRUE(e2e::start(t, o)) << t.err;
    ASSERT_TRUE(e2e::waitfor(t, "Reading KOLP.CFG")) << e2e::screen(t);
    e2e::sendkeys(t, {"Enter"});
    ASSERT_TRUE(e2e::waitrow(t, 24, "[F10]:Save/Exit")) << e2e::screen(t);
    spit(t.dir / "KOLP.CFG", "BBS = Their Board\r\n");
    e2e::sendkeys(t, {"F10"});
    ASSERT_TRUE(e2e::waitfor(t, "KOLP.CFG changed")) << e2e::screen(t);
    e2e::sendkeys(t, {"F10"});
    ASSERT_EQ(e2e::waitexit(t), 0) << e2e::screen(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), BADFIFTH);
    EXPECT_EQ(readfile(t.dir / "KOLP.B01"), "BBS = Their Board\r\n");
    std::vector<std::string> got;
    {
        std::istringstream in(readfile(log).value_or(""));
        for (std::string l; std::getline(in, l);)
            got.push_back(l);
    }
    fs::remove(log);
    const fs::path dir = fs::canonical(t.dir);
    const size_t in = publish(got, "KOLP.CFG");
    ASSERT_LT(in, got.size()) << joined(got);
    const size_t copy = copymade(got, dir, "KOLP.BAK");
    EXPECT_LT(copy, in) << joined(got);
    EXPECT_LT(find(got, "fsync " + dir.string(), copy), in) << "the copy's name before the exchange\n" << joined(got);
}

// KOLP.CFG a link to a file on another file system: the copy beside the
// link is on disk, data and name, before the file far away is replaced,
// and that file's directory is synced after.
TEST_F(SyncOrder, ACopyBesideALinkToAnotherFileSystemIsOnDiskFirst)
{
    const fs::path far = dir / "far";
    fs::create_directory(far);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", far.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        spit(far / "kolp.conf", SAMPLE);
        if (::symlink((far / "kolp.conf").c_str(), (dir / "KOLP.CFG").c_str()) != 0)
            ::_exit(3);
        ran_t r = set(".");
        spit(dir / "far-after", readfile(far / "kolp.conf").value_or(""));
        spit(dir / "err", r.err);
        ::_exit(r.status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readfile(dir / "err").value_or("");
    EXPECT_NE(readfile(dir / "far-after")->find("BBS = Synced\r\n"), std::string::npos);
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), SAMPLE);
    const std::vector<std::string> got = calls();
    const size_t in = publish(got, (far / "kolp.conf").string());
    ASSERT_LT(in, got.size()) << joined(got);
    const size_t copy = copymade(got, dir, "KOLP.BAK");
    EXPECT_LT(copy, in) << joined(got);
    EXPECT_LT(find(got, "fsync " + dir.string(), copy), in) << "the copy's name before the far file goes\n"
                                                            << joined(got);
    EXPECT_LT(find(got, "fsync " + far.string(), in), got.size()) << joined(got);
}

// A directory of mode 0300, which its owner may write and search but not
// read: the names are synced through the file system, and where that sync
// fails the save is not confirmed.
TEST_F(SyncOrder, ADirectoryThatCannotBeReadIsSyncedOrTheSaveIsNotConfirmed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play an unprivileged sysop";
    const uid_t nobody = 65534;
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the sync fails" : "the sync succeeds");
        ::chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
        fs::create_directory(dir);
        const std::string canonical = testcommon::runzavuzed({"--print"}, dir).out;
        spit(dir / "KOLP.CFG", canonical);
        spit(log(), "");
        ASSERT_EQ(::chown((dir / "KOLP.CFG").c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(log().c_str(), 0666), 0);
        ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0300), 0);
        ran_t r = testcommon::runprog(
            {{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ZAVUZED_BIN, "--set",
              "Bbs=Synced", "."},
             dir,
             "/usr/bin:/bin",
             "",
             e2e::withfault("record:" + log().string() + (fails ? ";syncfsfail" : ""))});
        ::chmod(dir.c_str(), 0700);
        EXPECT_NE(readfile(dir / "KOLP.CFG")->find("BBS = Synced\r\n"), std::string::npos) << lines(r);
        const std::vector<std::string> got = calls();
        const size_t in = publish(got, "KOLP.CFG");
        ASSERT_LT(in, got.size()) << lines(r) << joined(got);
        EXPECT_LT(find(got, "syncfs " + (dir / "KOLP.CFG").string() + (fails ? " failed" : ""), in), got.size())
            << joined(got);
        if (fails) {
            EXPECT_EQ(r.status, 1) << lines(r);
            EXPECT_NE(r.err.find("could not confirm the save: cannot sync the directory of"), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("(not confirmed on disk)"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << lines(r);
            EXPECT_EQ(r.err.find("confirm"), std::string::npos) << r.err;
        }
    }
}

} // namespace
