/*
 * Checks how configuration text becomes the global record data, and how reading stops at the first
 * broken rule. Most tests are tables of readcase_t rows that runcases feeds to readfresh,
 * comparing result and line number before a row's own check looks into data. What was read before
 * a stop stays in the record, and later lines are not applied. The last tests call the helpers
 * strfix, fixname, findkey, checkeq and readerror directly.
 */
#include "cfgtest.h"

#include <gtest/gtest.h>

using namespace cfgtest;

namespace {

const arc_t &arc(size_t i) { return data.arcdata[i]; }

// Goes by the count in lines, so text that was stored but not counted does not show up. A counted
// line without text appears as "<absent>" and so differs from an empty line.
std::vector<std::string> linesof(const cmd_t &c)
{
    std::vector<std::string> out;
    for (int16_t i = 0; i < c.lines; ++i)
        out.push_back(c.cmd[static_cast<size_t>(i)].value_or("<absent>"));
    return out;
}

using strings = std::vector<std::string>;

// One text to read and what must come of it. The check runs straight after its own read, because
// the next row's read changes the same global data.
struct readcase_t {
    const char *name;
    // Held as a string with its own length, so that a row can carry a NUL byte.
    std::string text;
    int16_t result;
    // Line of the stop, counted from 1, or 0 when the text was read to its end.
    int32_t line;
    std::function<void()> check;
};

void runcases(const std::vector<readcase_t> &cases)
{
    for (const readcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        readinfo_t info;
        // Reading from a text has no file behind it, so a path the caller has already set must
        // come through unchanged.
        info.path = "kept";
        EXPECT_EQ(readfresh(c.text, &info), c.result);
        EXPECT_EQ(info.line, c.line);
        EXPECT_EQ(info.path, "kept");
        c.check();
    }
}

TEST(Reader, GlobalSettings)
{
    // The word after the keyword is dropped whatever it is, so "Bbs is My Board" gives "My Board".
    // A keyword without a value stores an empty text, which is not the same as an absent one. Of
    // the paths, temppath and workpath lose just one final backslash and keep their case, while
    // the two menu names are proper-cased.
    runcases({
        {"bbs", "Bbs = My Board\n", 0, 0, [] { EXPECT_EQ(data.bbs, "My Board"); }},
        {"sysop", "SYSOP = A. Sysop\n", 0, 0, [] { EXPECT_EQ(data.sysop, "A. Sysop"); }},
        {"temppath drops one final backslash", "Temppath = C:\\TEMP\\\n", 0, 0,
         [] { EXPECT_EQ(data.temppath, "C:\\TEMP"); }},
        {"temppath with two keeps one", "temppath = c:\\temp\\\\\n", 0, 0,
         [] { EXPECT_EQ(data.temppath, "c:\\temp\\"); }},
        {"workpath keeps its case", "Workpath = c:\\Work\\\n", 0, 0, [] { EXPECT_EQ(data.workpath, "c:\\Work"); }},
        {"workpath of a lone backslash is empty", "Workpath = \\\n", 0, 0, [] { EXPECT_EQ(data.workpath, ""); }},
        {"txtmenu proper-cased", "Txtmenu = c:\\bbs\\menu.txt\n", 0, 0,
         [] { EXPECT_EQ(data.txtmenu, "C:\\Bbs\\Menu.Txt"); }},
        {"ansimenu proper-cased", "ANSIMENU = d:\\BBS\\MENU.ANS\n", 0, 0,
         [] { EXPECT_EQ(data.ansimenu, "D:\\Bbs\\Menu.Ans"); }},
        {"flags", "Useansi\nRecurse\nClearScreen\n", 0, 0,
         [] {
             EXPECT_EQ(data.ansi, 1);
             EXPECT_EQ(data.recurse, 1);
             EXPECT_EQ(data.clearscreen, 1);
         }},
        {"a flag ignores what follows", "Useansi = no\n", 0, 0, [] { EXPECT_EQ(data.ansi, 1); }},
        {"flags stay off unless named", "Bbs = x\n", 0, 0,
         [] {
             // The row before this one switched ansi on, so the check also shows that a fresh read
             // does not inherit flags.
             EXPECT_EQ(data.ansi, 0);
             EXPECT_EQ(data.recurse, 0);
             EXPECT_EQ(data.clearscreen, 0);
         }},
        {"the last of a single-valued keyword wins", "Bbs = One\nBbs = Two\n", 0, 0,
         [] { EXPECT_EQ(data.bbs, "Two"); }},
        {"any word is taken as the separator", "Bbs is My Board\n", 0, 0, [] { EXPECT_EQ(data.bbs, "My Board"); }},
        {"keyword alone stores an empty text", "Bbs\n", 0, 0, [] { EXPECT_EQ(data.bbs, ""); }},
        {"keyword and separator store an empty text", "Sysop =\n", 0, 0, [] { EXPECT_EQ(data.sysop, ""); }},
    });
}

// Digits are taken up to the first other character, and text without a number gives 0. The value
// then keeps its low 16 bits as a signed number: 65566 - 65536 = 30, 70000 - 65536 = 4464, and
// 196613 - 3 * 65536 = 5. 32768 turns into -32768. The row of twenty nines is one less than 10^20,
// a multiple of 65536, and so ends as -1.
TEST(Reader, DetectwaitIsASignedDecimalKeptTo16Bits)
{
    struct {
        const char *value;
        int16_t want;
    } cases[] = {
        {"30", 30},       {"abc", 0},    {"-5", -5},         {"+7", 7},         {"12abc", 12},
        {"-", 0},         {"", 0},       {"65566", 30},      {"70000", 4464},   {"-32768", -32768},
        {"32768", -32768}, {"196613", 5}, {"99999999999999999999", -1},
        {"30 seconds", 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(readfresh(std::string("Detectwait = ") + c.value + "\n"), 0);
        EXPECT_EQ(data.detectwait, c.want);
    }
}

TEST(Reader, Normalisation)
{
    // Some literals are split after a hex escape because a following letter from a to f would be
    // read as part of it: "\x1a" "CD" is Ctrl-Z and then CD. The row with a NUL passes the length
    // 22, since the string would otherwise end at the NUL; its two lines take 12 and 10 bytes.
    runcases({
        {"blanks, tabs, runs and a comment", " \t  Bbs \t =   My \t  Board   ; the board\n", 0, 0,
         [] { EXPECT_EQ(data.bbs, "My Board"); }},
        {"vertical tab and form feed are white space", "Bbs\v=\fA\v\fB\n", 0, 0, [] { EXPECT_EQ(data.bbs, "A B"); }},
        {"only blank and comment lines", "\n   \n; a comment\n\t; another\n;\n", 0, 0,
         [] {
             // Comparing with the text of a cleared record covers the whole record at once,
             // without naming its fields. The first text has to be taken before cleardata wipes
             // what was read.
             std::string got = configtext();
             cleardata();
             EXPECT_EQ(got, configtext());
         }},
        {"carriage returns are dropped", "Bbs = A\r\rB\r\nSysop = C\r\n", 0, 0,
         [] {
             // A carriage return vanishes and does not act as a blank, so A and B close up to "AB"
             // with nothing between them.
             EXPECT_EQ(data.bbs, "AB");
             EXPECT_EQ(data.sysop, "C");
         }},
        {"Ctrl-Z ends the file", "Bbs = A\n\x1aNonsense\n", 0, 0, [] { EXPECT_EQ(data.bbs, "A"); }},
        {"Ctrl-Z inside a line ends it there", "Bbs = AB\x1a" "CD\nSysop = X\n", 0, 0,
         [] {
             // Ctrl-Z keeps the part of its line that stands before it, but ends the whole text. A
             // NUL, in the row after this one, ends only its own line, and the Sysop line there is
             // still read.
             EXPECT_EQ(data.bbs, "AB");
             EXPECT_FALSE(data.sysop);
         }},
        {"a NUL ends the text of its line", std::string("Bbs = AB\0CD\nSysop = X\n", 22), 0, 0,
         [] {
             EXPECT_EQ(data.bbs, "AB");
             EXPECT_EQ(data.sysop, "X");
         }},
        {"bytes above 127 are no white space", "Bbs = a\xa0\xa0" "b \xff\n", 0, 0,
         [] { EXPECT_EQ(data.bbs, "a\xa0\xa0" "b \xff"); }},
        {"bytes above 127 are no letters", "Txtmenu = \xe1" "bc\x81" "DE\n", 0, 0,
         [] { EXPECT_EQ(data.txtmenu, "\xe1" "Bc\x81" "De"); }},
        {"no line end at the end of the file", "Bbs = Last", 0, 0, [] { EXPECT_EQ(data.bbs, "Last"); }},
        {"a semicolon cuts a value", "Bbs = A;B\n", 0, 0, [] { EXPECT_EQ(data.bbs, "A"); }},
    });
}

// Each kind of byte that normalising acts on, put at every place of
// values of every length up to a few times sixteen, in lines indented or
// not and ended in each way: the value is what the rule says.
TEST(Reader, EveryLineIsNormalisedWhereverItsWhiteSpaceStands)
{
    // One kind of byte sequence, with the rule that gives the expected value from the letters on
    // either side of it.
    struct special_t {
        const char *name;
        std::string bytes;
        std::function<std::string(const std::string &, const std::string &)> value; // of the text before and after
    };
    // White space inside a value shrinks to one blank, and at either end it disappears. With "ab"
    // and "cd" the value is "ab cd"; with nothing before "abcd" it is just "abcd".
    const auto joined = [](const std::string &a, const std::string &b) {
        return a.empty() || b.empty() ? a + b : a + " " + b;
    };
    const special_t specials[] = {
        {"tab", "\t", joined},
        {"two blanks", "  ", joined},
        {"blank, tab, form feed", " \t\f", joined},
        {"vertical tab", "\v", joined},
        {"semicolon", ";", [](const std::string &a, const std::string &) { return a; }},
        {"NUL", std::string(1, '\0'), [](const std::string &a, const std::string &) { return a; }},
        {"carriage return", "\r", [](const std::string &a, const std::string &b) { return a + b; }},
        {"a control code that is no white space", "\x01", [](const std::string &a, const std::string &b) { return a + "\x01" + b; }},
        {"a byte above 127", "\xff", [](const std::string &a, const std::string &b) { return a + "\xff" + b; }},
    };
    // Keeps a broken rule from flooding the log. The limit is looked at only when a new length
    // starts, so the length in progress is finished and may report more than five.
    int failures = 0;
    // Three indents, three line ends and forty lengths with each position from 0 to the length
    // make 9 * 860 places, or 69660 reads for the nine specials. The longest line stays far below
    // 158 characters, so the splitting of long lines does not come into play.
    for (const std::string indent : {"", "   ", "\t "})
        for (const std::string end : {"\n", "\r\n", "\r\r\n"})
            for (size_t length = 1; length <= 40 && failures < 5; ++length) {
                std::string letters;
                for (size_t i = 0; i < length; ++i)
                    letters += static_cast<char>('a' + i % 26);
                for (const special_t &sp : specials)
                    for (size_t at = 0; at <= length; ++at) {
                        // Position 0 puts the special bytes before the first letter and position
                        // length puts them after the last, so both ends of the value are covered
                        // as well as its inside.
                        const std::string before = letters.substr(0, at), after = letters.substr(at);
                        // The second line shows that reading resumes at the right place after the
                        // line under test, and that nothing has spilled over from it.
                        const std::string text = indent + "Sysop = " + before + sp.bytes + after + end + "Bbs = next" + end;
                        const int16_t result = readfresh(text);
                        const std::string want = sp.value(before, after);
                        if (result != RD_OK || data.sysop != want || data.bbs != "next") {
                            ADD_FAILURE() << sp.name << " at " << at << " of " << length << ", indent \"" << indent
                                          << "\": result " << result << ", Sysop \"" << data.sysop.value_or("<absent>")
                                          << "\", want \"" << want << "\"";
                            ++failures;
                        }
                    }
            }
}

TEST(Reader, LongLinesAreReadInPieces)
{
    // The keyword, the separator and their blanks take 6 characters, so 152 more make a line of
    // exactly 158, the most that is read as one keyword line.
    std::string exact = "Bbs = " + std::string(152, 'b'); // 158 characters
    runcases({
        {"a keyword line of 200 characters", "Bbs = " + std::string(194, 'x') + "\n", RD_BADKEYWORD, 1,
         [] { EXPECT_EQ(data.bbs, std::string(152, 'x')); }},
        {"a comment line of 200 characters", ";" + std::string(157, 'c') + "Bbs = " + std::string(36, 'y') + "\n", 0,
         0, [] { EXPECT_EQ(data.bbs, std::string(36, 'y')); }},
        {"a line of exactly 158 characters is one line", exact + "\nSysop = S\n", 0, 0,
         [] {
             // A line that just fills the piece must not leave an empty rest behind or swallow the
             // line that follows.
             EXPECT_EQ(data.bbs, std::string(152, 'b'));
             EXPECT_EQ(data.sysop, "S");
         }},
        {"the remainder counts on the same physical line", "Bbs = a\n\nSysop = " + std::string(160, 's') + "\n", RD_BADKEYWORD,
         3, [] { EXPECT_EQ(data.sysop, std::string(150, 's')); }},
        {"a continuation line is read 159 characters at a time",
         "Definearc = Zip\nArccmd = a|\n" + std::string(158, 'c') + "|\nz\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a", std::string(158, 'c'), "z"})); }},
        {"a continuation line of 160 characters leaves one for the next line",
         "Definearc = Zip\nArccmd = a|\n" + std::string(159, 'c') + "d\n", RD_BADKEYWORD, 3,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a", std::string(159, 'c')})); }},
    });
}

