// Saves that the file system refuses, through the whole program (driver,
// main screen, message window) in a child process, and saves killed at
// random moments. For each refusal: what the sysop is shown, the file
// byte for byte as it was, no temporary file left behind.
#include "app/driver.h"
#include "common/files.h"
#include "common/msgtext.h"
#include "config/cfgtest.h"
#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "reliability/relcheck.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using cfgtest::slurp;
using cfgtest::spit;

constexpr uid_t NOBODY = 65534;
const std::string OLDFILE = "Bbs = Old Board\r\nSysop = Old Sysop\r\n"; // not canonical: a save changes it

std::string shownmessage;
std::function<void()> atfirstkey;
void watchkey()
{
    if (atfirstkey) {
        auto f = std::move(atfirstkey);
        atfirstkey = nullptr;
        f();
    }
    if (std::string m = testcommon::msgwintext(); !m.empty())
        shownmessage = m;
}

bool headlessup(std::string &) { return true; }
void headlessdown() {}

// In a child, from `dir`: the program with keys that edit the BBS name,
// F10, Enter on any message, then Esc. Returns what it shows and how it
// ended: "message|saved" or "message|escaped".
std::string runprogram(const std::string &dir, std::function<void()> first)
{
    if (::chdir(dir.c_str()) != 0)
        return "chdir failed";
    ::setenv("PATH", "/usr/bin:/bin", 1);
    headless_start();
    pushraw({13});
    pushtext(" New");
    pushraw({13});
    pushkey(KEY_F10);
    pushraw({13});
    pushraw({27});
    atfirstkey = std::move(first);
    headless_onkey(watchkey);
    std::string how;
    try {
        // Esc and a save both end with 0; the line after the end tells them apart.
        std::FILE *tell = std::tmpfile();
        const int status = zavuzed({headlessup, headlessdown}, "KOLP.CFG", tell);
        std::string said(256, '\0');
        std::rewind(tell);
        said.resize(std::fread(said.data(), 1, said.size(), tell));
        std::fclose(tell);
        how = status != 0 ? "failed" : said.starts_with("Not saved") ? "escaped" : "saved";
    } catch (const progexit_t &e) {
        how = e.status == 0 ? "escaped" : "exit " + std::to_string(e.status);
    } catch (const keysout_t &) {
        how = "ran out of keys";
    }
    return shownmessage + "|" + how;
}

std::vector<std::string> tempfiles(const std::string &dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

bool mounttmpfs(const std::string &dir, const char *opts)
{
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts) == 0;
}

// One refused save. `prepare` builds the fault in `dir` (holding the old
// KOLP.CFG) and says why it cannot, or ""; `undo` takes it away again.
struct faultcase_t {
    const char *name;
    std::function<std::string(const std::string &dir)> prepare;
    const char *reason; // the system's reason the sysop must see
    bool unprivileged = false;
    bool vanish = false; // the directory goes while the program runs
    std::function<void(const std::string &dir)> undo = [](const std::string &) {};
};

