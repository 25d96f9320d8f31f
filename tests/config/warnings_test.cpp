// The mistakes --check warns of: one small file for each, with the exact
// line and words; the text a save writes for the sample, which gives none;
// and the DOS drives on a scratch tree, where directories and files are
// looked for without regard to letter case.
#include "cfgtest.h"

#include "config/warnings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace cfgtest;

namespace {

// The warnings for `text`, as "LINE: what".
std::vector<std::string> warningsof(const std::string &text, const drives_t &drives = {}, bool withbytes = true)
{
    readinfo_t info;
    readfresh(text, &info);
    if (withbytes)
        info.bytes = text;
    std::vector<std::string> out;
    for (const warning_t &w : configwarnings(info, drives))
        out.push_back(std::to_string(w.line) + ": " + w.text + w.onsystem);
    return out;
}

struct warncase_t {
    const char *what;
    std::string text;
    std::vector<std::string> warnings;
};

const std::string ZIP = "DefineArc = Zip\r\n  ArcCmd = PKZIP -a [FILE]\r\n  UnArcCmd = PKUNZIP [FILE]\r\n";

const warncase_t cases[] = {
    {"a Linux path", "TempPath = /srv/dos/temp\r\n",
     {"1: Temporary Holding Directory (Temppath) \"/srv/dos/temp\" is a Linux path, not a DOS one such as E:\\KOLPWORK"}},
    {"a name longer than 8.3", "WorkPath = E:\\KOLPWORKDIR\r\n",
     {"1: Reachiving Work Directory (Workpath) \"E:\\KOLPWORKDIR\" has \"KOLPWORKDIR\", a name longer than 8 characters"}},
    {"an extension longer than 3", "TempPath = E:\\TEMP.DIRS\r\n",
     {"1: Temporary Holding Directory (Temppath) \"E:\\TEMP.DIRS\" has \"TEMP.DIRS\", an extension longer than 3 characters"}},
    {"two dots", "TempPath = E:\\A.B.C\r\n",
     {"1: Temporary Holding Directory (Temppath) \"E:\\A.B.C\" has \"A.B.C\", a name with two dots"}},
    {"a character DOS refuses", "WorkPath = E:\\WORK*\r\n",
     {"1: Reachiving Work Directory (Workpath) \"E:\\WORK*\" holds \"*\", which DOS refuses in names"}},
    {"a blank", "WorkPath = E:\\MY WORK\r\n",
     {"1: Reachiving Work Directory (Workpath) \"E:\\MY WORK\" holds a blank, which no DOS command line can pass in a name"}},
    {"a drive that is no letter", "TempPath = 1:\\TEMP\r\n",
     {"1: Temporary Holding Directory (Temppath) \"1:\\TEMP\" names the drive \"1:\", which is no letter A to Z"}},
    {"a colon not after the drive", "TempPath = E:\\A:B\r\n",
     {"1: Temporary Holding Directory (Temppath) \"E:\\A:B\" has a \":\" where only a drive letter may have one"}},
    {"two backslashes", "TempPath = E:\\\\TEMP\r\n",
     {"1: Temporary Holding Directory (Temppath) \"E:\\\\TEMP\" has an empty part (two \\ in a row)"}},
    {"a relative DOS path is good", "TempPath = TEMP\\DSZ\r\nWorkPath = \\KOLP\r\n", {}},
    {"a menu without an extension", "TxtMenu = D:\\BBS\\MENU\r\n",
     {"1: Custom Text Menu Filename (Txtmenu) \"D:\\Bbs\\Menu\" has no extension, as a menu file has"}},
    {"ANSI on without an ANSI menu", "BBS = X\r\nUseAnsi\r\n",
     {"2: Use ANSI? (Useansi) is Yes, but Custom ANSI Menu Filename (Ansimenu) is empty"}},
    {"an empty tag", "DefineArc = \r\n  ArcCmd = A [FILE]\r\n  UnArcCmd = X [FILE]\r\n", {"1: Archive Tag (Arc.1) is empty"}},
    {"a tag twice, by letter case", ZIP + "DefineArc = ZIP\r\n  ArcCmd = A [FILE]\r\n  UnArcCmd = X [FILE]\r\n",
     {"4: Archive Tag (Arc.2) \"Zip\" is taken by archiver 1 already"}},
    {"no add command", "DefineArc = Zip\r\n  UnArcCmd = PKUNZIP [FILE]\r\n", {"1: Add (Arc.Zip.Arccmd) is empty: KOLP needs that command"}},
    {"no extract command", "DefineArc = Zip\r\n  ArcCmd = PKZIP [FILE]\r\n", {"1: Extract (Arc.Zip.Unarccmd) is empty: KOLP needs that command"}},
    {"an add command without [FILE]", "DefineArc = Zip\r\n  UnArcCmd = X [FILE]\r\n  ArcCmd = PKZIP -a |\r\n   x.zip\r\n",
     {"3: Add (Arc.Zip.Arccmd) has no [FILE], where the archive's name goes"}},
    {"an extract command without [FILE]", "DefineArc = Zip\r\n  ArcCmd = A [FILE]\r\n  UnArcCmd = PKUNZIP\r\n",
     {"3: Extract (Arc.Zip.Unarccmd) has no [FILE], where the archive's name goes"}},
    {"Creates no archiver's tag", ZIP + "  Creates = Rar\r\n",
     {"4: Creates (Arc.Zip.Creates) \"Rar\" is the tag of no archiver"}},
    {"one identification twice",
     ZIP + "  Ident = PK\r\nDefineArc = Arj\r\n  Ident = PK\r\n  ArcCmd = A [FILE]\r\n  UnArcCmd = X [FILE]\r\n",
     {"6: Identify (Arc.Arj.Ident) \"PK\" is archiver 1's too"}},
    {"a protocol without [PORT]", "DefineProtocol = DSZ sz [FILE]\r\n",
     {"1: Protocol 1 (Protocol.1) \"DSZ sz [FILE]\" has no [PORT], where KOLP puts the port number"}},
    {"[FILE] missing where the others have it", "DefineProtocol = DSZ port [PORT] sz [FILE]\r\nDefineProtocol = HS -P[PORT]\r\n",
     {"2: Protocol 2 (Protocol.2) \"HS -P[PORT]\" has no [FILE], which the other protocol lines have"}},
    {"no protocol line has [FILE]: none is warned", "DefineProtocol = DSZ port [PORT]\r\nDefineProtocol = HS -P[PORT]\r\n",
     {}},
    {"a protocol line twice", "DefineProtocol = DSZ port [PORT] [FILE]\r\nDefineProtocol = DSZ port [PORT] [FILE]\r\n",
     {"2: Protocol 2 (Protocol.2) is the same line as Protocol 1"}},
    {"an ignored extension twice", "IgnoreFile = Gif Jpg\r\nIgnoreFile = GIF\r\n",
     {"2: Download Files to Ignore 3 (Ignore.3) \"Gif\" stands twice"}},
    {"an ignored extension too long", "IgnoreFile = Jpeg\r\n",
     {"1: Download Files to Ignore 1 (Ignore.1) \"Jpeg\" is longer than 3 characters, as no extension is"}},
    {"a negative time-out", "DetectWait = -5\r\n", {"1: Method Input Timeout (Detectwait) -5 is below 0 (0 turns it off)"}},
    {"a time-out no caller waits for", "DetectWait = 301\r\n",
     {"1: Method Input Timeout (Detectwait) 301 is more than 300 seconds, longer than a caller waits at a menu"}},
    {"the longest time-out is good", "DetectWait = 300\r\n", {}},
    {"two colours a caller must tell apart", "OptionColor = Green\r\nCommentColor = Green\r\n",
     {"2: Option Color (OptionColor) and Comment Color (CommentColor) are both Green: a caller cannot tell them apart"}},
    {"bold black", "BannerColor = Grey\r\n",
     {"1: Banner Color (BannerColor) is Grey, ANSI bold black: a terminal that shows bold heavier, not brighter, shows it black "
      "on the menu's black"}},
    {"comments, but for a line the save writes too", "; my board\r\nBBS = X ; the name\r\n;Recurse\r\n",
     {"1: 2 lines have comments, which a save does not write: it writes its own layout, keeping the file as it "
      "was beside it"}},
};

// A ";" right after a value is where a value was cut, not a comment
// someone meant: --check names the setting. A comment set off by a blank
// or on a line of its own is only counted among the comments.
TEST(Warnings, AValueCutByASemicolonIsNamed)
{
    const std::string ONECOMMENT = "1 line has a comment, which a save does not write: it writes its own layout, "
                                   "keeping the file as it was beside it";
    const warncase_t cut[] = {
        {"glued to a name", "Bbs = Joe;s BBS\r\n",
         {"1: " + ONECOMMENT, "1: BBS Name (Bbs): a \";\" stands right after its value, so the rest of the line, "
                              "\"s BBS\", is read as a comment, not as part of the value"}},
        {"set off by a blank", "Bbs = Joe ; the board's name\r\n", {"1: " + ONECOMMENT}},
        {"a comment line", "; Bbs = Joe;s\r\nSysop = Me\r\n", {"1: " + ONECOMMENT}},
        {"glued to a keyword with no value", "ClearScreen;on\r\n", {"1: " + ONECOMMENT}},
        {"in an archiver's command", ZIP + "  TestCmd = PKUNZIP -t;[FILE]\r\n",
         {"4: " + ONECOMMENT, "4: Test (Arc.Zip.Testcmd): a \";\" stands right after its value, so the rest of the "
                              "line, \"[FILE]\", is read as a comment, not as part of the value"}},
        {"in the list of files to ignore", "IgnoreFile = Gif\r\nIgnoreFile = Jpg Png;Mp3\r\n",
         {"2: " + ONECOMMENT, "2: Download Files to Ignore 3 (Ignore.3): a \";\" stands right after its value, so "
                              "the rest of the line, \"Mp3\", is read as a comment, not as part of the value"}},
        {"in a protocol line", "DefineProtocol = DSZ port [PORT];sz [FILE]\r\n",
         {"1: " + ONECOMMENT, "1: Protocol 1 (Protocol.1): a \";\" stands right after its value, so the rest of the "
                              "line, \"sz [FILE]\", is read as a comment, not as part of the value"}},
    };
    for (const warncase_t &c : cut) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(warningsof(c.text), c.warnings);
    }
}