TEST(Reader, UnknownKeywordStopsReading)
{
    runcases({
        {"unknown first word", "Bbs = A\nSysop = B\nNonsense = 1\nUseansi\n", RD_BADKEYWORD, 3,
         [] {
             EXPECT_EQ(data.bbs, "A");
             EXPECT_EQ(data.sysop, "B");
             // Useansi stands after the unknown word, so it must have had no effect.
             EXPECT_EQ(data.ansi, 0);
         }},
        {"keyword joined to its separator", "BBS=My Board\n", RD_BADKEYWORD, 1, [] { EXPECT_FALSE(data.bbs); }},
        {"line numbers count blank and comment lines", "\n;c\n\nBbs = A\nfoo\n", RD_BADKEYWORD, 5, [] {}},
        {"keywords are whole words", "Bbsx = A\n", RD_BADKEYWORD, 1, [] {}},
        {"fifth line of the driver's example", "Bbs = A\nSysop = B\nUseansi\nRecurse\nWhatever\nClearScreen\n",
         RD_BADKEYWORD, 5, [] { EXPECT_EQ(data.clearscreen, 0); }},
    });
}

TEST(Reader, ArchiverDefinitions)
{
    // The tags run from A0 to A9 and start again at A0. The fifteenth archiver, with index 14, is
    // therefore A4, and the sixteenth line is the one refused.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "Definearc = A" + std::to_string(i % 10) + "\n";
    // The value has 60 + 1 + 9 = 70 characters. The cut at 65 keeps the 60, the blank and four of
    // the nine, which is the " eeee" expected below.
    std::string seventy = "Arccomment = " + std::string(60, 'd') + " " + std::string(9, 'e') + "\n";
    // Where the cut at 65 characters falls just behind a blank, the blank goes too: 64 letters and
    // a blank leave 64. Tags and extensions are not cut but refused when they pass three
    // characters, and a refused definition does not add to the count. A tag already in use is no
    // error and opens a further archiver.
    runcases({
        {"tag in any case", "DEFINEARC = zip\n", 0, 0,
         [] {
             EXPECT_EQ(data.archives, 1);
             EXPECT_EQ(arc(0).arctag, "Zip");
         }},
        {"tag of four characters", "Definearc = Zip2\n", RD_LONGTAG, 1, [] { EXPECT_EQ(data.archives, 0); }},
        {"a sixteenth definition", sixteen, RD_MANYARCS, 16,
         [] {
             EXPECT_EQ(data.archives, 15);
             EXPECT_EQ(arc(14).arctag, "A4");
         }},
        {"an empty tag is accepted", "Definearc =\nArccomment = Nameless\nDefinearc = Lzh\n", 0, 0,
         [] {
             EXPECT_EQ(data.archives, 2);
             EXPECT_EQ(arc(0).arctag, "");
             EXPECT_EQ(arc(0).descr, "Nameless");
             EXPECT_EQ(arc(1).arctag, "Lzh");
         }},
        {"a repeated tag defines a further archiver", "Definearc = Zip\nDefinearc = ZIP\n", 0, 0,
         [] { EXPECT_EQ(data.archives, 2); }},
        {"per-archiver values go to the current archiver",
         "Definearc = Zip\nArccomment = PKZip\nDefinearc = Arj\nIdent = 60,EA\nCreates = arj\n", 0, 0,
         [] {
             // Each value belongs to the archiver defined last, so the first one has a description
             // but no ident, and the second has the rest.
             EXPECT_EQ(arc(0).descr, "PKZip");
             EXPECT_FALSE(arc(0).ident);
             EXPECT_EQ(arc(1).ident, "60,EA");
             EXPECT_EQ(arc(1).createsext, "Arj");
         }},
        {"description keeps 65 characters", "Definearc = Zip\nArccomment = " + std::string(70, 'd') + "\n", 0, 0,
         [] { EXPECT_EQ(arc(0).descr, std::string(65, 'd')); }},
        {"description cut inside a word", "Definearc = Zip\n" + seventy, 0, 0,
         [] { EXPECT_EQ(arc(0).descr, std::string(60, 'd') + " eeee"); }},
        {"description cut right at a blank", "Definearc = Zip\nArccomment = " + std::string(64, 'd') + " tail\n", 0, 0,
         [] { EXPECT_EQ(arc(0).descr, std::string(64, 'd')); }},
        {"ident is kept as written", "Definearc = Zip\nIdent = 0,504b0304\n", 0, 0,
         [] { EXPECT_EQ(arc(0).ident, "0,504b0304"); }},
        {"created extension proper-cased", "Definearc = Zip\nCreates = zIP\n", 0, 0,
         [] { EXPECT_EQ(arc(0).createsext, "Zip"); }},
        {"created extension of four characters", "Definearc = Zip\nCreates = abcd\nBbs = X\n", RD_LONGEXT, 2,
         [] {
             // An extension that is too long is not stored at all, and the Bbs line behind it is
             // not read.
             EXPECT_FALSE(arc(0).createsext);
             EXPECT_FALSE(data.bbs);
         }},
        {"empty values of per-archiver keywords", "Definearc = Zip\nArccomment =\nIdent\nCreates =\n", 0, 0,
         [] {
             EXPECT_EQ(arc(0).descr, "");
             EXPECT_EQ(arc(0).ident, "");
             EXPECT_EQ(arc(0).createsext, "");
         }},
    });
}

