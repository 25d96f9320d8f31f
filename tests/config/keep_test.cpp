// The save that keeps what it replaces: which file goes where, with what
// mode, and what stops it before anything is replaced. And how a file is
// looked at without opening what is no file.
#include "cfgtest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace cfgtest;

namespace {

struct stat statof(const std::string &path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

fileid_t idof(const std::string &path)
{
    fileid_t id;
    EXPECT_EQ(lookid(path, id), 0);
    return id;
}

struct Keep : testing::Test {
    tempdir_t tmp;
    std::string cfg, bak, b01;
    void SetUp() override
    {
        cfg = tmp / "KOLP.CFG";
        bak = tmp / "KOLP.BAK";
        b01 = tmp / "KOLP.B01";
    }
    // A save over `expect`; `keepread`: the version read is to be kept.
    static keepplan_t plan(const fileid_t &read, const fileid_t &expect, bool keepread, bool keepexpect = false)
    {
        keepplan_t p;
        p.read = read;
        p.expect = expect;
        p.keepread = keepread;
        p.keepexpect = keepexpect;
        return p;
    }
    static bool readkept(const saveresult_t &r)
    {
        return std::any_of(r.kept.begin(), r.kept.end(), [](const kept_t &k) { return k.why == KEEP_READ; });
    }
    static std::vector<std::string> paths(const saveresult_t &r)
    {
        std::vector<std::string> out;
        for (const kept_t &k : r.kept)
            out.push_back(k.path);
        return out;
    }
};

// The replaced file is exchanged out, not copied: the kept copy is the
// very inode, with its own mode. A name already there, a link included,
// is never written over: the copy takes the next free name.
TEST_F(Keep, TheReplacedFileItselfIsKeptAndNoNameThereIsWrittenOver)
{
    spit(cfg, "old settings\r\n");
    ::chmod(cfg.c_str(), 0604);
    spit(tmp / "elsewhere", "someone else's\n");
    ASSERT_EQ(::symlink("elsewhere", bak.c_str()), 0);
    const ino_t ino = statof(cfg).st_ino;
    fileid_t id = idof(cfg);
    saveresult_t r = savefile(cfg, "new\r\n", plan(id, id, true));
    ASSERT_TRUE(confirmed(r)) << r.error;
    EXPECT_FALSE((r.end == SAVE_RACED));
    EXPECT_TRUE(readkept(r));
    ASSERT_EQ(paths(r), std::vector<std::string>{b01});
    EXPECT_EQ(r.kept[0].why, KEEP_READ);
    EXPECT_EQ(statof(b01).st_ino, ino);
    EXPECT_EQ(statof(b01).st_mode & 07777, 0604u);
    EXPECT_EQ(slurp(b01), "old settings\r\n");
    EXPECT_TRUE(S_ISLNK(statof(bak).st_mode));
    EXPECT_EQ(slurp(tmp / "elsewhere"), "someone else's\n");
    EXPECT_EQ(slurp(cfg), "new\r\n");
    EXPECT_EQ(statof(cfg).st_mode & 07777, 0604u);
    EXPECT_TRUE(sameversion(r.written, idof(cfg))) << "the next save knows the file as its own";
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"KOLP.B01", "KOLP.BAK", "KOLP.CFG", "elsewhere"}));
}

// What the save finds in the file's place when it exchanges decides, not
// what was there when it looked: a file that is not the one expected is
// kept, whatever the plan said.
TEST_F(Keep, AFileThatIsNotTheOneExpectedIsKeptAndTheSaveSaysSo)
{
    struct racecase_t {
        const char *name;
        std::optional<std::string> expected; // what the check saw; none: no file
        std::optional<std::string> there;    // what the save meets
        bool kept;
    } cases[] = {
        {"the one expected", "same\r\n", "same\r\n", false},
        {"rewritten", "before\r\n", "after!\r\n", true},
        {"created after the check", std::nullopt, "theirs\r\n", true},
        {"removed after the check", "before\r\n", std::nullopt, false},
    };
    for (const racecase_t &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &n : tmp.names())
            std::filesystem::remove(tmp / n);
        fileid_t expect;
        if (c.expected) {
            spit(cfg, *c.expected);
            expect = idof(cfg);
            std::filesystem::remove(cfg);
        }
        if (c.there) {
            spit(cfg, *c.there);
            if (c.expected && *c.expected == *c.there)
                expect = idof(cfg);
        }
        saveresult_t r = savefile(cfg, "new\r\n", plan(expect, expect, false));
        ASSERT_TRUE(confirmed(r)) << r.error;
        EXPECT_EQ((r.end == SAVE_RACED), c.kept || (c.expected && !c.there));
        EXPECT_EQ(slurp(cfg), "new\r\n");
        EXPECT_EQ(paths(r), c.kept ? std::vector<std::string>{bak} : std::vector<std::string>{});
        if (c.kept) {
            EXPECT_EQ(slurp(bak), *c.there);
            EXPECT_EQ(r.kept[0].why, KEEP_OTHER);
        }
        EXPECT_EQ(tmp.names().size(), c.kept ? 2u : 1u);
    }
}

