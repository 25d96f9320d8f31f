/*
 * Checks which file findconfig, readconfig and savename settle on when a name may stand in the
 * current directory, in another letter case there, or in a PATH directory. The fixture builds a
 * scratch tree of cwd, p1 and p2, moves the process into cwd and points PATH at the other two.
 * Tests lay out files, then compare the path found with the global record that reading fills,
 * which cleardata resets before each read. Reads that might block, or that need fewer rights, run
 * in a child process and come back as one joined string.
 */
#include "cfgtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace cfgtest;

namespace {

// Runs each test in a scratch current directory with a PATH of our own.
struct Lookup : testing::Test {
    tempdir_t tmp;
    std::string oldcwd;
    std::string oldpath;
    // Keeps an unset PATH apart from an empty one: oldpath is empty in both cases, and TearDown
    // must put back the right one.
    bool hadpath = false;
    std::string cwd, p1, p2;

    void SetUp() override
    {
        ASSERT_FALSE(tmp.path.empty());
        oldcwd = std::filesystem::current_path().string();
        const char *path = std::getenv("PATH");
        hadpath = path != nullptr;
        oldpath = path ? path : "";
        cwd = tmp / "cwd";
        p1 = tmp / "p1";
        p2 = tmp / "p2";
        for (const std::string &d : {cwd, p1, p2})
            std::filesystem::create_directory(d);
        // The directory has to exist before it can be entered. From here on a bare name such as
        // KOLP.CFG means a file in cwd.
        std::filesystem::current_path(cwd);
        setpath(p1 + ":" + p2);
    }
    void TearDown() override
    {
        // Current directory and environment belong to the whole process, so both are put back for
        // the next test. The member tmp is destroyed only after TearDown, when the process has
        // already left the scratch tree.
        std::filesystem::current_path(oldcwd);
        if (hadpath)
            ::setenv("PATH", oldpath.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    static void setpath(const std::string &p) { ::setenv("PATH", p.c_str(), 1); }
};

TEST_F(Lookup, SearchOrder)
{
    // The rows fix the order of the search: the exact name in the current directory, then another
    // case of it there, then the PATH directories from left to right. Among several other cases
    // "Kolp.cfg" beats "kolp.cfg", because a capital K sorts before a small one in byte order.
    struct {
        const char *name;
        std::vector<std::string> files; // relative to the scratch directory
        std::string path;               // PATH, with @ standing for the scratch directory
        std::string want;
    } cases[] = {
        {"current directory", {"cwd/KOLP.CFG", "p1/KOLP.CFG"}, "@/p1", "KOLP.CFG"},
        {"current directory in another case", {"cwd/kolp.cfg", "p1/KOLP.CFG"}, "@/p1", "kolp.cfg"},
        {"exact name before another case", {"cwd/Kolp.Cfg", "cwd/KOLP.CFG"}, "", "KOLP.CFG"},
        {"several other cases: the first by name", {"cwd/kolp.cfg", "cwd/Kolp.cfg"}, "", "Kolp.cfg"},
        {"first PATH directory that holds it", {"p2/KOLP.CFG"}, "@/p1:@/p2", "@/p2/KOLP.CFG"},
        {"PATH directories in order", {"p1/KOLP.CFG", "p2/KOLP.CFG"}, "@/p2:@/p1", "@/p2/KOLP.CFG"},
        {"another case on PATH", {"p2/kolp.CFG"}, "@/p1:@/p2", "@/p2/kolp.CFG"},
        {"a directory ending in a slash", {"p1/KOLP.CFG"}, "@/p1/", "@/p1/KOLP.CFG"},
        {"empty and missing entries are passed over", {"p2/KOLP.CFG"}, ":@/none::@/p2:", "@/p2/KOLP.CFG"},
        {"not found", {"p1/OTHER.CFG"}, "@/p1:@/p2", ""},
        {"no PATH entries", {}, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the three directories but keeps them, so that no file of an earlier row can
        // answer this search and the process still stands in an existing directory.
        for (const std::string &d : {cwd, p1, p2})
            for (const auto &e : std::filesystem::directory_iterator(d))
                std::filesystem::remove_all(e.path());
        for (const std::string &f : c.files)
            spit(tmp / f, "Bbs = " + f + "\n");
        std::string path = c.path;
        // Each round replaces the first @ that is left, so "@/p1:@/p2" takes two rounds.
        for (size_t at; (at = path.find('@')) != std::string::npos;)
            path.replace(at, 1, tmp.path);
        setpath(path);
        std::string want = c.want;
        if (!want.empty() && want[0] == '@')
            want.replace(0, 1, tmp.path);
        EXPECT_EQ(findconfig("KOLP.CFG"), want);
        readinfo_t info;
        cleardata();
        // The result is 0 even in the rows where nothing is found; the empty path and the absent
        // bbs tell that case apart.
        EXPECT_EQ(readconfig("KOLP.CFG", &info), 0);
        EXPECT_EQ(info.path, want);
        // Works back from the path to the text the file was given. An absolute path loses the
        // scratch directory and one slash, which leaves "p2/KOLP.CFG"; a bare "kolp.cfg" was
        // written as "cwd/kolp.cfg".
        if (want.empty())
            EXPECT_FALSE(data.bbs);
        else // each file names itself
            EXPECT_EQ(data.bbs, want[0] == '/' ? want.substr(tmp.path.size() + 1) : "cwd/" + want);
    }
}

TEST_F(Lookup, NoPathVariableSearchesOnlyTheCurrentDirectory)
{
    spit(p1 + "/KOLP.CFG", "Bbs = x\n");
    ::unsetenv("PATH");
    EXPECT_EQ(findconfig("KOLP.CFG"), "");
    spit("kolp.cfg", "Bbs = y\n");
    EXPECT_EQ(findconfig("KOLP.CFG"), "kolp.cfg");
}

TEST_F(Lookup, DirectoriesAndDanglingLinksAreNoFile)
{
    // Two names that differ only in case can stand side by side only where the file system tells
    // case apart. Neither of these counts as a file, so the search has to go on to p1.
    std::filesystem::create_directory("KOLP.CFG");
    std::filesystem::create_symlink("nowhere", "kolp.cfg");
    spit(p1 + "/KOLP.CFG", "Bbs = From path\n");
    EXPECT_EQ(findconfig("KOLP.CFG"), p1 + "/KOLP.CFG");
}

// What is no regular file under the name met first (the one a save would
// replace) is not read, and the search does not go on past it to a copy on
// PATH: the sysop is told what it is instead. No FIFO that no one writes
// may make reading wait. A dangling link names nothing, so the search goes
// on as for no name at all.
TEST_F(Lookup, ReadconfigTellsWhatIsNoFileUnderTheNameMetFirst)
{
    struct {
        const char *name;
        std::function<void()> make;
        const char *notfile; // "" for what counts as no name
    } cases[] = {
        {"a directory", [] { std::filesystem::create_directory("KOLP.CFG"); }, "a directory"},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("KOLP.CFG", 0644), 0) << std::strerror(errno); }, "a FIFO"},
        {"a device", [] { std::filesystem::create_symlink("/dev/null", "KOLP.CFG"); }, "a device"},
        {"a link to a directory", [&] { std::filesystem::create_directory_symlink(p2, "KOLP.CFG"); }, "a directory"},
        {"a link in another case to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((p2 + "/fifo").c_str(), 0644), 0) << std::strerror(errno);
             std::filesystem::create_symlink(p2 + "/fifo", "kolp.cfg");
         },
         "a FIFO"},
        {"a dangling link", [] { std::filesystem::create_symlink("nowhere", "KOLP.CFG"); }, ""},
    };
    // In a child, with a bound on the time, so that a wait cannot hang the test.
    const auto readhere = [] {
        return inchild(
            [] {
                readinfo_t info;
                cleardata();
                int16_t rc = readconfig("KOLP.CFG", &info);
                // Joins six fields, for example "0|KOLP.CFG||a directory|no id|absent": result,
                // path, error, notfile, whether the file has an id, and bbs. The record filled in
                // the child is not seen by the parent, so all that is checked must travel in this
                // string.
                return std::to_string(rc) + "|" + info.path + "|" + info.error + "|" + info.notfile + "|" +
                       (info.id.exists ? "id" : "no id") + "|" + data.bbs.value_or("absent");
            },
            10);
    };
    spit(p1 + "/KOLP.CFG", "Bbs = From path\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all takes away a link and not its target, so p2 survives the case that links to
        // it. For the same reason the FIFO inside p2 needs a removal of its own.
        for (const char *name : {"KOLP.CFG", "kolp.cfg"})
            std::filesystem::remove_all(name);
        std::filesystem::remove_all(p2 + "/fifo");
        c.make();
        // is_symlink looks at the link itself, so it also answers for links whose target is no
        // regular file. Only the case that makes kolp.cfg leaves one under that name.
        const std::string met = std::filesystem::is_symlink("kolp.cfg") ? "kolp.cfg" : "KOLP.CFG";
        if (*c.notfile)
            EXPECT_EQ(readhere(), "0|" + met + "||" + c.notfile + "|no id|absent");
        else
            EXPECT_EQ(readhere(), "0|" + p1 + "/KOLP.CFG|||id|From path");
        // A second round adds a readable kolp.cfg beside the exact name. The case whose kolp.cfg
        // is itself the link is left out, since writing to that name would go to the FIFO behind
        // it.
        if (met == "KOLP.CFG") {
            spit("kolp.cfg", "Bbs = Other case\n");
            if (*c.notfile)
                EXPECT_EQ(readhere(), "0|KOLP.CFG||" + std::string(c.notfile) + "|no id|absent")
                    << "the exact name comes before another case";
            else
                EXPECT_EQ(readhere(), "0|kolp.cfg|||id|Other case") << "the name in another case comes before PATH";
        }
    }
}