TEST(Reader, PerArchiverKeywordsBeforeAnyDefinearcAreIgnored)
{
    // With no archiver to hold them these values are skipped without a check, so the six letters
    // after Creates raise no error here, though they would break the limit after a Definearc.
    runcases({
        {"values", "Arccomment = Lost\nIdent = 1\nCreates = abcdef\nBbs = Kept\n", 0, 0,
         [] {
             EXPECT_EQ(data.archives, 0);
             EXPECT_EQ(data.bbs, "Kept");
             EXPECT_FALSE(arc(0).descr);
             EXPECT_FALSE(arc(0).ident);
             EXPECT_FALSE(arc(0).createsext);
         }},
        {"a command and its continuation lines", "Arccmd = a |\nBbs = not a keyword here |\nc\nSysop = Kept\n", 0,
         0,
         [] {
             // The continuation lines are still used up along with the skipped command. Otherwise
             // the second line would have been read as a setting and filled bbs.
             EXPECT_EQ(arc(0).arccmd.lines, 0);
             EXPECT_FALSE(arc(0).arccmd.cmd[0]);
             EXPECT_FALSE(data.bbs);
             EXPECT_EQ(data.sysop, "Kept");
         }},
        {"no line limit without an archiver", "Testcmd = 1|\n2|\n3|\n4|\n5|\n6\nDefinearc = Zip\n", 0, 0,
         [] {
             // Six command lines went by without an error, because there was no archiver to count
             // them for. None of them may turn up in the archiver defined afterwards.
             EXPECT_EQ(data.archives, 1);
             EXPECT_EQ(arc(0).testcmd.lines, 0);
         }},
    });
}

