#include "cfgtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

using namespace cfgtest;

namespace {

mode_t modeof(const std::string &path)
{
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Files in `dir` besides `keep`: what a save must not leave behind.
std::vector<std::string> leftovers(const tempdir_t &dir, const std::string &keep = "KOLP.CFG")
{
    std::vector<std::string> out;
    for (const std::string &n : dir.names())
        if (n != keep)
            out.push_back(n);
    return out;
}

std::string describe(const saveresult_t &r)
{
    return confirmed(r) ? std::string("ok") : "error: " + r.error;
}

struct Save : testing::Test {
    tempdir_t tmp;
    std::string path;
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path.empty());
        path = tmp / "KOLP.CFG";
    }
};

TEST_F(Save, NewFileGetsTheUmasksPermissions)
{
    for (mode_t mask : {022, 077, 002, 0}) {
        std::filesystem::remove(path);
        mode_t old = ::umask(mask);
        saveresult_t r = savenow(path, "new\r\n");
        ::umask(old);
        ASSERT_TRUE(confirmed(r)) << r.error;
        EXPECT_EQ(modeof(path), 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(slurp(path), "new\r\n");
        EXPECT_EQ(leftovers(tmp), std::vector<std::string>{});
    }
}

TEST_F(Save, ExistingFileKeepsItsPermissionsAndIsReplacedWhole)
{
    for (mode_t mode : {0640, 0600, 0664, 0604}) {
        spit(path, std::string(100000, 'o'));
        ::chmod(path.c_str(), mode);
        saveresult_t r = savenow(path, "short\r\n");
        ASSERT_TRUE(confirmed(r)) << r.error;
        EXPECT_EQ(modeof(path), mode) << std::oct << mode;
        EXPECT_EQ(slurp(path), "short\r\n");
    }
    EXPECT_EQ(leftovers(tmp), std::vector<std::string>{});
}

TEST_F(Save, ExistingFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file another owner";
    spit(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(confirmed(savenow(path, "new")));
    struct stat st{};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(Save, SymbolicLinksStayAndTheirTargetIsReplaced)
{
    std::filesystem::create_directory(tmp / "real");
    struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> links; // name, points to
        std::string target;
        bool exists;
    } cases[] = {
        {"relative link", {{"KOLP.CFG", "real/kolp.cfg"}}, "real/kolp.cfg", true},
        {"absolute link", {{"KOLP.CFG", tmp / "real/abs.cfg"}}, "real/abs.cfg", true},
        {"chain of links", {{"KOLP.CFG", "hop"}, {"hop", "real/chain.cfg"}}, "real/chain.cfg", true},
        {"link to a file not there yet", {{"KOLP.CFG", "real/fresh.cfg"}}, "real/fresh.cfg", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &n : tmp.names())
            if (n != "real")
                std::filesystem::remove(tmp / n);
        for (const auto &[name, to] : c.links)
            std::filesystem::create_symlink(to, tmp / name);
        if (c.exists)
            spit(tmp / c.target, "old");
        saveresult_t r = savenow(path, "new");
        ASSERT_TRUE(confirmed(r)) << r.error;
        EXPECT_TRUE(std::filesystem::is_symlink(path));
        EXPECT_EQ(std::filesystem::read_symlink(path).string(), c.links[0].second);
        EXPECT_EQ(slurp(tmp / c.target), "new");
        for (const std::string &n : namesin(tmp / "real"))
            EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    }
}

TEST_F(Save, ALinkLoopIsReported)
{
    std::filesystem::create_symlink("KOLP.CFG", path);
    saveresult_t r = savenow(path, "x");
    EXPECT_FALSE(confirmed(r));
    EXPECT_EQ(r.error, "cannot write " + path + ": it is a symbolic link loop, not a file");
}

// What is no file in the file's place, even one that appears between the
// look at F10 and the save, is named for what it is and left alone.
TEST_F(Save, WhatIsNoFileInTheFilesPlaceIsNotReplaced)
{
    struct {
        const char *kind;
        std::function<void()> make;
    } cases[] = {
        {"a directory", [&] { std::filesystem::create_directory(path); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        keepplan_t plan = plannow(path); // before it appears
        c.make();
        saveresult_t r = savefile(path, "x", plan);
        EXPECT_FALSE(replaced(r));
        EXPECT_EQ(r.error, "cannot write " + path + ": it is " + c.kind + ", not a file");
        EXPECT_EQ(leftovers(tmp), std::vector<std::string>{});
        std::filesystem::remove(path);
    }
}

TEST_F(Save, AMissingDirectoryIsReported)
{
    saveresult_t r = savenow(tmp / "none/KOLP.CFG", "x");
    EXPECT_FALSE(confirmed(r));
    EXPECT_EQ(r.error, "cannot create a temporary file for " + (tmp / "none/KOLP.CFG") + ": No such file or directory");
}

TEST_F(Save, TemporaryFilesOfKilledSavesAreRemovedOthersKept)
{
    spit(path, "old");
    const std::string stale = ".KOLP.CFG.tmpAb3dE9";
    const std::vector<std::string> kept = {".KOLP.CFG.tmpAB", ".KOLP.CFG.tmpABCDEFG", ".OTHER.CFG.tmpABCDEF",
                                           "KOLP.CFG.tmpABCDEF", ".KOLP.CFG.tmpAB-DEF"};
    spit(tmp / stale, "half");
    for (const std::string &k : kept)
        spit(tmp / k, "not ours");
    // A temporary file whose save is still running is locked: it stays.
    const std::string live = ".KOLP.CFG.tmpLiveOn";
    spit(tmp / live, "in progress");
    int fd = ::open((tmp / live).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    std::string got = inchild([&] { return describe(savenow(path, "new")); });
    ::close(fd);
    EXPECT_EQ(got, "ok");
    std::vector<std::string> want = kept;
    want.push_back(live);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(leftovers(tmp), want);
    EXPECT_EQ(slurp(path), "new");
}

TEST_F(Save, WriteconfigWritesTheCanonicalText)
{
    cleardata();
    data.bbs = "Saved Board";
    ASSERT_TRUE(confirmed(savefile(path, configtext(), plannow(path))));
    EXPECT_EQ(slurp(path), configtext());
}

// Runs `body` in a child with a tmpfs of its own mounted on `dir`, which
// the child makes its current directory.
std::string withtmpfs(const std::string &dir, const std::string &options, const std::function<std::string()> &body)
{
    return inchild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("SKIP: no mount namespace: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("SKIP: cannot make mounts private: ") + std::strerror(errno);
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return std::string("SKIP: cannot mount tmpfs: ") + std::strerror(errno);
        if (::chdir(dir.c_str()) != 0)
            return "chdir failed";
        return body();
    });
}

std::string dirstate(const std::string &name)
{
    std::string out = "content=" + slurp(name) + " files=";
    for (const std::string &n : namesin("."))
        out += n + ",";
    return out;
}

TEST_F(Save, FullFileSystemLeavesTheOldFile)
{
    struct {
        const char *name;
        size_t room; // bytes left free before the save
        size_t size; // bytes the save writes
    } cases[] = {
        {"no room at all", 0, 2000},
        {"room for part of the file", 64 * 1024, 512 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = withtmpfs(tmp.path, "size=256k", [&]() -> std::string {
            spit("KOLP.CFG", "old content");
            // Fill the file system, then give back the room wanted.
            {
                int fd = ::open("filler", O_WRONLY | O_CREAT, 0600);
                std::string block(4096, 'f');
                while (::write(fd, block.data(), block.size()) > 0) {
                }
                struct stat st{};
                ::fstat(fd, &st);
                if (::ftruncate(fd, st.st_size > static_cast<off_t>(c.room) ? st.st_size - static_cast<off_t>(c.room) : 0) != 0)
                    return "ftruncate failed";
                ::close(fd);
            }
            saveresult_t r = savenow("KOLP.CFG", std::string(c.size, 'n'));
            return describe(r) + " " + dirstate("KOLP.CFG");
        });
        if (got.rfind("SKIP:", 0) == 0)
            GTEST_SKIP() << got;
        EXPECT_EQ(got, "error: cannot write KOLP.CFG: No space left on device content=old content files=KOLP.CFG,filler,");
    }
}

TEST_F(Save, ReadOnlyFileSystem)
{
    struct {
        const char *name;
        bool existing;
        std::string want;
    } cases[] = {
        {"existing file", true,
         "error: cannot write KOLP.CFG: Read-only file system content=old files=KOLP.CFG,"},
        {"new file", false, "error: cannot create a temporary file for KOLP.CFG: Read-only file system content= files="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = withtmpfs(tmp.path, "size=64k", [&]() -> std::string {
            if (c.existing)
                spit("KOLP.CFG", "old");
            if (::mount(nullptr, ".", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0 &&
                ::mount(nullptr, tmp.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return std::string("SKIP: cannot remount read-only: ") + std::strerror(errno);
            return describe(savenow("KOLP.CFG", "new")) + " " + dirstate("KOLP.CFG");
        });
        if (got.rfind("SKIP:", 0) == 0)
            GTEST_SKIP() << got;
        EXPECT_EQ(got, c.want);
    }
}

// As an ordinary user: permission bits count, which they do not for root.
TEST_F(Save, WithoutPermission)
{
    ::chmod(tmp.path.c_str(), 0755);
    const std::string locked = tmp / "locked", open = tmp / "open";
    std::filesystem::create_directory(locked);
    std::filesystem::create_directory(open);
    ::chmod(locked.c_str(), 0755);
    spit(locked + "/KOLP.CFG", "old locked");
    spit(open + "/KOLP.CFG", "old read-only");
    ::chmod((open + "/KOLP.CFG").c_str(), 0444);
    if (::chown(open.c_str(), 65534, 65534) != 0 || ::chown((open + "/KOLP.CFG").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot hand files to another user";
    struct {
        const char *name;
        std::string dir, file;
        std::string want;
    } cases[] = {
        {"directory not writable, new file", locked, "NEW.CFG",
         "error: cannot create a temporary file for NEW.CFG: Permission denied"},
        {"directory not writable, existing file", locked, "KOLP.CFG",
         "error: cannot write KOLP.CFG: Permission denied"},
        {"read-only file in a writable directory", open, "KOLP.CFG",
         "error: cannot write KOLP.CFG: Permission denied"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = inchild([&]() -> std::string {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return "SKIP: cannot drop privileges";
            if (::chdir(c.dir.c_str()) != 0)
                return "chdir failed";
            return describe(savenow(c.file, "new"));
        });
        if (got.rfind("SKIP:", 0) == 0)
            GTEST_SKIP() << got;
        EXPECT_EQ(got, c.want);
    }
    EXPECT_EQ(slurp(locked + "/KOLP.CFG"), "old locked");
    EXPECT_EQ(slurp(open + "/KOLP.CFG"), "old read-only");
    EXPECT_EQ(namesin(locked), std::vector<std::string>{"KOLP.CFG"});
    EXPECT_EQ(namesin(open), std::vector<std::string>{"KOLP.CFG"});
}

TEST_F(Save, ImmutableFileIsRefusedEvenForRoot)
{
    spit(path, "old");
    int fd = ::open(path.c_str(), O_RDONLY);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no immutable files here: " << std::strerror(errno);
    }
    saveresult_t r = savenow(path, "new");
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_FALSE(confirmed(r));
    EXPECT_EQ(r.error, "cannot write " + path + ": Operation not permitted");
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(leftovers(tmp), std::vector<std::string>{});
}

// Whether `name` is one of the series of kept copies.
bool iskept(const std::string &name)
{
    for (int n = 0; n < KEPT_NAMES; ++n)
        if (name == keptname("KOLP.CFG", n))
            return true;
    return false;
}

// Saves killed at random moments leave the old or the new file, never a
// short one; beside it only temporary files, which the next save clears
// away, and kept copies that are whole versions.
TEST_F(Save, KilledSavesNeverLeaveAShortFile)
{
    const std::string old = "old\r\n";
    const std::string a(300000, 'a'), b(300000, 'b');
    ASSERT_TRUE(confirmed(savenow(path, old)));
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delay(0, 40000);
    int stalerounds = 0;
    for (int round = 0; round < 200 && (round < 30 || stalerounds == 0); ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(20);
            for (int i = 0;; ++i)
                if (!confirmed(savenow(path, i % 2 ? a : b)))
                    ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "a save failed: status " << status;
        std::string now = slurp(path);
        ASSERT_TRUE(now == old || now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        std::vector<std::string> rest = leftovers(tmp);
        for (const std::string &n : rest) {
            if (iskept(n)) {
                std::string k = slurp(tmp / n);
                EXPECT_TRUE(k == old || k == a || k == b) << n << ": " << k.size() << " bytes";
                std::filesystem::remove(tmp / n); // as the sysop would, so that the series never fills
            } else {
                EXPECT_EQ(n.rfind(".KOLP.CFG.tmp", 0), 0u) << n;
            }
        }
        stalerounds += !rest.empty();
    }
    EXPECT_GT(stalerounds, 0) << "no kill ever landed inside a save";
    ASSERT_TRUE(confirmed(savenow(path, old)));
    EXPECT_EQ(leftovers(tmp), std::vector<std::string>{});
    EXPECT_EQ(slurp(path), old);
}

// Two programs saving at once never break each other's save, although each
// clears away temporary files it takes for stale; what one replaced of the
// other's mid-way is kept whole.
TEST_F(Save, ConcurrentSavesAllSucceed)
{
    const std::string a(100000, 'a'), b(100000, 'b');
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            ::alarm(60);
            int failures = 0;
            for (int i = 0; i < 40; ++i)
                failures += !confirmed(savenow(path, k ? a : b));
            ::_exit(failures);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        ::waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    std::string now = slurp(path);
    EXPECT_TRUE(now == a || now == b);
    for (const std::string &n : leftovers(tmp)) {
        EXPECT_TRUE(iskept(n)) << n;
        std::string k = slurp(tmp / n);
        EXPECT_TRUE(k == a || k == b) << n << ": " << k.size() << " bytes";
    }
}

} // namespace
