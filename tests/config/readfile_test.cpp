// Reading KOLP.CFG from the disk: where reading ends besides a bad line
// (a Ctrl-Z that hides more, a file far larger than any configuration),
// what is remembered of the version read, and the memory a huge file costs.
#include "cfgtest.h"
#include "common/sanitized.h"
#include "config/fileid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace cfgtest;

namespace {

// Each test in a scratch current directory, with nothing to find on PATH.
struct ReadFile : testing::Test {
    tempdir_t tmp;
    std::string oldcwd, oldpath;
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path.empty());
        oldcwd = std::filesystem::current_path().string();
        const char *path = std::getenv("PATH");
        oldpath = path ? path : "";
        std::filesystem::create_directory(tmp / "empty");
        std::filesystem::current_path(tmp.path);
        ::setenv("PATH", (tmp / "empty").c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::current_path(oldcwd);
        ::setenv("PATH", oldpath.c_str(), 1);
    }
};

// The identity of `path` taken afresh: every byte hashed.
fileid_t idof(const std::string &path)
{
    fileid_t id;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(fileid(fd, id)) << std::strerror(errno);
    ::close(fd);
    return id;
}

int16_t readhere(readinfo_t &info)
{
    cleardata();
    return readconfig("KOLP.CFG", &info);
}

std::string sizereason(int64_t size)
{
    return "the file is " + std::to_string(size) +
           " bytes, far larger than any configuration; only its first 1048576 bytes were read";
}

const std::string CTRLZREASON = "an end-of-file mark (Ctrl-Z)";