// A directory or FIFO under another case of the name is no file a save
// would replace, so it is passed over as the search always did.
TEST_F(Lookup, WhatIsNoFileUnderAnotherCaseIsPassedOver)
{
    spit(p1 + "/KOLP.CFG", "Bbs = From path\n");
    std::filesystem::create_directory("kolp.cfg");
    ASSERT_EQ(::mkfifo("Kolp.Cfg", 0644), 0) << std::strerror(errno);
    std::string got = inchild(
        [] {
            readinfo_t info;
            cleardata();
            readconfig("KOLP.CFG", &info);
            return info.path + "|" + info.notfile + "|" + data.bbs.value_or("absent");
        },
        10);
    EXPECT_EQ(got, p1 + "/KOLP.CFG||From path");
}

TEST_F(Lookup, ReadconfigReadsAFileOfAnySizeWhole)
{
    // Lines across every power of two up to well past the first read.
    for (size_t size : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{300000}}) {
        SCOPED_TRACE(size);
        std::string text = "Bbs = First\r\n";
        const std::string filler = "; filler to make the file long enough\r\n";
        // The filler line has 39 bytes. For a size of 300000 it stops at 299923, the protocol line
        // brings 299948, semicolons fill up to 299980, and the last 16 bytes make 299996.
        while (text.size() + filler.size() < size - 40)
            text += filler;
        text += "DefineProtocol = across\r\n";
        while (text.size() < size - 20)
            text += ";";
        // The first line end closes the run of semicolons, which would otherwise swallow the Sysop
        // line as part of the comment.
        text += "\r\nSysop = Last\r\n";
        spit("KOLP.CFG", text);
        readinfo_t info;
        cleardata();
        EXPECT_EQ(readconfig("KOLP.CFG", &info), 0) << "line " << info.line;
        EXPECT_EQ(data.bbs, "First");
        EXPECT_EQ(data.protocol[0].protocol, "across");
        EXPECT_EQ(data.sysop, "Last");
    }
}