TEST(Reader, Commands)
{
    const std::string zip = "Definearc = Zip\n";
    // A line is normalised first and then loses one final bar, which leaves the blank before the
    // bar in place: "a |" becomes "a " and "a ||" becomes "a |". Further lines of the same keyword
    // are appended, so the limit of four holds for the whole command and not for one group. Each
    // of an archiver's commands has its own limit.
    runcases({
        {"each keyword fills its own command",
         zip + "Arccmd = add\nUnarccmd = extract\nTestcmd = test\nCommentcmd = comment\n", 0, 0,
         [] {
             EXPECT_EQ(linesof(arc(0).arccmd), strings{"add"});
             EXPECT_EQ(linesof(arc(0).unarccmd), strings{"extract"});
             EXPECT_EQ(linesof(arc(0).testcmd), strings{"test"});
             EXPECT_EQ(linesof(arc(0).commentcmd), strings{"comment"});
         }},
        {"the worked example's two-line group",
         zip + "  UnArcCmd = PKUNZIP -o [FILE] |\n             DEL [FILE]\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).unarccmd), (strings{"PKUNZIP -o [FILE] ", "DEL [FILE]"})); }},
        {"no blank before the bar", zip + "Arccmd = a|\nb\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a", "b"})); }},
        {"only one bar is removed", zip + "Arccmd = a ||\nb\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a |", "b"})); }},
        {"four lines in one group", zip + "Testcmd = 1 |\n2 |\n3 |\n4\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).testcmd), (strings{"1 ", "2 ", "3 ", "4"})); }},
        {"a second keyword line appends", zip + "Arccmd = a\nBbs = x\nArccmd = b |\nc\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a", "b ", "c"})); }},
        {"a continuation line is taken whole", zip + "Arccmd = PKZIP -a [FILE] |\nUnArcCmd = PKUNZIP\n", 0, 0,
         [] {
             // After a bar the next line is text whatever it looks like, so a keyword there sets
             // nothing.
             EXPECT_EQ(linesof(arc(0).arccmd), (strings{"PKZIP -a [FILE] ", "UnArcCmd = PKUNZIP"}));
             EXPECT_EQ(arc(0).unarccmd.lines, 0);
         }},
        {"a continuation line is normalised", zip + "Arccmd = a |\n   b  \t c ; note\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a ", "b c"})); }},
        {"a semicolon cuts a command", zip + "Arccmd = DEL *.BAK;*.TMP\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), strings{"DEL *.BAK"}); }},
        {"an empty continuation line ends the command", zip + "Arccmd = a |\n  ; nothing\nTestcmd = t\n", 0, 0,
         [] {
             // The line holding only a comment is normalised to nothing but still counts as the
             // second line. Having no bar, it ends the group, and Testcmd is a keyword again.
             EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a ", ""}));
             EXPECT_EQ(linesof(arc(0).testcmd), strings{"t"});
         }},
        {"the file ends inside a group", zip + "Arccmd = a |\nb |", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), (strings{"a ", "b "})); }},
        {"the file ends right after the bar", zip + "Arccmd = a |\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).arccmd), strings{"a "}); }},
        {"an empty command value", zip + "Commentcmd =\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).commentcmd), strings{""}); }},
        {"a lone bar continues with an empty line", zip + "Commentcmd = |\nx\n", 0, 0,
         [] { EXPECT_EQ(linesof(arc(0).commentcmd), (strings{"", "x"})); }},
        {"five lines in one group", zip + "Arccmd = 1|\n2|\n3|\n4|\n5\nBbs = after\n", RD_MANYLINES, 6,
         [] {
             // The count is raised only when a group is complete, so a group that breaks the limit
             // leaves it as it was: 0 here, and 2 in the next row, where the first group had
             // already been counted.
             EXPECT_EQ(arc(0).arccmd.lines, 0);
             EXPECT_EQ(arc(0).arccmd.cmd[3], "4"); // stored before the fifth stopped it
             EXPECT_FALSE(data.bbs);
         }},
        {"five lines over two keyword lines", zip + "Unarccmd = 1|\n2\nUnarccmd = 3|\n4|\n5\n", RD_MANYLINES, 6,
         [] { EXPECT_EQ(linesof(arc(0).unarccmd), (strings{"1", "2"})); }},
        {"a fifth keyword line", zip + "Testcmd = 1|\n2|\n3|\n4\nTestcmd = 5\n", RD_MANYLINES, 6,
         [] { EXPECT_EQ(arc(0).testcmd.lines, 4); }},
        {"commands of one archiver do not share the limit",
         zip + "Arccmd = 1|\n2|\n3|\n4\nTestcmd = 1|\n2|\n3|\n4\nDefinearc = Arj\nArccmd = 1|\n2|\n3|\n4\n", 0, 0,
         [] { EXPECT_EQ(arc(1).arccmd.lines, 4); }},
    });
}