// The version read is to be kept and the file is another now: the bytes
// read go to KOLP.BAK with the mode the file had, the file as it is now
// to KOLP.B01.
TEST_F(Keep, TheBytesReadAndTheChangedFileAreBothKept)
{
    const std::string original = "BBS = Mine\r\nBogus\r\nRecurse\r\n";
    spit(cfg, original);
    ::chmod(cfg.c_str(), 0640);
    fileid_t read = idof(cfg);
    spit(cfg, "BBS = Theirs\r\n");
    fileid_t now = idof(cfg);
    keepplan_t p = plan(read, now, true, true);
    p.readbytes = original;
    saveresult_t r = savefile(cfg, "new\r\n", p);
    ASSERT_TRUE(confirmed(r)) << r.error;
    EXPECT_EQ(paths(r), (std::vector<std::string>{bak, b01}));
    EXPECT_EQ(r.kept[0].why, KEEP_READ);
    EXPECT_EQ(r.kept[1].why, KEEP_OTHER);
    EXPECT_EQ(slurp(bak), original);
    EXPECT_EQ(statof(bak).st_mode & 07777, 0640u);
    EXPECT_EQ(slurp(b01), "BBS = Theirs\r\n");
    EXPECT_EQ(slurp(cfg), "new\r\n");
}

// Kept copies of earlier saves, in any letter case and of any kind, are
// never written over: each new copy takes the next free name, and with
// all a hundred taken the save is refused before anything is written, in
// words that say what the names are needed for.
TEST_F(Keep, EarlierCopiesStayAndAFullSeriesStopsTheSave)
{
    spit(bak, "an earlier run's copy\r\n");
    spit(tmp / "kolp.b01", "lower case\r\n");
    std::filesystem::create_directory(tmp / "KOLP.B02");
    spit(cfg, "old one\r\n");
    fileid_t id = idof(cfg);
    saveresult_t r = savefile(cfg, "new one\r\n", plan(id, id, true));
    ASSERT_TRUE(confirmed(r)) << r.error;
    EXPECT_EQ(paths(r), std::vector<std::string>{tmp / "KOLP.B03"});
    EXPECT_EQ(slurp(tmp / "KOLP.B03"), "old one\r\n");
    EXPECT_EQ(slurp(bak), "an earlier run's copy\r\n");
    EXPECT_EQ(slurp(tmp / "kolp.b01"), "lower case\r\n");
    EXPECT_EQ(nextkept(cfg), tmp / "KOLP.B04");
    EXPECT_EQ(nextkept(cfg, 1), tmp / "KOLP.B05");

    for (int n = 4; n < KEPT_NAMES; ++n)
        spit(tmp / keptname("KOLP.CFG", n), "copy " + std::to_string(n));
    EXPECT_EQ(nextkept(cfg), "");
    const std::vector<std::string> before = tmp.names();
    const std::string prune = "; list them with zavuzed --copies and remove the oldest with zavuzed --prune N";
    const struct {
        const char *name;
        bool keepread, another;
        std::string error;
    } cases[] = {
        {"nothing to keep", false, false,
         "cannot save " + cfg + ": every save passes through one free name of KOLP.BAK and KOLP.B01 to KOLP.B99 "
                                "beside it, and they are all taken" + prune},
        {"the file, kept by the name the save passes through", true, false,
         "cannot keep a copy beside " + cfg + ": KOLP.BAK and KOLP.B01 to KOLP.B99 are all taken" + prune},
        {"the version read, which is no more the file", true, true,
         "cannot keep a copy beside " + cfg + ": KOLP.BAK and KOLP.B01 to KOLP.B99 are all taken" + prune},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fileid_t now = idof(cfg);
        keepplan_t p = plan(now, now, c.keepread);
        if (c.another) {
            p.read.hash ^= 1;
            p.readbytes = "what was read\r\n";
        }
        r = savefile(cfg, "newer\r\n", p);
        EXPECT_EQ(r.end, SAVE_FAILED);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(slurp(cfg), "new one\r\n");
        EXPECT_EQ(tmp.names(), before);
    }
    // One name free where two are needed: one for the copy, one to pass through.
    std::filesystem::remove(tmp / "KOLP.B42");
    fileid_t now = idof(cfg);
    keepplan_t p = plan(now, now, true);
    p.read.hash ^= 1;
    p.readbytes = "what was read\r\n";
    r = savefile(cfg, "newer\r\n", p);
    EXPECT_EQ(r.end, SAVE_FAILED);
    EXPECT_EQ(r.error, "cannot keep a copy beside " + cfg + ": it takes one free name of KOLP.BAK and KOLP.B01 to "
                                                           "KOLP.B99 and the save passes through another, but only "
                                                           "one is free" + prune);
    EXPECT_FALSE(std::filesystem::exists(tmp / "KOLP.B42"));
}