TEST_F(ReadFile, ACtrlZEndsReadingAndIsToldWhenItHidesMoreThanWhiteSpace)
{
    struct {
        const char *name;
        std::string bytes;
        int16_t result;
        int32_t line; // 0: reading counts as complete
        std::string reason;
        std::function<void()> check;
    } cases[] = {
        {"a lone Ctrl-Z at the very end", "Bbs = A\r\n\x1a", RD_OK, 0, "", [] { EXPECT_EQ(data.bbs, "A"); }},
        {"white space and more Ctrl-Z bytes after it", "Bbs = A\r\n\x1a\r\n \t\x1a\x1a\v\f\r\n", RD_OK, 0, "", [] {}},
        {"a setting after it", "Bbs = A\r\nSysop = B\r\n\x1aUseansi\r\n", RD_OK, 3, CTRLZREASON,
         [] {
             EXPECT_EQ(data.sysop, "B");
             EXPECT_EQ(data.ansi, 0);
         }},
        {"inside a line", "Bbs = AB\x1a" "CD\r\n", RD_OK, 1, CTRLZREASON, [] { EXPECT_EQ(data.bbs, "AB"); }},
        {"as the first byte", "\x1a" "Bbs = A\r\n", RD_OK, 1, CTRLZREASON, [] { EXPECT_FALSE(data.bbs); }},
        {"a NUL after it is more than white space", std::string("Bbs = A\r\n\x1a\0", 11), RD_OK, 2, CTRLZREASON,
         [] {}},
        {"inside a continued command", "Definearc = Zip\r\nArccmd = a |\r\n\x1a" "DEL [FILE]\r\n", RD_OK, 3,
         CTRLZREASON, [] { EXPECT_EQ(data.arcdata[0].arccmd.lines, 1); }},
        {"a bad line before it is told instead", "Bbs = A\r\nOops\r\n\x1aSysop = B\r\n", RD_BADKEYWORD, 2,
         "unknown keyword \"Oops\"", [] { EXPECT_EQ(data.bbs, "A"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spit("KOLP.CFG", c.bytes);
        readinfo_t info;
        EXPECT_EQ(readhere(info), c.result);
        EXPECT_EQ(info.incomplete, c.line != 0);
        EXPECT_EQ(info.line, c.line);
        EXPECT_EQ(info.reason, c.reason);
        EXPECT_EQ(info.word, c.result == RD_OK ? "" : "Oops");
        EXPECT_EQ(info.bytes, c.bytes) << "the bytes kept are the file's, also past the Ctrl-Z";
        c.check();
    }
}

// The identity is of every byte of the file, also those after the point
// where reading stopped, and is taken through the descriptor read.
TEST_F(ReadFile, TheVersionReadIsKnownByEveryByteOfIt)
{
    for (const std::string &bytes : {std::string("Bbs = A\r\nSysop = B\r\n"), std::string("Bbs = A\r\nOops\r\nTail 1"),
                                     std::string("Bbs = A\r\n\x1aTail 1"), std::string()}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        spit("KOLP.CFG", bytes);
        readinfo_t info;
        readhere(info);
        EXPECT_EQ(info.path, "KOLP.CFG");
        EXPECT_TRUE(info.id.exists);
        EXPECT_EQ(info.id.size, static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(sameversion(info.id, idof("KOLP.CFG")));
        EXPECT_EQ(info.bytes, bytes);

        if (bytes.size() < 6)
            continue;
        // The same size and an older time: only the hash tells the two apart.
        std::string other = bytes;
        other.back() = '2';
        spit("KOLP.CFG", other);
        struct timespec times[2] = {{0, UTIME_OMIT}, {info.id.mtimesec, info.id.mtimensec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, "KOLP.CFG", times, 0), 0);
        fileid_t now = idof("KOLP.CFG");
        EXPECT_EQ(now.mtimesec, info.id.mtimesec);
        EXPECT_NE(now.hash, info.id.hash);
        EXPECT_FALSE(sameversion(info.id, now));
    }
}

TEST_F(ReadFile, NoFileIsRememberedAsNone)
{
    readinfo_t info;
    info.id.exists = true;
    info.bytes = "old";
    EXPECT_EQ(readhere(info), RD_OK);
    EXPECT_EQ(info.path, "");
    EXPECT_FALSE(info.id.exists);
    EXPECT_TRUE(sameversion(info.id, fileid_t{}));
    EXPECT_FALSE(info.bytes);
    EXPECT_FALSE(info.incomplete);
}

// A file longer than READ_MAX is read to its last line end within the
// first READ_MAX bytes: no line is read cut in two, and what follows is
// told as a stop, with the file's size.
TEST_F(ReadFile, AFileLargerThanReadMaxIsReadNoFurtherThanItsLastWholeLineWithin)
{
    const auto upto = [](size_t size, const std::string &from) {
        std::string text = from;
        const std::string filler = "; a comment to fill the file\r\n";
        while (text.size() + filler.size() <= size)
            text += filler;
        return text + std::string(size - text.size(), ';');
    };
    const size_t max = static_cast<size_t>(READ_MAX);
    const std::string cut = upto(max - 9, "Bbs = First\r\n") + "\r\nSysop = Cut\r\nUseansi\r\n";
    const int32_t cutline = 1 + static_cast<int32_t>(std::count(cut.begin(), cut.begin() + static_cast<long>(max) - 7, '\n'));
    struct {
        const char *name;
        std::string bytes;
        int16_t result;
        int32_t line;
        std::string reason;
        std::function<void()> check;
    } cases[] = {
        {"exactly READ_MAX bytes are read whole", upto(max - 9, "Bbs = First\r\n") + "\r\nUseansi", RD_OK, 0, "",
         [] { EXPECT_EQ(data.ansi, 1); }},
        {"a line across READ_MAX is not read", cut, RD_OK, cutline, sizereason(static_cast<int64_t>(cut.size())),
         [] {
             EXPECT_EQ(data.bbs, "First");
             EXPECT_FALSE(data.sysop);
             EXPECT_EQ(data.ansi, 0);
         }},
        {"no line end within READ_MAX", std::string(max + max / 2, 'x'), RD_OK, 1,
         sizereason(static_cast<int64_t>(max + max / 2)), [] {}},
        {"a bad line within READ_MAX is told instead", "Oops\r\n" + std::string(max, ' '), RD_BADKEYWORD, 1,
         "unknown keyword \"Oops\"", [] {}},
        {"a Ctrl-Z past READ_MAX", "Bbs = A\r\n" + std::string(max, '\n') + "\x1a", RD_OK,
         static_cast<int32_t>(max - 7), sizereason(static_cast<int64_t>(max + 10)), [] {}},
        {"a Ctrl-Z within and white space to past READ_MAX", "Bbs = A\r\n\x1a" + std::string(max, ' '), RD_OK, 0, "",
         [] { EXPECT_EQ(data.bbs, "A"); }},
        {"a Ctrl-Z within and a letter far past READ_MAX", "Bbs = A\r\n\x1a" + std::string(2 * max, '\n') + "x",
         RD_OK, 2, CTRLZREASON, [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spit("KOLP.CFG", c.bytes);
        readinfo_t info;
        EXPECT_EQ(readhere(info), c.result);
        EXPECT_EQ(info.incomplete, c.line != 0);
        EXPECT_EQ(info.line, c.line);
        EXPECT_EQ(info.reason, c.reason);
        EXPECT_EQ(info.bytes.has_value(), c.bytes.size() <= max);
        EXPECT_EQ(info.id.size, static_cast<int64_t>(c.bytes.size()));
        EXPECT_TRUE(sameversion(info.id, idof("KOLP.CFG"))) << "every byte is hashed, also past READ_MAX";
        c.check();
    }
}

// Writes `bytes` at `offset` of `path`, leaving a hole before it where
// nothing was written.
void writeat(const std::string &path, off_t offset, const std::string &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The holes of a sparse file are its zeros, whether they are read or not.
TEST_F(ReadFile, TheHolesOfASparseFileReadAsZeros)
{
    const off_t max = static_cast<off_t>(READ_MAX);
    writeat("KOLP.CFG", 0, "Bbs = A\r\n");
    writeat("KOLP.CFG", 200000, "\r\nSysop = B\r\n");
    writeat("KOLP.CFG", max - 4096, "\r\nDetectwait = 7\r\n");
    readinfo_t info;
    EXPECT_EQ(readhere(info), RD_OK);
    EXPECT_FALSE(info.incomplete);
    EXPECT_EQ(data.sysop, "B");
    EXPECT_EQ(data.detectwait, 7);
    EXPECT_EQ(info.bytes, slurp("KOLP.CFG"));
    EXPECT_TRUE(sameversion(info.id, idof("KOLP.CFG")));

    writeat("KOLP.CFG", 3 * max, "\r\nUseansi\r\n");
    EXPECT_EQ(readhere(info), RD_OK);
    EXPECT_EQ(info.reason, sizereason(3 * max + 11));
    EXPECT_EQ(data.detectwait, 7);
    EXPECT_EQ(data.ansi, 0);
    EXPECT_FALSE(info.bytes);
    EXPECT_TRUE(sameversion(info.id, idof("KOLP.CFG")));
}

// Reading a file of any size may cost the memory of READ_MAX and a chunk,
// not of the file: a gigabyte that is one hole, and tens of megabytes
// written out.
TEST_F(ReadFile, AHugeFileIsReadInBoundedMemory)
{
    struct {
        const char *name;
        int64_t size;
        std::function<void()> make;
    } cases[] = {
        {"a sparse gigabyte", int64_t{1} << 30, [] { ASSERT_EQ(::truncate("KOLP.CFG", int64_t{1} << 30), 0); }},
        {"64 MB written out", int64_t{64} << 20,
         [] { writeat("KOLP.CFG", 12, std::string((size_t{64} << 20) - 12, 'x')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spit("KOLP.CFG", "Bbs = Huge\r\n");
        c.make();
        const int64_t size = c.size;
        std::string got = inchild([size] {
            rusage before{}, after{};
            ::getrusage(RUSAGE_SELF, &before);
            readinfo_t info;
            int16_t rc = readhere(info);
            ::getrusage(RUSAGE_SELF, &after);
            return std::to_string(rc) + "|" + data.bbs.value_or("absent") + "|" + info.reason + "|" +
                   (info.bytes ? "bytes" : "no bytes") + "|" + (info.id.size == size ? "size" : "other size") + "|" +
                   std::to_string(after.ru_maxrss - before.ru_maxrss);
        });
        const std::string want = "0|Huge|" + sizereason(size) + "|no bytes|size|";
        ASSERT_EQ(got.substr(0, want.size()), want) << got;
        const long growthkb = std::stol(got.substr(want.size()));
        EXPECT_LT(growthkb, testcommon::SANITIZED ? 64 * 1024 : 16 * 1024) << "the reader's memory grew with the file";
        std::filesystem::remove("KOLP.CFG");
    }
}

} // namespace