TEST(Reader, Colours)
{
    // Tries each colour name in each slot and then looks at all slots, so a keyword tied to the
    // wrong slot shows up twice: its own slot keeps the default and another one has changed.
    for (int16_t slot = 0; slot < MAX_COLORSLOTS; ++slot) {
        for (int16_t colour = 0; colour < MAX_COLORS; ++colour) {
            std::string line = std::string(colorsetting(slot).keyword) + " = " + std::string(colors[static_cast<size_t>(colour)]);
            SCOPED_TRACE(line);
            // An ASSERT, because after a failed read the slot checks below would only repeat the
            // same fault for each slot.
            ASSERT_EQ(readfresh(line + "\n"), 0);
            for (int16_t s = 0; s < MAX_COLORSLOTS; ++s)
                EXPECT_EQ(data.color[static_cast<size_t>(s)], s == slot ? colour : defcolors[static_cast<size_t>(s)]);
        }
    }
    // The value is compared as a whole, in any letter case, so "Light Blue" is unknown while
    // "ltblue" is found. A name that is not known leaves the slot as it was, whether that was the
    // default or an earlier setting.
    runcases({
        {"any letter case", "promptcolor = ltblue\n", 0, 0, [] { EXPECT_EQ(data.color[4], 11); }},
        {"an unknown name keeps the earlier value", "ArrowColor = Yellow\nArrowColor = Light Blue\nBbs = x\n",
         RD_BADCOLOR, 2,
         [] {
             // Yellow from the first line is 10 and stays, and Bbs on the third line is not
             // reached.
             EXPECT_EQ(data.color[0], 10);
             EXPECT_FALSE(data.bbs);
         }},
        {"an unknown name keeps the default", "LineColor = Black\n", RD_BADCOLOR, 1,
         [] { EXPECT_EQ(data.color[9], defcolors[9]); }},
        {"an empty colour value", "InputColor =\n", RD_BADCOLOR, 1, [] { EXPECT_EQ(data.color[5], defcolors[5]); }},
    });
}