// The version read is owed a copy and the file turns out, at the
// exchange, to be another program's: that one is kept, and when no name is
// left for the version read the save is replaced but not confirmed. The
// retry, over the file it wrote, keeps what the first try owed, once two
// names are free again: one for the copy, one that the exchange passes
// through.
TEST_F(Keep, ARetryKeepsWhatTheFirstTryOwed)
{
    const std::string original = "BBS = Mine\r\n; my comment\r\n";
    spit(cfg, original);
    fileid_t read = idof(cfg);
    for (int n = 0; n < KEPT_NAMES - 1; ++n)
        spit(tmp / keptname("KOLP.CFG", n), "old copy\r\n");
    spit(cfg + ".new", "BBS = Theirs\r\n");
    ASSERT_EQ(::rename((cfg + ".new").c_str(), cfg.c_str()), 0); // after the look, before the save
    keepplan_t p = plan(read, read, true);
    p.readbytes = original;
    saveresult_t first = savefile(cfg, "new\r\n", p);
    EXPECT_EQ(first.end, SAVE_UNCONFIRMED);
    EXPECT_FALSE(readkept(first));
    EXPECT_FALSE(sameversion(first.found, read)) << "another program's version was met";
    EXPECT_EQ(paths(first), std::vector<std::string>{tmp / "KOLP.B99"});
    EXPECT_EQ(slurp(tmp / "KOLP.B99"), "BBS = Theirs\r\n");
    EXPECT_EQ(first.error, "cannot keep the file as it was read: cannot keep a copy beside " + cfg +
                               ": KOLP.BAK and KOLP.B01 to KOLP.B99 are all taken; list them with zavuzed --copies "
                               "and remove the oldest with zavuzed --prune N");
    EXPECT_EQ(slurp(cfg), "new\r\n");

    std::filesystem::remove(tmp / "KOLP.B07");
    std::filesystem::remove(tmp / "KOLP.B08");
    keepplan_t again = plan(read, first.written, true);
    again.readbytes = original;
    saveresult_t second = savefile(cfg, "new\r\n", again);
    ASSERT_TRUE(confirmed(second)) << second.error;
    EXPECT_TRUE(readkept(second));
    EXPECT_FALSE((second.end == SAVE_RACED));
    EXPECT_EQ(paths(second), std::vector<std::string>{tmp / "KOLP.B07"});
    EXPECT_EQ(slurp(tmp / "KOLP.B07"), original);
    EXPECT_EQ(slurp(tmp / "KOLP.B99"), "BBS = Theirs\r\n");
    EXPECT_FALSE(std::filesystem::exists(tmp / "KOLP.B08")) << "the name the exchange passed through is free again";
}

