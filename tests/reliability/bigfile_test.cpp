// A KOLP.CFG far larger than any configuration, given to the real program
// on a pty with a quarter of a gigabyte of address space: it starts, says
// how large the file is, shows what it read, and ends cleanly.
#include "common/pty.h"
#include "config/cfgtest.h"
#include "reliability/ptyrun.h"
#include "reliability/relcheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the program's output until `text` is in it; false if the program
// hung up or `limitms` passed first.
bool waitfor(ptyrun::pty_t &p, const std::string &text, double limitms)
{
    const double start = ptyrun::nowms();
    while (p.out.find(text) == std::string::npos) {
        if (ptyrun::nowms() - start > limitms || !ptyrun::drain(p, 50))
            return p.out.find(text) != std::string::npos;
    }
    return true;
}

TEST(BigFile, TwoGigabytesStartTheProgramInAQuarterGigabyteOfAddressSpace)
{
    NEED_PTY();
    if (relcheck::SANITIZED)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    cfgtest::tempdir_t tmp;
    ASSERT_FALSE(tmp.path.empty());
    const std::string cfg = tmp / "KOLP.CFG";
    const off_t size = off_t{2} << 30;
    cfgtest::spit(cfg, "Bbs = Big Board\r\nSysop = Far Away\r\n");
    ASSERT_EQ(::truncate(cfg.c_str(), size), 0);
    // The limit comes from a shell, as a sysop's own ulimit would.
    const std::string run = tmp / "run";
    cfgtest::spit(run, "#!/bin/sh\nulimit -v 262144 || exit 99\nexec '" ZAVUZED_BIN "'\n");
    ASSERT_EQ(::chmod(run.c_str(), 0755), 0);

    ptyrun::pty_t p;
    ASSERT_TRUE(ptyrun::start(p, run, tmp.path));
    const double start = ptyrun::nowms();
    ASSERT_TRUE(waitfor(p, std::to_string(size), 60000)) << "no message naming the file's size; the program wrote "
                                                         << testing::PrintToString(p.out.substr(0, 400));
    std::printf("a sparse file of %lld bytes: its message showed after %.0f ms\n", static_cast<long long>(size),
                ptyrun::nowms() - start);
    ptyrun::settle(p);
    ptyrun::send(p, "\r"); // leaves the message
    EXPECT_TRUE(waitfor(p, "Far Away", 10000)) << "the settings before the cut are not shown";
    ptyrun::send(p, "\x1b");
    ASSERT_TRUE(ptyrun::finish(p)) << "the program did not end on Esc";
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << "status " << p.status;

    struct stat st;
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size) << "Esc changed the file";
}

} // namespace