TEST(Reader, ProtocolsAndIgnores)
{
    std::string protos;
    for (int i = 0; i < 37; ++i)
        protos += "DefineProtocol = P" + std::to_string(i) + "\n";
    runcases({
        {"protocols are appended in order", "DefineProtocol = DSZ port [PORT] sz [FILE]\nDefineProtocol = HSLINK\n", 0, 0,
         [] {
             EXPECT_EQ(data.protocols, 2);
             EXPECT_EQ(data.protocol[0].protocol, "DSZ port [PORT] sz [FILE]");
             EXPECT_EQ(data.protocol[1].protocol, "HSLINK");
         }},
        {"an empty protocol", "DefineProtocol =\n", 0, 0,
         [] {
             EXPECT_EQ(data.protocols, 1);
             EXPECT_EQ(data.protocol[0].protocol, "");
         }},
        {"a thirty-seventh protocol", protos, RD_MANYPROTOS, 37,
         [] {
             EXPECT_EQ(data.protocols, 36);
             EXPECT_EQ(data.protocol[35].protocol, "P35");
         }},
        {"ignore words proper-cased", "IgnoreFile = gif JPG arc\n", 0, 0,
         [] {
             // The line is taken apart at its blanks, each word is proper-cased and takes a place
             // of its own. Words from later lines follow those already there.
             EXPECT_EQ(data.ignores, 3);
             EXPECT_EQ(data.ignore[0], "Gif");
             EXPECT_EQ(data.ignore[1], "Jpg");
             EXPECT_EQ(data.ignore[2], "Arc");
             EXPECT_FALSE(data.ignore[3]);
         }},
        {"ignore lines add up", "IgnoreFile = gif\nIgnoreFile = qwk rep\n", 0, 0,
         [] {
             EXPECT_EQ(data.ignores, 3);
             EXPECT_EQ(data.ignore[2], "Rep");
         }},
        {"nine ignore words", "IgnoreFile = a b c d e f g h i\n", RD_MANYIGNORES, 1,
         [] {
             // The words are stored one at a time, so the eight that fit stay in the record even
             // though the line is refused at the ninth.
             EXPECT_EQ(data.ignores, 8);
             EXPECT_EQ(data.ignore[7], "H");
         }},
        {"an empty ignore list", "IgnoreFile =\nIgnoreFile\n", 0, 0, [] { EXPECT_EQ(data.ignores, 0); }},
    });
}