const faultcase_t faultcases[] = {
    {"no space left on the file system",
     [](const std::string &dir) -> std::string {
         if (!mounttmpfs(dir, "size=64k"))
             return "cannot mount a tmpfs here";
         spit(dir + "/KOLP.CFG", OLDFILE);
         // Fill what is left, to the last byte.
         int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
         std::string block(4096, 'x');
         while (::write(fd, block.data(), block.size()) > 0) {
         }
         while (::write(fd, "x", 1) > 0) {
         }
         ::close(fd);
         return "";
     },
     "No space left on device", false, false,
     [](const std::string &dir) { ::umount(dir.c_str()); }},
    {"a read-only file system",
     [](const std::string &dir) -> std::string {
         if (!mounttmpfs(dir, "size=1m"))
             return "cannot mount a tmpfs here";
         spit(dir + "/KOLP.CFG", OLDFILE);
         if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
             return "cannot remount read-only";
         return "";
     },
     "Read-only file system", false, false,
     [](const std::string &dir) { ::umount(dir.c_str()); }},
    {"an immutable KOLP.CFG",
     [](const std::string &dir) -> std::string {
         spit(dir + "/KOLP.CFG", OLDFILE);
         if (std::system(("chattr +i " + dir + "/KOLP.CFG 2>/dev/null").c_str()) != 0)
             return "chattr +i is not supported here";
         return "";
     },
     "Operation not permitted", false, false,
     [](const std::string &dir) { (void)std::system(("chattr -i " + dir + "/KOLP.CFG 2>/dev/null").c_str()); }},
    {"a directory the sysop may not write, holding a KOLP.CFG anyone may write",
     [](const std::string &dir) -> std::string {
         spit(dir + "/KOLP.CFG", OLDFILE);
         ::chmod(dir.c_str(), 0755);
         ::chmod((dir + "/KOLP.CFG").c_str(), 0666);
         return "";
     },
     "Permission denied", true},
    {"a read-only KOLP.CFG in the sysop's own directory",
     [](const std::string &dir) -> std::string {
         spit(dir + "/KOLP.CFG", OLDFILE);
         if (::chown(dir.c_str(), NOBODY, NOBODY) != 0 || ::chown((dir + "/KOLP.CFG").c_str(), NOBODY, NOBODY) != 0)
             return "cannot give the files away";
         ::chmod((dir + "/KOLP.CFG").c_str(), 0444);
         return "";
     },
     "Permission denied", true},
    {"the current directory removed while the program runs",
     [](const std::string &dir) -> std::string {
         spit(dir + "/KOLP.CFG", OLDFILE);
         return "";
     },
     "No such file or directory", false, true},
};

TEST(SaveFaults, TheSysopIsToldAndTheFileStaysAsItWas)
{
    for (const faultcase_t &fc : faultcases) {
        SCOPED_TRACE(fc.name);
        cfgtest::tempdir_t tmp;
        std::string dir = tmp.path + "/cfg";
        ::chmod(tmp.path.c_str(), 0755); // the unprivileged sysop must reach it
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        if (fc.unprivileged && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can play an unprivileged sysop here\n", fc.name);
            continue;
        }
        if (std::string why = fc.prepare(dir); !why.empty()) {
            fc.undo(dir);
            std::printf("skipped \"%s\": %s\n", fc.name, why.c_str());
            continue;
        }
        std::string result = cfgtest::inchild([&] {
            if (fc.unprivileged && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
                return std::string("cannot drop privileges|");
            std::function<void()> first;
            if (fc.vanish)
                first = [dir] {
                    ::unlink((dir + "/KOLP.CFG").c_str());
                    ::rmdir(dir.c_str());
                };
            return runprogram(dir, first);
        });
        std::string shown = result.substr(0, result.rfind('|'));
        std::string how = result.substr(result.rfind('|') + 1);
        EXPECT_EQ(how, "escaped") << "the program ended only through Esc after the failed save; shown: " << shown;
        EXPECT_NE(shown.find("Save failed"), std::string::npos) << shown;
        EXPECT_NE(shown.find("KOLP.CFG"), std::string::npos) << shown;
        EXPECT_NE(shown.find(fc.reason), std::string::npos) << shown;
        EXPECT_NE(shown.find("your changes are kept"), std::string::npos) << shown;
        if (!fc.vanish) {
            EXPECT_EQ(slurp(dir + "/KOLP.CFG"), OLDFILE);
            EXPECT_EQ(tempfiles(dir), std::vector<std::string>{});
        }
        fc.undo(dir);
    }
}

// A KOLP.CFG that is a symbolic link stays one: the file it leads to gets
// the new text, and nothing is left beside either.
TEST(SaveFaults, ASymlinkedFileKeepsItsLinkAndItsTargetIsReplaced)
{
    cfgtest::tempdir_t tmp;
    std::string dir = tmp.path + "/cfg", real = tmp.path + "/real";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
    spit(real + "/kolp.conf", OLDFILE);
    ASSERT_EQ(::symlink("../real/kolp.conf", (dir + "/KOLP.CFG").c_str()), 0);

    std::string result = cfgtest::inchild([&] { return runprogram(dir, nullptr); });
    EXPECT_EQ(result, "|saved");
    EXPECT_TRUE(fs::is_symlink(dir + "/KOLP.CFG"));
    EXPECT_EQ(fs::read_symlink(dir + "/KOLP.CFG"), "../real/kolp.conf");
    std::string now = slurp(real + "/kolp.conf");
    cleardata();
    ASSERT_EQ(readconfigtext(now), RD_OK);
    EXPECT_EQ(data.bbs, "Old Board New");
    EXPECT_EQ(configtext(), now);
    EXPECT_EQ(tempfiles(dir), std::vector<std::string>{});
    EXPECT_EQ(tempfiles(real), std::vector<std::string>{});
}

} // namespace