TEST(Warnings, EachMistakeIsNamedAtItsLine)
{
    for (const warncase_t &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(warningsof(c.text), c.warnings);
    }
}

// The sample as a save writes it gives no warning at all; the sample
// itself only that of its comments.
TEST(Warnings, TheSampleIsClean)
{
    const std::string sample = slurp(std::string(ZAVUZED_SOURCE_DIR) + "/samples/KOLP.CFG");
    ASSERT_FALSE(sample.empty());
    readfresh(sample);
    const std::string saved = configtext();
    EXPECT_EQ(warningsof(saved), std::vector<std::string>{});
    std::vector<std::string> w = warningsof(sample);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("14 lines have comments"), std::string::npos) << w[0];
}

struct Drives : testing::Test {
    tempdir_t tmp;
    drives_t drives;
    void SetUp() override
    {
        ::chmod(tmp.path.c_str(), 0755);
        std::filesystem::create_directories(tmp / "e/DSZTEMP");
        std::filesystem::create_directories(tmp / "e/KolpWork");
        std::filesystem::create_directories(tmp / "d/bbs/kolp");
        spit(tmp / "d/bbs/kolp/KOLP.ANS", "menu");
        spit(tmp / "e/Busy", "a file");
        std::filesystem::create_directories(tmp / "d/util");
        spit(tmp / "d/util/pkzip.exe", "program");
        std::string err;
        std::string pair;
        ASSERT_TRUE(adddrives("E=" + (tmp / "e") + ":d=" + (tmp / "d"), ':', drives, err, pair)) << err;
    }
};