// The reason a stop is shown with names the word that broke the rule, as
// it stands in the file; a long one is cut so that the message keeps its
// other words.
TEST(Reader, EveryStopIsToldByItsReasonAndTheWordThatBrokeTheRule)
{
    const std::string zip = "Definearc = Zip\n";
    // Fills a table up to its limit, so that the single definition added in the row below is the
    // first one too many.
    std::string fifteen, protos;
    for (int i = 0; i < 15; ++i)
        fifteen += "Definearc = A" + std::to_string(i % 10) + "\n";
    for (int i = 0; i < 36; ++i)
        protos += "DefineProtocol = P" + std::to_string(i) + "\n";
    // Has 45 characters. A word of up to 30 is shown whole; this one is cut to 27 and three dots,
    // which makes 30 again.
    const std::string longword = "Sysop" + std::string(40, 'p');
    struct {
        const char *name;
        std::string text;
        int16_t result;
        // The word is expected uncut and in the letter case of the file, and only the reason is
        // shortened. For a command with too many lines it is the keyword, not the fifth line; for
        // a protocol it is the whole command, blanks included.
        std::string word, reason;
    } cases[] = {
        {"unknown keyword", "Bbs = A\nSysopp = B\n", RD_BADKEYWORD, "Sysopp", "unknown keyword \"Sysopp\""},
        {"archive tag", "Definearc = Zipx\n", RD_LONGTAG, "Zipx", "archive tag \"Zipx\" is longer than 3 characters"},
        {"archive tag as written, not proper-cased", "definearc = zIPX\n", RD_LONGTAG, "zIPX",
         "archive tag \"zIPX\" is longer than 3 characters"},
        {"a sixteenth archiver", fifteen + "Definearc = lzh\n", RD_MANYARCS, "lzh",
         "more than 15 archivers defined: \"lzh\" is the 16th"},
        {"a fifth line in one group", zip + "UnArcCmd = 1|\n2|\n3|\n4|\n5\n", RD_MANYLINES, "UnArcCmd",
         "command \"UnArcCmd\" of more than 4 lines"},
        {"a fifth line from a second keyword line", zip + "Testcmd = 1|\n2|\n3|\n4\nTESTCMD = 5\n", RD_MANYLINES,
         "TESTCMD", "command \"TESTCMD\" of more than 4 lines"},
        {"created extension", zip + "Creates = abcd\n", RD_LONGEXT, "abcd",
         "created extension \"abcd\" is longer than 3 characters"},
        {"colour name", "ArrowColor = Light Blue\n", RD_BADCOLOR, "Light Blue", "unknown colour name \"Light Blue\""},
        {"empty colour name", "InputColor =\n", RD_BADCOLOR, "", "unknown colour name \"\""},
        {"a thirty-seventh protocol", protos + "DefineProtocol = HSLINK -p[PORT] [FILE]\n", RD_MANYPROTOS,
         "HSLINK -p[PORT] [FILE]", "more than 36 protocols defined: \"HSLINK -p[PORT] [FILE]\" is the 37th"},
        {"a ninth file to ignore", "IgnoreFile = a b c d e f g h gif jpg\n", RD_MANYIGNORES, "gif",
         "more than 8 files to ignore: \"gif\" is the 9th"},
        {"a word of 30 characters is shown whole", std::string(30, 'w') + " = x\n", RD_BADKEYWORD,
         std::string(30, 'w'), "unknown keyword \"" + std::string(30, 'w') + "\""},
        {"a longer word is cut", longword + " = x\n", RD_BADKEYWORD, longword,
         "unknown keyword \"" + longword.substr(0, 27) + "...\""},
        {"CP437 and control bytes as read", "\x01\x82t\x82\x1b = x\n", RD_BADKEYWORD, "\x01\x82t\x82\x1b",
         "unknown keyword \"\x01\x82t\x82\x1b\""},
        {"the word of the normalised line", "\t Sysopp\t\t= x\n", RD_BADKEYWORD, "Sysopp", "unknown keyword \"Sysopp\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        readinfo_t info;
        EXPECT_EQ(readfresh(c.text, &info), c.result);
        // Tells a stop from a text read to its end without looking at the result.
        EXPECT_TRUE(info.incomplete);
        EXPECT_EQ(info.word, c.word);
        EXPECT_EQ(info.reason, c.reason);
    }
}

TEST(Reader, ATextReadToItsEndLeavesNoStopFromAnEarlierOne)
{
    // The same object serves both reads on purpose, so that whatever the first stop left in it has
    // to be cleared by the second.
    readinfo_t info;
    ASSERT_EQ(readfresh("Oops\n", &info), RD_BADKEYWORD);
    EXPECT_EQ(readfresh("Bbs = A\n", &info), RD_OK);
    EXPECT_FALSE(info.incomplete);
    EXPECT_EQ(info.line, 0);
    EXPECT_EQ(info.reason, "");
    EXPECT_EQ(info.word, "");
}

TEST(Reader, ReadingOnlyAddsToTheRecord)
{
    // Clears first and sets two values afterwards, then calls readconfigtext directly, because
    // readfresh is meant to start from a fresh record. A read that reset the record itself would
    // lose both values.
    cleardata();
    data.bbs = "Before";
    data.color[3] = 1;
    ASSERT_EQ(readconfigtext("Sysop = S\n"), 0);
    EXPECT_EQ(data.bbs, "Before");
    EXPECT_EQ(data.color[3], 1);
}

// An in-place helper turns `in` into `want`, and says it gives the text back.
template <std::string &(*inplace)(std::string &)> void changes(const std::string &in, const std::string &want)
{
    // A copy, because the helper changes its argument and the original is still needed for the
    // failure message.
    std::string s = in;
    // Compares addresses, not text: the helper has to return the very string it was given, and an
    // equal copy would not do.
    EXPECT_EQ(&inplace(s), &s) << '"' << in << '"';
    EXPECT_EQ(s, want) << '"' << in << '"';
}

TEST(Helpers, Strfix)
{
    // The expected text has no blank at either end and one blank for each inner run, and it stops
    // at the first semicolon. A carriage return counts as white space here, so "a\r\nb" gives "a
    // b". The byte a0 does not, and stays at both ends.
    struct {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"a", "a"},
        {"  a  b\t\tc  ", "a b c"},
        {"a ; b", "a"},
        {"; all comment", ""},
        {"a\r\nb", "a b"},
        {"\xa0" "a\xa0", "\xa0" "a\xa0"},
        {"x;y;z", "x"},
    };
    for (const auto &c : cases)
        changes<strfix>(c.in, c.want);
}