TEST_F(Lookup, ALinkToAFileIsFollowed)
{
    spit(p2 + "/real.cfg", "Bbs = Linked\n");
    std::filesystem::create_symlink(p2 + "/real.cfg", "KOLP.CFG");
    cleardata();
    EXPECT_EQ(readconfig("KOLP.CFG"), 0);
    EXPECT_EQ(data.bbs, "Linked");
}

TEST_F(Lookup, ReadconfigReportsWhereReadingStopped)
{
    spit("KOLP.CFG", "Bbs = A\r\n\r\nSysop = B\r\nOops\r\nUseansi\r\n");
    readinfo_t info;
    cleardata();
    EXPECT_EQ(readconfig("KOLP.CFG", &info), RD_BADKEYWORD);
    EXPECT_EQ(info.path, "KOLP.CFG");
    // The blank second line counts too, which makes Oops the fourth line. Sysop before it is kept
    // and Useansi after it is not reached.
    EXPECT_EQ(info.line, 4);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(data.sysop, "B");
    EXPECT_EQ(data.ansi, 0);
}

TEST_F(Lookup, ReadconfigReadsDosTextWithCtrlZ)
{
    spit("KOLP.CFG", "Bbs = A\r\nDefinearc = zip\r\n  Arccmd = x |\r\n  y\r\n\x1a" "garbage\r\n");
    cleardata();
    EXPECT_EQ(readconfig("KOLP.CFG"), 0);
    EXPECT_EQ(data.bbs, "A");
    EXPECT_EQ(data.arcdata[0].arctag, "Zip");
    // The bar joins the indented "y" to the command as its second line. Had reading gone on past
    // Ctrl-Z, "garbage" would have stopped it as an unknown keyword.
    EXPECT_EQ(data.arcdata[0].arccmd.lines, 2);
    EXPECT_EQ(data.arcdata[0].arccmd.cmd[1], "y");
}