// KOLP.CFG a link to a file on another file system: the replaced file
// cannot be moved beside the link, so a copy with its mode is kept there.
TEST_F(Keep, AFileOnAnotherFileSystemIsKeptAsACopyBesideTheLink)
{
    const std::string far = tmp / "far";
    std::filesystem::create_directory(far);
    std::string got = inchild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", far.c_str(), "tmpfs", 0, "size=1m") != 0)
            return "SKIP: cannot mount a tmpfs here";
        spit(far + "/kolp.conf", "old far\r\n");
        ::chmod((far + "/kolp.conf").c_str(), 0620);
        if (::symlink((far + "/kolp.conf").c_str(), cfg.c_str()) != 0)
            return "symlink failed";
        fileid_t id = idof(cfg);
        saveresult_t r = savefile(cfg, "new\r\n", plan(id, id, true));
        std::string out = confirmed(r) ? "ok" : r.error;
        out += " bak=" + slurp(bak) + " mode=" + std::to_string(statof(bak).st_mode & 07777);
        out += " far=" + slurp(far + "/kolp.conf") + " link=" + (std::filesystem::is_symlink(cfg) ? "yes" : "no");
        out += " left=" + std::to_string(namesin(far).size());
        return out;
    });
    if (got.rfind("SKIP:", 0) == 0)
        GTEST_SKIP() << got;
    EXPECT_EQ(got, "ok bak=old far\r\n mode=" + std::to_string(0620) + " far=new\r\n link=yes left=1");
}

// Each file its own series, named after it: upper case where the name is
// one DOS could hold, else as it is.
TEST(KeptName, EachFileHasItsOwnSeries)
{
    const struct {
        const char *file;
        int n;
        const char *kept;
    } cases[] = {
        {"KOLP.CFG", 0, "KOLP.BAK"},     {"kolp.cfg", 1, "KOLP.B01"},        {"node2.cfg", 99, "NODE2.B99"},
        {"NODE2", 0, "NODE2.BAK"},       {"my.node.cfg", 0, "my.node.BAK"},  {"verylongname.cfg", 2, "verylongname.B02"},
        {"\xc3\x9c" "bersicht.cfg", 0, "\xc3\x9c" "bersicht.BAK"}, {"a b.cfg", 0, "a b.BAK"},
        {".kolp", 0, ".kolp.BAK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(keptname(c.file, c.n), c.kept);
    }
    EXPECT_EQ(keptseries("node2.cfg"), "NODE2.BAK and NODE2.B01 to NODE2.B99");
}

// A save of node2.cfg keeps its copy in its own series, beside KOLP.CFG's.
TEST_F(Keep, AnotherFilesCopiesTakeItsOwnNames)
{
    const std::string node = tmp / "node2.cfg";
    spit(bak, "KOLP.CFG's copy\r\n");
    spit(node, "node two; with a comment\r\n");
    fileid_t id = idof(node);
    saveresult_t r = savefile(node, "new\r\n", plan(id, id, true));
    ASSERT_TRUE(confirmed(r)) << r.error;
    EXPECT_EQ(paths(r), std::vector<std::string>{tmp / "NODE2.BAK"});
    EXPECT_EQ(slurp(tmp / "NODE2.BAK"), "node two; with a comment\r\n");
    EXPECT_EQ(nextkept(node), tmp / "NODE2.B01");
    EXPECT_EQ(nextkept(cfg), b01);
}

TEST(LookId, WhatIsNoFileIsNamedAndNeverOpened)
{
    tempdir_t tmp;
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0); // no writer: an open for reading would wait
    struct {
        std::string path;
        bool exists;
        std::string kind;
    } cases[] = {
        {tmp / "fifo", true, "a FIFO"},
        {tmp.path, true, "a directory"},
        {"/dev/null", true, "a device"},
        {tmp / "none", false, ""},
        {tmp / "none/deeper", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        fileid_t id;
        int fd = 0;
        ASSERT_EQ(lookid(c.path, id, fd), 0);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(id.exists, c.exists);
        if (c.exists) {
            EXPECT_EQ(notfilekind(id.mode), c.kind);
        }
    }
}

// A file we may not read is told apart from others by its status alone.
TEST(LookId, AnUnreadableFileIsKnownByItsStatus)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play an unprivileged user";
    tempdir_t tmp;
    ::chmod(tmp.path.c_str(), 0755);
    spit(tmp / "KOLP.CFG", "secret\r\n");
    ::chmod((tmp / "KOLP.CFG").c_str(), 0);
    std::string got = inchild([&]() -> std::string {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return "cannot drop privileges";
        fileid_t a, b;
        int fa = 0, fb = 0;
        if (lookid(tmp / "KOLP.CFG", a, fa) != 0 || lookid(tmp / "KOLP.CFG", b, fb) != 0)
            return "look failed";
        return std::string(a.exists ? "exists" : "none") + (a.unread ? " unread" : "") +
               (fa < 0 ? " no fd" : " fd") + (sameversion(a, b) ? " same" : " differ");
    });
    EXPECT_EQ(got, "exists unread no fd same");
}

} // namespace