TEST(Helpers, Fixname)
{
    // A letter is made large when no letter stands right before it, and small otherwise. Digits,
    // brackets, backslashes and bytes above 127 are no letters, so "2lzh" becomes "2Lzh" and a
    // word starts anew after the byte 84.
    struct {
        std::string in, want;
    } cases[] = {
        {"ZIP", "Zip"},
        {"d:\\bbs\\menu.ans", "D:\\Bbs\\Menu.Ans"},
        {"lzh2", "Lzh2"},
        {"2lzh", "2Lzh"},
        {"a b", "A B"},
        {"", ""},
        {"\x84zz", "\x84Zz"},
        {"zz\x84zz", "Zz\x84Zz"},
        {"[file]", "[File]"},
    };
    for (const auto &c : cases)
        changes<fixname>(c.in, c.want);
}

TEST(Helpers, FindkeyMatchesEveryKeywordInAnyCase)
{
    // findkey gives the position in SETTINGS, so the order of that table is part of what is
    // checked, and a keyword listed twice would fail at its second place.
    for (size_t i = 0; i < SETTINGS.size(); ++i) {
        std::string lower, upper;
        for (char ch : SETTINGS[i].keyword) {
            // Large and small letters lie 32 apart in ASCII. Working it out by hand keeps the
            // locale out of the test.
            lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        }
        EXPECT_EQ(findkey(lower), static_cast<int16_t>(i)) << lower;
        EXPECT_EQ(findkey(upper), static_cast<int16_t>(i)) << upper;
    }
    // None of these may match: a part of a keyword, a keyword with something behind it, or the
    // empty word. The byte c2 is a B with its top bit set, so a comparison that dropped that bit
    // would take it for Bbs.
    for (const char *word : {"", "Bb", "Bbsx", "Ignore", "ArcCmd=", "\xc2" "bs", "Bbs ", "Bbs = x"})
        EXPECT_EQ(findkey(std::string_view(word)), KW_NOTFOUND) << word;
}

TEST(Helpers, Checkeq)
{
    // The whole first word is taken off, and the result tells only whether it began with an equals
    // sign. So "=x y" gives 1 and leaves "y", losing the x, while "is value" gives 0 and still
    // leaves "value".
    struct {
        std::string_view in;
        int16_t eq;
        std::string_view rest;
    } cases[] = {
        {"= value here", 1, "value here"}, {"=x y", 1, "y"}, {"is value", 0, "value"},
        {"=", 1, ""},                      {"", 0, ""},      {"== v", 1, "v"},
    };
    for (const auto &c : cases) {
        // checkeq moves the view it is given forward, so it gets a copy and the row keeps its
        // input for the messages.
        std::string_view rest = c.in;
        EXPECT_EQ(checkeq(rest), c.eq) << c.in;
        EXPECT_EQ(rest, c.rest) << c.in;
    }
}

TEST(Helpers, ReaderrorNamesEveryResult)
{
    EXPECT_STREQ(readerror(RD_OK), "");
    EXPECT_STREQ(readerror(RD_LONGTAG), "archive tag longer than 3 characters");
    EXPECT_STREQ(readerror(RD_BADKEYWORD), "unknown keyword");
    // Collects the texts to show that no two results share one, since a shared text would not tell
    // the reader which rule was broken.
    std::vector<std::string> seen;
    for (int16_t rc : {RD_LONGTAG, RD_MANYARCS, RD_MANYLINES, RD_LONGEXT, RD_BADCOLOR, RD_MANYPROTOS, RD_MANYIGNORES,
                       RD_BADKEYWORD}) {
        std::string text = readerror(rc);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end()) << text;
        seen.push_back(text);
    }
    // Values that belong to no result, among them a positive one and the smallest of the type,
    // must still give a text.
    for (int16_t rc : {-8, -10, 5, -32768})
        EXPECT_STREQ(readerror(rc), "unknown error");
}

} // namespace
