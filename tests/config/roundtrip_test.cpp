/*
 * Checks that the configuration writer and reader agree, by sending the global record data through
 * configtext and back through readfresh. One test fills the tables to their limits and compares
 * field by field, one starts from a file text that must come out unchanged, one starts from edited
 * records that come back tidied, and the last starts from awkward input and asks only that a
 * second save equals the first. The record is shared by all of them, so each must set it up before
 * writing and copy what it wants to compare before reading.
 */
#include "cfgtest.h"

#include <gtest/gtest.h>

using namespace cfgtest;

namespace {

// Fills every table to its limit with four-line commands.
void fillfull()
{
    cleardata();
    data.bbs = "The Full Board";
    data.sysop = "Sys Op";
    data.ansi = data.recurse = data.clearscreen = 1;
    data.detectwait = 45;
    data.txtmenu = "C:\\Bbs\\Kolp.Txt";
    data.ansimenu = "C:\\Bbs\\Kolp.Ans";
    data.workpath = "C:\\KOLP\\WORK";
    data.temppath = "C:\\KOLP\\TEMP";
    for (size_t i = 0; i < MAX_IGNORES; ++i)
        data.ignore[i] = "X" + std::to_string(i);
    data.ignores = MAX_IGNORES;
    // Slot 0 gets 14, slot 1 gets 13 and so on; neighbours differ, so a color written under the
    // wrong keyword shows up in the comparison.
    for (size_t i = 0; i < MAX_COLORSLOTS; ++i)
        data.color[i] = static_cast<int16_t>(14 - i);
    data.archives = MAX_ARCS;
    for (size_t a = 0; a < MAX_ARCS; ++a) {
        arc_t &arc = data.arcdata[a];
        arc.arctag = "A" + std::to_string(a);
        arc.descr = "Archiver number " + std::to_string(a);
        arc.ident = std::to_string(a) + ",504B0304";
        // Only the last digit is used, so archivers 2 and 12 both get Z2; the tag, description and
        // ident are what tell them apart.
        arc.createsext = "Z" + std::to_string(a % 10);
        for (cmd_t *c : {&arc.arccmd, &arc.unarccmd, &arc.testcmd, &arc.commentcmd}) {
            c->lines = MAX_LINES;
            for (size_t l = 0; l < MAX_LINES; ++l)
                // A continued line reads back with the blank before its bar.
                c->cmd[l] = "PROGRAM" + std::to_string(l) + " -x [FILE] *.*" + (l + 1 < MAX_LINES ? " " : "");
        }
    }
    data.protocols = MAX_PROTOS;
    for (size_t p = 0; p < MAX_PROTOS; ++p)
        data.protocol[p].protocol = "DSZ port [PORT] protocol " + std::to_string(p) + " [FILE]";
}

bool sametext(const text_t &a, const text_t &b) { return a == b; }

// Only the lines below the count are compared; what a slot past it holds makes no difference, and
// two commands without lines are equal.
bool samecmd(const cmd_t &a, const cmd_t &b)
{
    if (a.lines != b.lines)
        return false;
    for (int16_t i = 0; i < a.lines; ++i)
        if (!sametext(a.cmd[static_cast<size_t>(i)], b.cmd[static_cast<size_t>(i)]))
            return false;
    return true;
}

TEST(RoundTrip, FullConfigurationReadsBackFieldForField)
{
    fillfull();
    // Reading fills the same global record, so the expected values have to be copied out first.
    const data_t before = data;
    const std::string text = configtext();
    readinfo_t info;
    ASSERT_EQ(readfresh(text, &info), 0) << "stopped at line " << info.line;
    EXPECT_EQ(data.bbs, before.bbs);
    EXPECT_EQ(data.sysop, before.sysop);
    EXPECT_EQ(data.ansi, 1);
    EXPECT_EQ(data.recurse, 1);
    EXPECT_EQ(data.clearscreen, 1);
    EXPECT_EQ(data.detectwait, 45);
    EXPECT_EQ(data.txtmenu, before.txtmenu);
    EXPECT_EQ(data.ansimenu, before.ansimenu);
    EXPECT_EQ(data.workpath, before.workpath);
    EXPECT_EQ(data.temppath, before.temppath);
    EXPECT_EQ(data.ignore, before.ignore);
    // The limits are spelled as numbers here and for archives and protocols below, while fillfull
    // uses the constants; changing a limit fails the test until its number is changed too.
    EXPECT_EQ(data.ignores, 8);
    EXPECT_EQ(data.color, before.color);
    ASSERT_EQ(data.archives, 15);
    for (size_t a = 0; a < MAX_ARCS; ++a) {
        SCOPED_TRACE(a);
        const arc_t &x = data.arcdata[a], &y = before.arcdata[a];
        EXPECT_EQ(x.arctag, y.arctag);
        EXPECT_EQ(x.descr, y.descr);
        EXPECT_EQ(x.ident, y.ident);
        EXPECT_EQ(x.createsext, y.createsext);
        EXPECT_TRUE(samecmd(x.arccmd, y.arccmd));
        EXPECT_TRUE(samecmd(x.unarccmd, y.unarccmd));
        EXPECT_TRUE(samecmd(x.testcmd, y.testcmd));
        EXPECT_TRUE(samecmd(x.commentcmd, y.commentcmd));
    }
    ASSERT_EQ(data.protocols, 36);
    for (size_t p = 0; p < MAX_PROTOS; ++p)
        EXPECT_EQ(data.protocol[p].protocol, before.protocol[p].protocol);
    EXPECT_EQ(configtext(), text);
}

TEST(RoundTrip, WorkedExampleFileIsItsOwnCanonicalForm)
{
    // Compared byte for byte at the end, so keyword case, order, indents and the blank after Jpg
    // all count. The lines led by a semicolon are settings left unset, and have to match what
    // configtext writes for those.
    const std::string file = crlf({
        "BBS = The Board", "SysOp = A. Sysop", "UseAnsi", ";Recurse", "DetectWait = 30",
        ";TxtMenu = D:\\BBS\\KOLP.TXT", "AnsiMenu = C:\\Bbs\\Menu.Ans", "WorkPath = C:\\WORK",
        ";TempPath = D:\\DSZX\\TEMPPATH", "IgnoreFile = Gif Jpg ", "ArrowColor = White", "FilenameColor = Blue",
        "FileOtherColor = Red", "CommandColor = LtRed", "PromptColor = Yellow", "InputColor = LtCyan",
        "BannerColor = LtBlue", "CommentColor = Blue", "OptionColor = LtBlue", "LineColor = Blue", "ClearScreen",
        "DefineArc = Zip", "  ArcComment = PKZip/PKUnzip", "  ArcCmd = PKZIP -a [FILE]",
        "  UnArcCmd = PKUNZIP -o [FILE] |", "             DEL [FILE]", "  TestCmd = PKUNZIP -t [FILE]",
        "DefineProtocol = DSZ port [PORT] sz [FILE]",
    });
    ASSERT_EQ(readfresh(file), 0);
    // The bar goes but the blank before it stays, and the indent of the following line is dropped.
    EXPECT_EQ(data.arcdata[0].unarccmd.cmd[0], "PKUNZIP -o [FILE] ");
    EXPECT_EQ(data.arcdata[0].unarccmd.cmd[1], "DEL [FILE]");
    EXPECT_EQ(configtext(), file);
}

// These records do not all come back as they were filled; check states what has to survive and
// what is tidied away.
TEST(RoundTrip, EditedStatesThatWriteAndReadBack)
{
    struct {
        const char *name;
        std::function<void()> fill;
        std::function<void()> check;
    } cases[] = {
        {"archiver with an absent tag keeps its place and fields",
         [] {
             // If the writer left out the untagged entry, Lzh would move up into slot 0. The tag
             // comes back as an empty string.
             data.archives = 2;
             data.arcdata[0].descr = "Untagged";
             data.arcdata[0].arccmd.lines = 1;
             data.arcdata[0].arccmd.cmd[0] = "X [FILE]";
             data.arcdata[1].arctag = "Lzh";
             data.protocols = 1;
             data.protocol[0].protocol = "After";
         },
         [] {
             EXPECT_EQ(data.archives, 2);
             EXPECT_EQ(data.arcdata[0].arctag, "");
             EXPECT_EQ(data.arcdata[0].descr, "Untagged");
             EXPECT_EQ(data.arcdata[0].arccmd.cmd[0], "X [FILE]");
             EXPECT_EQ(data.arcdata[1].arctag, "Lzh");
             EXPECT_EQ(data.protocol[0].protocol, "After");
         }},
        {"protocol entries with gaps come back in order",
         [] {
             // The count says 3 although an entry sits in slot 20. The empty slot 1 is skipped and
             // the rest close up: slots 0, 2 and 20 come back as 0, 1 and 2, so the writer cannot
             // stop at the count.
             data.protocols = 3;
             data.protocol[0].protocol = "One";
             data.protocol[1].protocol = "";
             data.protocol[2].protocol = "Two";
             data.protocol[20].protocol = "Three";
         },
         [] {
             EXPECT_EQ(data.protocols, 3);
             EXPECT_EQ(data.protocol[0].protocol, "One");
             EXPECT_EQ(data.protocol[1].protocol, "Two");
             EXPECT_EQ(data.protocol[2].protocol, "Three");
         }},
        {"a last command line ending in a bar does not swallow the next line",
         [] {
             data.archives = 2;
             data.arcdata[0].arctag = "Zip";
             data.arcdata[0].arccmd.lines = 1;
             // Written as it stands, the bar would make the DefineArc line of Arj a second line of
             // this command, leaving one archiver instead of two.
             data.arcdata[0].arccmd.cmd[0] = "PKZIP |";
             data.arcdata[1].arctag = "Arj";
         },
         [] {
             EXPECT_EQ(data.archives, 2);
             EXPECT_EQ(data.arcdata[0].arccmd.lines, 1);
             EXPECT_EQ(data.arcdata[0].arccmd.cmd[0], "PKZIP");
         }},
        {"a semicolon typed into a continued command line",
         [] {
             data.archives = 1;
             data.arcdata[0].arctag = "Zip";
             data.arcdata[0].arccmd.lines = 2;
             // Text from a semicolon on is lost when read. A continuation bar placed after it
             // would be lost as well, and the second line would then be read as a Bbs setting;
             // hence the check that bbs stays unset.
             data.arcdata[0].arccmd.cmd[0] = "DEL *.BAK;*.TMP";
             data.arcdata[0].arccmd.cmd[1] = "Bbs = Taken Over";
             // Both ignores may share one line, so a semicolon in the first must not take Jpg with
             // it.
             data.ignore[0] = "G;F";
             data.ignore[1] = "Jpg";
             data.protocols = 1;
             data.protocol[0].protocol = "After";
         },
         [] {
             EXPECT_EQ(data.arcdata[0].arccmd.lines, 2);
             EXPECT_EQ(data.arcdata[0].arccmd.cmd[0], "DEL *.BAK ");
             EXPECT_EQ(data.arcdata[0].arccmd.cmd[1], "Bbs = Taken Over");
             EXPECT_FALSE(data.bbs);
             EXPECT_EQ(data.ignore[1], "Jpg");
             EXPECT_EQ(data.protocol[0].protocol, "After");
         }},
        {"an ignore slot emptied in the editor",
         [] {
             data.ignore[0] = "Gif";
             data.ignore[1] = "";
             data.ignore[2] = "Jpg";
         },
         [] {
             EXPECT_EQ(data.ignores, 2);
             EXPECT_EQ(data.ignore[1], "Jpg");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each fill sets just a few fields; anything left from the case before would be written
        // along with them.
        cleardata();
        c.fill();
        std::string text = configtext();
        readinfo_t info;
        ASSERT_EQ(readfresh(text, &info), 0) << "line " << info.line;
        c.check();
    }
}

// Whatever a file held, saving what was read gives a file that reads back
// to a record which saves to the very same bytes.
TEST(RoundTrip, SavingWhatWasReadIsStable)
{
    const std::string zip = "Definearc = Zip\n";
    // Several of these sit at a length edge: "Arccmd = " with 149 letters, "Ident = " with 150 and
    // "DefineProtocol = " with 141 each make a line of 158 characters. The writer indents archiver
    // settings by two, so a long line can grow when saved.
    const std::string cases[] = {
        zip + "Arccmd = PKZIP|\n-a [FILE]\n",
        zip + "Arccmd = a ||\nb\n",
        zip + "Arccmd = a\nArccmd = b\n",
        zip + "Arccmd = a |\nb |",
        zip + "Arccmd = a ||",
        zip + "Testcmd = |\n|\n|\n\n",
        zip + "Arccmd = " + std::string(149, 'x') + "\nArccmd = y\n",
        zip + "Arccmd = " + std::string(148, 'x') + "|\n" + std::string(158, 'y') + "|\nz\n",
        zip + "Arccmd = a|\n" + std::string(159, 'y') + "\nArccmd = z\n",
        zip + "Ident = " + std::string(150, 'i') + "\n",
        zip + "Arccomment = " + std::string(64, 'd') + " tail\n",
        "Temppath = C:\\TEMP\\\\\nWorkpath = \\\\\\\n",
        "Temppath = c:\\my dir \\\n",
        "IgnoreFile = " + std::string(70, 'a') + " " + std::string(70, 'b') + "\nIgnoreFile = " +
            std::string(70, 'c') + "\n",
        "Definearc =\nCreates =\nArccomment\nDefineProtocol =\nDefineProtocol = x\n",
        "Bbs = " + std::string(152, 'b') + "\n",
        "DefineProtocol = " + std::string(141, 'p') + "\n",
        "Detectwait = 99999\n",
    };
    for (const std::string &input : cases) {
        SCOPED_TRACE(input);
        // The result is not looked at: whatever record the input leaves, even if reading stopped
        // early, is what has to save stably.
        readfresh(input);
        const std::string first = configtext();
        readinfo_t info;
        ASSERT_EQ(readfresh(first, &info), 0) << "line " << info.line << " of\n" << first;
        // The input itself may differ from the first save; from then on nothing may change.
        EXPECT_EQ(configtext(), first);
        for (const std::string &line : splitlines(first))
            EXPECT_LE(line.size(), CONTLINE_MAX) << line;
    }
}

} // namespace