TEST_F(Lookup, UnreadableFileLeavesTheDefaultsAndSaysWhy)
{
    spit("KOLP.CFG", "Bbs = Secret\n");
    ::chmod("KOLP.CFG", 0);
    ::chmod(cwd.c_str(), 0755);
    std::string got = inchild([] {
        // Root may read a file whatever its mode, so the child gives up its rights first. The
        // group goes before the user, because after setuid the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return std::string("SKIP: cannot drop privileges");
        readinfo_t info;
        cleardata();
        int16_t rc = readconfig("KOLP.CFG", &info);
        return std::to_string(rc) + "|" + info.path + "|" + info.error + "|" + data.bbs.value_or("absent");
    });
    // Skipping has to happen in the parent, so the child only sends a marked text. Calling rfind
    // with position 0 tests just the start of the string.
    if (got.rfind("SKIP:", 0) == 0)
        GTEST_SKIP() << got;
    EXPECT_EQ(got, "0|KOLP.CFG|Permission denied|absent");
}

TEST_F(Lookup, SavenameInTheCurrentDirectory)
{
    struct {
        const char *name;
        std::vector<std::string> files, links, dirs;
        const char *want;
    } cases[] = {
        {"no file yet", {}, {}, {}, "KOLP.CFG"},
        {"the exact name", {"KOLP.CFG", "kolp.cfg"}, {}, {}, "KOLP.CFG"},
        {"another case", {"kolp.cfg"}, {}, {}, "kolp.cfg"},
        {"a link, even a dangling one", {}, {"Kolp.Cfg"}, {}, "Kolp.Cfg"},
        {"a directory is no match", {}, {}, {"kolp.cfg"}, "KOLP.CFG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &e : std::filesystem::directory_iterator(cwd))
            std::filesystem::remove_all(e.path());
        for (const std::string &d : c.dirs)
            std::filesystem::create_directory(d);
        for (const std::string &f : c.files)
            spit(f, "x");
        for (const std::string &l : c.links)
            std::filesystem::create_symlink("nowhere", l);
        // A copy on PATH must not draw the save away from the current directory, even in the row
        // where cwd is empty. A dangling link does count here, unlike in findconfig.
        spit(p1 + "/kolp.cfg", "on PATH, not here");
        EXPECT_EQ(savename("KOLP.CFG"), c.want);
    }
}

} // namespace