namespace {

// Saves one after another, two texts in turn, until killed; says on
// `ready` when the first save begins. The texts are made beforehand so
// that the child spends its time inside the save.
[[noreturn]] void saveforever(const std::string &dir, int run, int ready)
{
    if (::chdir(dir.c_str()) != 0)
        ::_exit(2);
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        data = relcheck::fullrecord();
        data.bbs = "Run " + std::to_string(run) + " text " + std::to_string(i);
        texts[i] = configtext();
    }
    (void)!::write(ready, "r", 1);
    for (int i = 0;; ++i)
        if (!confirmed(cfgtest::savenow("KOLP.CFG", texts[i % 2])))
            ::_exit(3);
}

TEST(SaveFaults, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    cfgtest::tempdir_t tmp;
    std::string dir = tmp.path + "/cfg";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // A tmpfs keeps a thousand synced saves quick; the disk will do as well.
    bool mounted = mounttmpfs(dir, "size=4m");
    struct unmount_t {
        std::string dir;
        bool on;
        ~unmount_t()
        {
            if (on)
                ::umount(dir.c_str());
        }
    } unmount{dir, mounted};
    data = relcheck::fullrecord();
    data.bbs = "Before";
    ASSERT_TRUE(confirmed(savefile(dir + "/KOLP.CFG", configtext(), plannow(dir + "/KOLP.CFG"))));

    // How long one save takes here, so that the kills fall across whole saves.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(confirmed(savefile(dir + "/KOLP.CFG", configtext(), plannow(dir + "/KOLP.CFG"))));
    auto save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / 20;

    long kills = relcheck::workload("ZAVUZED_KILLS", 1000);
    std::mt19937 rng(4711);
    std::uniform_int_distribution<long> delay(0, 3 * save.count());
    long midsave = 0;
    std::size_t mostleft = 0;
    for (long k = 0; k < kills; ++k) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            saveforever(dir, static_cast<int>(k), ready[1]);
        ::close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;

        std::string now = slurp(dir + "/KOLP.CFG");
        cleardata();
        readinfo_t info;
        ASSERT_EQ(readconfigtext(now, &info), RD_OK) << "after kill " << k << ", line " << info.line;
        ASSERT_EQ(configtext(), now) << "after kill " << k << " the file is not a whole saved text";
        std::size_t left = tempfiles(dir).size();
        // A kill between taking a kept name and sorting out what it holds
        // leaves a kept copy: a whole version, which the sysop may delete.
        for (int n = 0; n < KEPT_NAMES; ++n) {
            const std::string kept = dir + "/" + keptname("KOLP.CFG", n);
            if (std::optional<std::string> k = testcommon::readfile(kept)) {
                cleardata();
                ASSERT_EQ(readconfigtext(*k), RD_OK) << "kept copy " << keptname("KOLP.CFG", n);
                ASSERT_EQ(configtext(), *k) << "kept copy " << keptname("KOLP.CFG", n) << " is not a whole saved text";
                ::unlink(kept.c_str());
                ++left;
            }
        }
        midsave += left > 0;
        mostleft = std::max(mostleft, left);
    }
    // Whatever killed saves left, the next save clears away.
    ASSERT_TRUE(confirmed(savefile(dir + "/KOLP.CFG", configtext(), plannow(dir + "/KOLP.CFG"))));
    EXPECT_EQ(tempfiles(dir), std::vector<std::string>{});
    std::printf("killed saves: %ld kills (%ld inside a save, leaving its temporary file or a kept copy; at most %zu at once), "
                "%s, one save %lld us\n",
                kills, midsave, mostleft, mounted ? "on a tmpfs" : "on the disk",
                static_cast<long long>(save.count()));
    EXPECT_GT(midsave, 0) << "no kill fell inside a save; the delays need tuning";
}

} // namespace
