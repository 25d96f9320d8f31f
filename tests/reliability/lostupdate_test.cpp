// Saves while another program keeps changing KOLP.CFG, replacing it by
// renames and rewriting it in place: every file a save swaps out that is
// not the version it checked is kept, byte for byte, and none that is.
#include "config/cfgtest.h"
#include "config/writecfg.h"
#include "reliability/relcheck.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using cfgtest::slurp;
using cfgtest::spit;

// Rewrites `cfg` for ever, each version "other N" padded to one size: by
// a rename of a new file, or in place over the old bytes.
[[noreturn]] void changeforever(const std::string &dir)
{
    const std::string cfg = dir + "/KOLP.CFG", next = dir + "/next";
    for (long n = 0;; ++n) {
        char text[64];
        std::snprintf(text, sizeof text, "other %020ld\r\n", n);
        if (n % 2) {
            spit(next, text);
            ::rename(next.c_str(), cfg.c_str());
        } else {
            int fd = ::open(cfg.c_str(), O_WRONLY);
            if (fd >= 0) {
                (void)!::pwrite(fd, text, std::strlen(text), 0);
                ::close(fd);
            }
        }
    }
}

TEST(LostUpdate, EveryFileSwappedOutThatWasNotCheckedIsKept)
{
    cfgtest::tempdir_t tmp;
    const std::string cfg = tmp / "KOLP.CFG", bak = tmp / "KOLP.BAK";
    spit(cfg, "first\r\n");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        changeforever(tmp.path);

    const long saves = relcheck::workload("ZAVUZED_RACESAVES", 1000);
    long raced = 0, failed = 0, notmade = 0;
    std::string why;
    for (long i = 0; i < saves && failed == 0; ++i) {
        // Every copy of the last round goes, as a sysop would delete them:
        // a round that kept two (KOLP.BAK and KOLP.B01) would otherwise
        // fill the series under a busy machine, where such rounds are many.
        for (const std::string &name : cfgtest::namesin(tmp.path))
            if (name.rfind("KOLP.B", 0) == 0)
                ::unlink((tmp / name).c_str());
        fileid_t checked;
        ASSERT_EQ(lookid(cfg, checked), 0);
        keepplan_t plan;
        plan.read = plan.expect = checked;
        const std::string ours = "ours " + std::to_string(i) + "\r\n";
        saveresult_t r = savefile(cfg, ours, plan);
        // Written into, or replaced, right after the exchange: the name no
        // longer holds our text, and the file replaced is kept whatever it was.
        if (r.end == SAVE_NOTMADE) {
            ++notmade;
            if (r.kept.empty() || slurp(r.kept[0].path).empty()) {
                ++failed;
                why = "a save that was not made kept nothing of the file it replaced";
            }
            continue;
        }
        if (!confirmed(r)) {
            ++failed;
            why = r.error;
            break;
        }
        if (!(r.end == SAVE_RACED)) {
            if (::access(bak.c_str(), F_OK) == 0) {
                ++failed;
                why = "the version checked was kept";
            }
            continue;
        }
        ++raced;
        if (!r.kept.empty()) {
            std::string kept = slurp(bak);
            fileid_t k;
            lookid(bak, k);
            if (kept.rfind("other ", 0) != 0 && kept != "first\r\n") {
                ++failed;
                why = "kept something no program wrote: " + kept;
            } else if (k.hash == checked.hash && k.size == checked.size && k.ino == checked.ino) {
                ++failed;
                why = "kept the version checked, not a changed one";
            }
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(failed, 0) << why;
    std::printf("saves against a changing file: %ld, %ld of them met a change between the check and the swap, "
                "%ld found another program's bytes under the name right after it\n",
                saves, raced, notmade);
}

} // namespace