TEST_F(Drives, DirectoriesAndFilesAreLookedForWithoutRegardToLetterCase)
{
    struct {
        const char *what;
        std::string text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"present, in another letter case", "TempPath = E:\\dsztemp\r\nWorkPath = e:\\KOLPWORK\r\nAnsiMenu = D:\\BBS\\KOLP\\KOLP.ANS\r\n", {}},
        {"missing", "TempPath = E:\\NOWHERE\r\n",
         {"1: Temporary Holding Directory (Temppath) \"E:\\NOWHERE\": no such directory (looked at " + (tmp / "e/NOWHERE") + ")"}},
        {"a file where a directory should be", "WorkPath = E:\\BUSY\r\n",
         {"1: Reachiving Work Directory (Workpath) \"E:\\BUSY\": is no directory (" + (tmp / "e/Busy") + ")"}},
        {"a menu file that is not there", "TxtMenu = D:\\BBS\\KOLP\\KOLP.TXT\r\n",
         {"1: Custom Text Menu Filename (Txtmenu) \"D:\\Bbs\\Kolp\\Kolp.Txt\": no such file (looked at " + (tmp / "d/bbs/kolp/Kolp.Txt") +
          ")"}},
        {"a drive with no directory given", "TempPath = F:\\TEMP\r\nTxtMenu = C:\\MENU.TXT\r\n", {}},
        {"an archiver's program on a drive", "DefineArc = Zip\r\n  ArcCmd = D:\\UTIL\\PKZIP.EXE -a [FILE]\r\n"
                                             "  UnArcCmd = D:\\UTIL\\PKUNZIP.EXE [FILE]\r\n",
         {"3: Extract (Arc.Zip.Unarccmd): its program D:\\UTIL\\PKUNZIP.EXE: no such file (looked at " +
          (tmp / "d/util/PKUNZIP.EXE") + ")"}},
        {"a program by its bare name is not looked for", "DefineArc = Zip\r\n  ArcCmd = PKZIP -a [FILE]\r\n"
                                                        "  UnArcCmd = PKUNZIP [FILE]\r\n",
         {}},
        {"a protocol's program", "DefineProtocol = D:\\UTIL\\DSZ.EXE port [PORT] sz [FILE]\r\n",
         {"1: Protocol 1 (Protocol.1): its program D:\\UTIL\\DSZ.EXE: no such file (looked at " + (tmp / "d/util/DSZ.EXE") + ")"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(warningsof(c.text, drives, false), c.warnings);
    }
}

TEST_F(Drives, ADriveThatIsNotThereIsOneWarningNamingIt)
{
    std::string err, pair;
    ASSERT_TRUE(adddrives("F=" + (tmp / "nowhere") + ":G=" + (tmp / "e/Busy"), ':', drives, err, pair)) << err;
    EXPECT_EQ(warningsof("TempPath = F:\\TEMP\r\nWorkPath = F:\\WORK\r\nTxtMenu = G:\\MENU.TXT\r\n", drives, false),
              (std::vector<std::string>{
                  "0: drive F: is " + (tmp / "nowhere") + ", which does not exist",
                  "0: drive G: is " + (tmp / "e/Busy") + ", which is no directory",
              }));
}

// However many paths name one drive, each directory on it is read once:
// the cost of a check grows with the paths plus the entries, not with
// their product.
TEST_F(Drives, EachDirectoryIsReadOnce)
{
    for (int i = 0; i < 2000; ++i)
        spit(tmp / ("e/F" + std::to_string(i) + ".DAT"), "");
    struct {
        const char *what;
        std::string text;
        int32_t reads;
    } cases[] = {
        {"nothing on a drive", "BBS = Board\r\n", 0},
        {"one path", "TempPath = E:\\DSZTEMP\r\n", 1},
        {"two paths in one directory", "TempPath = E:\\DSZTEMP\r\nWorkPath = E:\\KOLPWORK\r\n", 1},
        {"paths in two levels", "TempPath = E:\\DSZTEMP\r\nWorkPath = E:\\KOLPWORK\\SUB\r\n"
                                "AnsiMenu = E:\\KOLPWORK\\MENU.ANS\r\nTxtMenu = E:\\F7.DAT\r\n", 2},
        {"two drives", "TempPath = E:\\DSZTEMP\r\nAnsiMenu = D:\\BBS\\KOLP\\KOLP.ANS\r\n", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        readinfo_t info;
        readfresh(c.text, &info);
        int32_t reads = -1;
        configwarnings(info, drives, &reads);
        EXPECT_EQ(reads, c.reads);
    }
    std::string protos;
    for (int i = 0; i < 36; ++i)
        protos += "DefineProtocol = E:\\P" + std::to_string(i) + ".EXE port [PORT]\r\n";
    readinfo_t info;
    readfresh(protos, &info);
    int32_t reads = -1;
    configwarnings(info, drives, &reads);
    EXPECT_EQ(reads, 1) << "36 programs in one directory of 2000 entries";
}

// A directory that may be there but cannot be reached is not called
// missing: the message says what stands in the way.
TEST_F(Drives, WhatCannotBeReachedIsNamedForWhy)
{
    std::filesystem::create_symlink("LOOP", tmp / "e/LOOP");
    std::string deep = tmp / "f";
    while (deep.size() < 5000)
        deep += "/abcdefgh";
    std::string err, pair;
    ASSERT_TRUE(adddrives("F=" + deep, 0, drives, err, pair)) << err;
    EXPECT_EQ(warningsof("TempPath = E:\\LOOP\\TEMP\r\n", drives, false),
              std::vector<std::string>{"1: Temporary Holding Directory (Temppath) \"E:\\LOOP\\TEMP\": cannot be reached: "
                                       "too many levels of symbolic links (looked at " + (tmp / "e/LOOP/TEMP") + ")"});
    EXPECT_EQ(warningsof("WorkPath = F:\\WORK\r\n", drives, false),
              std::vector<std::string>{"1: Reachiving Work Directory (Workpath) \"F:\\WORK\": cannot be reached: "
                                       "the path is too long (looked at " + deep + "/WORK)"});
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    std::filesystem::create_directories(tmp / "e/LOCKED/TEMP");
    ::chmod((tmp / "e/LOCKED").c_str(), 0700);
    std::string got = inchild([&]() -> std::string {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return "cannot drop privileges";
        std::vector<std::string> w = warningsof("TempPath = E:\\LOCKED\\TEMP\r\n", drives, false);
        return w.empty() ? "none" : w[0];
    });
    EXPECT_EQ(got, "1: Temporary Holding Directory (Temppath) \"E:\\LOCKED\\TEMP\": cannot be reached: permission "
                   "denied on the way (looked at " + (tmp / "e/LOCKED/TEMP") + ")");
}

TEST_F(Drives, ADirectoryTheUserMayNotWriteIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    ::chmod((tmp / "e/DSZTEMP").c_str(), 0755);
    std::string got = inchild([&]() -> std::string {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return "cannot drop privileges";
        std::vector<std::string> w = warningsof("TempPath = E:\\DSZTEMP\r\n", drives, false);
        return w.empty() ? "none" : w[0];
    });
    EXPECT_EQ(got, "1: Temporary Holding Directory (Temppath) \"E:\\DSZTEMP\": may not be written by you (" + (tmp / "e/DSZTEMP") + ")");
}

TEST(DrivePairs, LettersAndDirectoriesOrAReason)
{
    struct drivecase_t {
        const char *given; // as --drive or ZAVUZED_DRIVES takes it
        char sep;
        const char *why; // "" where every pair is sound
        const char *pair = "";
    };
    const char *SHAPE = "is not a letter, \"=\" and a directory, such as E=/srv/bbs/e or E:=/srv/bbs/e";
    const drivecase_t cases[] = {
        {"c=/srv/dos/c:E=/srv/bbs/e", ':', ""},
        {"C:=/srv/dos/c:E:=/srv/bbs/e", ':', ""},
        {"C=/srv/dos/c:", ':', ""},
        {"D=/with:colon", 0, ""},
        {"D:=/with:colon", 0, ""},
        {"C", ':', SHAPE, "C"},
        {"1=/x", ':', SHAPE, "1=/x"},
        {"CC=/x", ':', SHAPE, "CC=/x"},
        {"C/x", ':', SHAPE, "C/x"},
        {"C:/x", 0, SHAPE, "C:/x"},
        {"C=", ':', "names no directory", "C="},
        {"C:=", 0, "names no directory", "C:="},
        {"E=/srv/dos/e;D=/srv/dos/d", ':',
         "holds a \";\": the drives are separated by \":\", such as E=/srv/bbs/e:D=/srv/dos/d",
         "E=/srv/dos/e;D=/srv/dos/d"},
        {"E=/srv/dos/e;D=/srv/dos/d", 0, "holds a \";\": give each drive with a --drive of its own",
         "E=/srv/dos/e;D=/srv/dos/d"},
        {"E=/a:e=/b", ':', "gives drive E: a second time", "e=/b"},
    };
    for (const drivecase_t &c : cases) {
        SCOPED_TRACE(c.given);
        drives_t d;
        std::string err, pair;
        EXPECT_EQ(adddrives(c.given, c.sep, d, err, pair), !*c.why);
        EXPECT_EQ(err, c.why);
        if (*c.why) {
            EXPECT_EQ(pair, c.pair);
        }
    }
    drives_t d;
    std::string err, pair;
    ASSERT_TRUE(adddrives("c=/srv/dos/c:E:=/srv/bbs/e", ':', d, err, pair));
    EXPECT_EQ(d.dir[2], "/srv/dos/c");
    EXPECT_EQ(d.dir[4], "/srv/bbs/e");
    ASSERT_TRUE(adddrives("D=/with:colon", 0, d, err, pair)) << "one --drive takes the rest whole";
    EXPECT_EQ(d.dir[3], "/with:colon");
    EXPECT_FALSE(adddrives("d=/again", 0, d, err, pair)) << "a second --drive for one letter";
    EXPECT_EQ(err, "gives drive D: a second time");
}

TEST(DrivePairs, ARelativeDirectoryIsTakenFromTheCurrentOne)
{
    drives_t d;
    std::string err, pair;
    ASSERT_TRUE(adddrives("E=dos/e", 0, d, err, pair)) << err;
    EXPECT_EQ(d.dir[4], std::filesystem::current_path().string() + "/dos/e");
}

} // namespace
