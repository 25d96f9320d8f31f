/*
 * Checks the text that configtext() builds from the global data record, down to exact bytes and
 * line endings. Tests share that one record, so each starts from cleardata(), directly or through
 * setworked(), fills in a few fields and then asks for the text. Two helpers divide the result:
 * globalline() picks a line of the global section by position, and tail() returns what follows it,
 * the archiver and protocol definitions. Tables of cases drive most of the rules about absent and
 * empty values, comments, trailing characters and line length.
 */
#include "cfgtest.h"
#include "config/table.h"
#include "common/defaultcfg.h"

#include <gtest/gtest.h>

using namespace cfgtest;

namespace {

// What the writer must give for a record that has only been cleared.
const std::string DEFAULTS = testcommon::defaultcfg();

// 28 lines: positions 0 to 20 are the global section, ending in ClearScreen, and the last seven
// are the definitions. Settings that setworked() leaves alone appear as samples behind a
// semicolon, such as TxtMenu and TempPath.
const std::string WORKED = crlf({
    "BBS = The Board",
    "SysOp = A. Sysop",
    "UseAnsi",
    ";Recurse",
    "DetectWait = 30",
    ";TxtMenu = D:\\BBS\\KOLP.TXT",
    "AnsiMenu = C:\\Bbs\\Menu.Ans",
    "WorkPath = C:\\WORK",
    ";TempPath = D:\\DSZX\\TEMPPATH",
    "IgnoreFile = Gif Jpg ",
    "ArrowColor = White",
    "FilenameColor = Blue",
    "FileOtherColor = Red",
    "CommandColor = LtRed",
    "PromptColor = Yellow",
    "InputColor = LtCyan",
    "BannerColor = LtBlue",
    "CommentColor = Blue",
    "OptionColor = LtBlue",
    "LineColor = Blue",
    "ClearScreen",
    "DefineArc = Zip",
    "  ArcComment = PKZip/PKUnzip",
    "  ArcCmd = PKZIP -a [FILE]",
    "  UnArcCmd = PKUNZIP -o [FILE] |",
    "             DEL [FILE]",
    "  TestCmd = PKUNZIP -t [FILE]",
    "DefineProtocol = DSZ port [PORT] sz [FILE]",
});

// The line count is kept apart from the texts, so both are set here together. The caller must not
// pass more lines than cmd has slots; the tests use four at most.
void setcmd(cmd_t &c, std::vector<std::string> lines)
{
    // Starting from a fresh value keeps texts of an earlier, longer command from staying behind
    // the new ones.
    c = cmd_t{};
    for (size_t i = 0; i < lines.size(); ++i)
        c.cmd[i] = lines[i];
    c.lines = static_cast<int16_t>(lines.size());
}

// Fills data with the settings that WORKED spells out; the two must be changed together.
void setworked()
{
    cleardata();
    data.bbs = "The Board";
    data.sysop = "A. Sysop";
    data.ansi = 1;
    data.detectwait = 30;
    data.clearscreen = 1;
    data.ansimenu = "C:\\Bbs\\Menu.Ans";
    data.workpath = "C:\\WORK";
    // Slot 1 stays absent on purpose: the expected line is still "Gif Jpg " with a single blank
    // between the names.
    data.ignore[0] = "Gif";
    data.ignore[2] = "Jpg";
    // Colour slot 4 is the fifth colour line, PromptColor, and colour 10 is written as Yellow. The
    // other slots keep what cleardata() gave them.
    data.color[4] = 10;
    data.archives = 1;
    arc_t &zip = data.arcdata[0];
    zip.arctag = "Zip";
    zip.descr = "PKZip/PKUnzip";
    setcmd(zip.arccmd, {"PKZIP -a [FILE]"});
    setcmd(zip.unarccmd, {"PKUNZIP -o [FILE]", "DEL [FILE]"});
    setcmd(zip.testcmd, {"PKUNZIP -t [FILE]"});
    data.protocols = 1;
    data.protocol[0].protocol = "DSZ port [PORT] sz [FILE]";
}

// The lines after the global section.
std::string tail()
{
    // Relies on ClearScreen being the last global line, with or without its semicolon, so the flag
    // must already hold its final value. Searching for the line instead of counting to it keeps
    // this right when a long ignore list adds a line.
    std::string text = configtext();
    std::string end = (data.clearscreen ? "ClearScreen" : ";ClearScreen") + std::string("\r\n");
    return text.substr(text.find(end) + end.size());
}

// Counts from 0. The positions used by the tests hold only while IgnoreFile takes one line; a
// longer list moves the colours and ClearScreen down. An index past the end throws from at() and
// so fails the test.
std::string globalline(size_t index)
{
    return splitlines(configtext()).at(index);
}

TEST(Writer, DefaultsGiveTwentyOneCommentedAndColourLines)
{
    cleardata();
    EXPECT_EQ(configtext(), DEFAULTS);
    // 21 is ten settings, ten colours and ClearScreen.
    EXPECT_EQ(splitlines(configtext()).size(), 21u);
}

TEST(Writer, WorkedExampleByteForByte)
{
    setworked();
    EXPECT_EQ(configtext(), WORKED);
    EXPECT_EQ(splitlines(configtext()).size(), 28u);
}

TEST(Writer, TextSettingsEmptyOrAbsentGiveTheirSampleLine)
{
    // Member pointers let one loop run over six fields; line is the fixed position of the setting
    // in the global section.
    struct {
        text_t data_t::*field;
        size_t line;
        const char *set, *sample;
    } cases[] = {
        {&data_t::bbs, 0, "BBS = X", ";BBS = Any Old BBS"},
        {&data_t::sysop, 1, "SysOp = X", ";SysOp = John Q. Public"},
        {&data_t::txtmenu, 5, "TxtMenu = X", ";TxtMenu = D:\\BBS\\KOLP.TXT"},
        {&data_t::ansimenu, 6, "AnsiMenu = X", ";AnsiMenu = D:\\BBS\\KOLP.ANS"},
        {&data_t::workpath, 7, "WorkPath = X", ";WorkPath = D:\\KOLP\\WORKPATH"},
        {&data_t::temppath, 8, "TempPath = X", ";TempPath = D:\\DSZX\\TEMPPATH"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        cleardata();
        // Present but empty must read like a setting never made: the commented sample comes out,
        // not "BBS = " with nothing behind it.
        data.*c.field = "";
        EXPECT_EQ(globalline(c.line), c.sample);
        data.*c.field = "X";
        EXPECT_EQ(globalline(c.line), c.set);
        // Unlike ignore names and command lines, which end at a semicolon, a single value keeps it
        // and what follows.
        data.*c.field = "X;comment";
        EXPECT_EQ(globalline(c.line), c.set + std::string(";comment")) << "a single value is written as it is";
    }
}

TEST(Writer, FlagsAndTimeout)
{
    // Only zero turns DetectWait into a comment, and even then its number is shown. Negative
    // values count as set, down to -32768, the lowest an int16_t holds.
    struct {
        int16_t data_t::*field;
        int16_t value;
        size_t line;
        const char *want;
    } cases[] = {
        {&data_t::ansi, 1, 2, "UseAnsi"},
        {&data_t::recurse, 1, 3, "Recurse"},
        {&data_t::clearscreen, 1, 20, "ClearScreen"},
        {&data_t::detectwait, -5, 4, "DetectWait = -5"},
        {&data_t::detectwait, 999, 4, "DetectWait = 999"},
        {&data_t::detectwait, -32768, 4, "DetectWait = -32768"},
        {&data_t::detectwait, 0, 4, ";DetectWait = 0"},
    };
    for (const auto &c : cases) {
        cleardata();
        data.*c.field = c.value;
        EXPECT_EQ(globalline(c.line), c.want);
    }
}

TEST(Writer, IgnoreFileLineFromTheSlots)
{
    // A present slot gives its first word and one blank, even when the word is empty, while an
    // absent slot gives nothing. So "   ", ";x" and "Lzh" become two lone blanks and then "Lzh ",
    // which with the blank after the equals sign makes three before the name.
    struct {
        const char *name;
        std::array<text_t, MAX_IGNORES> slots;
        int16_t ignores;
        const char *want;
    } cases[] = {
        {"no slot", {}, 0, ";IgnoreFile = Qwk"},
        {"only slot 5", {{{}, {}, {}, {}, {}, "Rar"}}, 0, "IgnoreFile = Rar "},
        {"an empty slot adds a blank", {{"Gif", ""}}, 0, "IgnoreFile = Gif  "},
        {"absent slots leave no trace", {{"Gif", {}, "Jpg"}}, 0, "IgnoreFile = Gif Jpg "},
        {"all eight", {{"A", "B", "C", "D", "E", "F", "G", "H"}}, 8, "IgnoreFile = A B C D E F G H "},
        {"the count is not consulted", {{{}, {}, {}, {}, {}, {}, {}, "Arj"}}, 0, "IgnoreFile = Arj "},
        {"a lone empty slot", {{{}, ""}}, 0, "IgnoreFile =  "},
        {"a slot gives its first word only", {{"G F", "Jpg", "C", "D", "E", "F", "G", "H"}}, 8,
         "IgnoreFile = G Jpg C D E F G H "},
        {"a semicolon cannot hide the slots after it", {{"Gif", "A;R", "Jpg"}}, 0, "IgnoreFile = Gif A Jpg "},
        {"blanks before a slot's word", {{"  Arj"}}, 0, "IgnoreFile = Arj "},
        {"a slot of blanks or a comment is empty", {{"   ", ";x", "Lzh"}}, 0, "IgnoreFile =   Lzh "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleardata();
        data.ignore = c.slots;
        // Several cases leave this at 0 although slots are filled, which shows that the slots
        // alone decide the line.
        data.ignores = c.ignores;
        EXPECT_EQ(globalline(9), c.want);
    }
}

TEST(Writer, ColourLinesNameEachSlotsColour)
{
    cleardata();
    // Gives neighbouring slots different colours, 5 for the first, 6 for the next and so on, so
    // that a swapped or shifted slot shows up. The colors table must reach at least MAX_COLORSLOTS
    // + 4.
    for (size_t slot = 0; slot < MAX_COLORSLOTS; ++slot)
        data.color[slot] = static_cast<int16_t>(slot + 5);
    std::vector<std::string> lines = splitlines(configtext());
    for (size_t slot = 0; slot < MAX_COLORSLOTS; ++slot)
        EXPECT_EQ(lines[10 + slot], std::string(colorsetting(static_cast<int16_t>(slot)).keyword) + " = " + std::string(colors[slot + 5]));
}

TEST(Writer, Commands)
{
    // A bar marks that the command goes on, so all lines but the last get one, and the last must
    // not end in one. The order of steps matters: the text is cut at a semicolon first, then the
    // bar is added or stripped. "X |;Y" as last line becomes "X |" and then "X"; "DEL *.BAK;*.TMP"
    // with a line after it becomes "DEL *.BAK |".
    struct {
        const char *name;
        std::vector<std::string> lines;
        std::string want;
    } cases[] = {
        {"no lines", {}, ""},
        {"one line", {"PKZIP -a [FILE]"}, crlf({"  ArcCmd = PKZIP -a [FILE]"})},
        {"two lines", {"a", "b"}, crlf({"  ArcCmd = a |", "           b"})},
        {"three lines", {"a", "b", "c"}, crlf({"  ArcCmd = a |", "           b |", "           c"})},
        {"four lines", {"1", "2", "3", "4"},
         crlf({"  ArcCmd = 1 |", "           2 |", "           3 |", "           4"})},
        {"a line that ends in a blank gets no second blank", {"a ", "b"}, crlf({"  ArcCmd = a |", "           b"})},
        {"a line of its own ending in a bar is kept", {"a|", "b"}, crlf({"  ArcCmd = a| |", "           b"})},
        {"a last line may not end in a bar", {"a", "b |"}, crlf({"  ArcCmd = a |", "           b"})},
        {"a last line loses its trailing blanks", {"PKZIP -a [FILE]  "}, crlf({"  ArcCmd = PKZIP -a [FILE]"})},
        {"an empty first line", {"", "b"}, crlf({"  ArcCmd =  |", "           b"})},
        {"an empty last line", {"a", ""}, crlf({"  ArcCmd = a |", "           "})},
        {"an empty only line", {""}, crlf({"  ArcCmd = "})},
        {"a line ends at a semicolon", {"DEL *.BAK;*.TMP"}, crlf({"  ArcCmd = DEL *.BAK"})},
        {"a semicolon cannot hide the bar", {"DEL *.BAK;*.TMP", "x"}, crlf({"  ArcCmd = DEL *.BAK |", "           x"})},
        {"nor bare one", {"a", "X |;Y"}, crlf({"  ArcCmd = a |", "           X"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleardata();
        data.archives = 1;
        data.arcdata[0].arctag = "Zip";
        setcmd(data.arcdata[0].arccmd, c.lines);
        EXPECT_EQ(tail(), crlf({"DefineArc = Zip"}) + c.want);
    }
}

TEST(Writer, EachCommandIndentsUnderItsOwnKeyword)
{
    // The commands are filled in another order than they are written, so the output order is the
    // writer's own. Continuations start in the column of the first line's value: 11 blanks under
    // ArcCmd, 13 under UnArcCmd, 12 under TestCmd and 15 under CommentCmd.
    cleardata();
    data.archives = 1;
    arc_t &a = data.arcdata[0];
    a.arctag = "Lzh";
    setcmd(a.unarccmd, {"x1", "x2"});
    setcmd(a.arccmd, {"a1", "a2"});
    setcmd(a.testcmd, {"t1", "t2"});
    setcmd(a.commentcmd, {"c1", "c2"});
    EXPECT_EQ(tail(), crlf({
                          "DefineArc = Lzh",
                          "  ArcCmd = a1 |",
                          "           a2",
                          "  UnArcCmd = x1 |",
                          "             x2",
                          "  TestCmd = t1 |",
                          "            t2",
                          "  CommentCmd = c1 |",
                          "               c2",
                      }));
}

TEST(Writer, ArchiverBlocks)
{
    // An absent text leaves its line out, an empty one writes the keyword with nothing behind it.
    // The tag differs: DefineArc is written even when it is absent, since the lines below belong
    // to it.
    struct {
        const char *name;
        std::function<void(arc_t &)> fill;
        std::string want;
    } cases[] = {
        {"the tag alone", [](arc_t &a) { a.arctag = "Arj"; }, crlf({"DefineArc = Arj"})},
        {"an absent tag keeps its definition", [](arc_t &a) { a.descr = "No tag"; },
         crlf({"DefineArc = ", "  ArcComment = No tag"})},
        {"an empty tag", [](arc_t &a) { a.arctag = ""; }, crlf({"DefineArc = "})},
        {"empty texts are written", [](arc_t &a) {
             a.arctag = "Zip";
             a.descr = "";
             a.ident = "";
             a.createsext = "";
         },
         crlf({"DefineArc = Zip", "  ArcComment = ", "  Ident = ", "  Creates = "})},
        {"every field", [](arc_t &a) {
             a.arctag = "Zip";
             a.descr = "PKZip";
             a.ident = "0,504B";
             a.createsext = "Zip";
             setcmd(a.testcmd, {"t"});
             setcmd(a.arccmd, {"a"});
         },
         crlf({"DefineArc = Zip", "  ArcComment = PKZip", "  Ident = 0,504B", "  ArcCmd = a", "  TestCmd = t",
               "  Creates = Zip"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleardata();
        data.archives = 2;
        c.fill(data.arcdata[0]);
        // A second definition behind the one under test shows that a missing or empty tag neither
        // ends the list nor swallows its neighbour.
        data.arcdata[1].arctag = "Lzh";
        EXPECT_EQ(tail(), c.want + crlf({"DefineArc = Lzh"}));
    }
}

TEST(Writer, ProtocolsPresentAndNotEmptyInSlotOrder)
{
    cleardata();
    // The count says 2, yet slots 4 and 35 are written too: the slots are looked through by
    // content, and an empty one is skipped without ending the search.
    data.protocols = 2;
    data.protocol[0].protocol = "First";
    data.protocol[1].protocol = "";
    data.protocol[4].protocol = "Beyond the count";
    data.protocol[35].protocol = "Last slot";
    EXPECT_EQ(tail(), crlf({"DefineProtocol = First", "DefineProtocol = Beyond the count",
                            "DefineProtocol = Last slot"}));
}

TEST(Writer, NothingAfterTheGlobalsWithoutArchiversAndProtocols)
{
    setworked();
    // The first archiver's data is still filled in, so here the count decides. For protocols it is
    // the other way round: the count stays 1 and emptying the slot is what removes the line.
    data.archives = 0;
    data.protocol[0].protocol.reset();
    EXPECT_EQ(tail(), "");
}

TEST(Writer, PathsLoseTheirFinalBackslashesAndBlanks)
{
    struct {
        const char *value, *want;
    } cases[] = {
        {"C:\\WORK\\", "WorkPath = C:\\WORK"},
        {"C:\\WORK\\\\", "WorkPath = C:\\WORK"},
        {"C:\\", "WorkPath = C:"},
        {"\\", ";WorkPath = D:\\KOLP\\WORKPATH"},
        {"C:\\WORK", "WorkPath = C:\\WORK"},
        {"C:\\MY DIR \\ \\", "WorkPath = C:\\MY DIR"},
    };
    for (const auto &c : cases) {
        cleardata();
        data.workpath = c.value;
        EXPECT_EQ(globalline(7), c.want) << c.value;
    }
}

// Lines the reader would cut into pieces lose indentation, then the blank
// before a bar; a command that still does not fit is split into keyword
// lines of its own.
TEST(Writer, LongLinesStayWithinTheReadersLine)
{
    // The lengths sit on the limits: 158 characters for a line with a keyword, 159 for a
    // continuation. "ArcCmd = " takes 9, so 147 fits with " |" (158), 148 only with "|" (158), and
    // 149 has no room for a bar, so the next line starts a new ArcCmd. For a continuation, 158
    // plus "|" makes 159, and 159 fits only without a bar.
    const std::string v150(150, 'i'), c147(147, 'c'), c148(148, 'c'), c149(149, 'c'), c158(158, 'c'), c159(159, 'c');
    struct {
        const char *name;
        std::function<void(arc_t &)> fill;
        std::string want;
    } cases[] = {
        {"a long identification string", [&](arc_t &a) { a.ident = v150; }, crlf({"Ident = " + v150})},
        {"a first line that fits only without indentation", [&](arc_t &a) { setcmd(a.arccmd, {c147, "x"}); },
         crlf({"ArcCmd = " + c147 + " |", "           x"})},
        {"a first line that fits only without the blank", [&](arc_t &a) { setcmd(a.arccmd, {c148, "x"}); },
         crlf({"ArcCmd = " + c148 + "|", "           x"})},
        {"a first line that cannot carry a bar", [&](arc_t &a) { setcmd(a.arccmd, {c149, "x"}); },
         crlf({"ArcCmd = " + c149, "  ArcCmd = x"})},
        {"a continuation that fits only without the blank", [&](arc_t &a) { setcmd(a.arccmd, {"a", c158, "z"}); },
         crlf({"  ArcCmd = a |", c158 + "|", "           z"})},
        {"a continuation that cannot carry a bar", [&](arc_t &a) { setcmd(a.arccmd, {"a", c159, "z"}); },
         crlf({"  ArcCmd = a |", c159, "  ArcCmd = z"})},
        {"a last continuation of 159 characters", [&](arc_t &a) { setcmd(a.arccmd, {"a", c159}); },
         crlf({"  ArcCmd = a |", c159})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleardata();
        data.archives = 1;
        data.arcdata[0].arctag = "Zip";
        c.fill(data.arcdata[0]);
        std::string text = tail();
        EXPECT_EQ(text, crlf({"DefineArc = Zip"}) + c.want);
    }
}

TEST(Writer, LongIgnoreListGoesOnInFurtherLines)
{
    cleardata();
    // With its blank each name takes 31 characters. "IgnoreFile = " and four names make 137; a
    // fifth would make 168, too long for one line, so eight names split four and four.
    for (size_t i = 0; i < MAX_IGNORES; ++i)
        data.ignore[i] = std::string(30, static_cast<char>('A' + i));
    std::vector<std::string> lines = splitlines(configtext());
    auto words = [](char from, char to) {
        std::string s = "IgnoreFile = ";
        for (char ch = from; ch <= to; ++ch)
            s += std::string(30, ch) + " ";
        return s;
    };
    EXPECT_EQ(lines[9], words('A', 'D'));
    EXPECT_EQ(lines[10], words('E', 'H'));
    // The first colour has moved from position 10 to 11, behind the added line.
    EXPECT_EQ(lines[11], "ArrowColor = White");
}

TEST(Writer, ValuesTooLongForAnyLineAreCut)
{
    cleardata();
    // "BBS = " leaves 152 of the 158 characters: the 151 letters and the blank, which is then
    // dropped as trailing.
    data.bbs = std::string(151, 'b') + " " + std::string(20, 'c');
    EXPECT_EQ(globalline(0), "BBS = " + std::string(151, 'b'));
    data.archives = 1;
    // A single word has no place to break, so it is cut to the 149 characters that fit behind an
    // unindented "ArcCmd = ".
    setcmd(data.arcdata[0].arccmd, {std::string(200, 'x')});
    EXPECT_EQ(tail(), crlf({"DefineArc = ", "ArcCmd = " + std::string(149, 'x')}));
}

} // namespace
