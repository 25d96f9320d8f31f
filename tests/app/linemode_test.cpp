// The line mode in the real program, its answers from a file over a pipe:
// sessions that keep everything, change one field of each kind, are
// refused and try again, go back and ask for help, add and remove entries,
// and leave with and without saving.
#include "app/runprog.h"
#include "app/sampledir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::readfile;
using testcommon::spit;

namespace {


// Each answer gets its own newline, so times(2, "") is two presses of Enter and times(0, "") is
// nothing.
std::string times(int n, const std::string &answer)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += answer + "\n";
    return out;
}

// The answers that lead to the first question of each part, on the sample.
const std::string TOCOLOURS = times(10, "");                // past the main settings
// The ten Enters of TOCOLOURS pass the ten main settings, and one more answers "Colours?" and
// skips all ten colours. Each of these strings is built from the one before, so they must stay in
// this order.
const std::string TOARCS = TOCOLOURS + "\n";                // the colours skipped
// At the list of archivers, ">" goes on to the ignore slots without asking about any archiver, so
// the path does not depend on how many the file defines.
const std::string TOIGNORE = TOARCS + ">\n";                // the archivers passed
const std::string TOPROTOCOLS = TOIGNORE + times(8, "");    // past the ignore slots

class LineMode : public SampleDir {
protected:
    // zavuzed with `args`, its answers `answers` from a file.
    // In the C locale, so that the transcript is ASCII and the arrow "->".
    ran_t run(const std::string &answers, std::vector<std::string> args = {"--line"},
              std::vector<std::string> env = {"LANG=C"})
    {
        // The answers lie beside KOLP.CFG and are removed after the run, so that the directory is
        // left with only the sample and what the program wrote.
        const fs::path in = dir / "answers";
        spit(in, answers);
        // runprog takes the program as the first argument, so callers pass options only. A caller
        // that gives {} starts the program with none and sees its default mode.
        args.insert(args.begin(), ZAVUZED_BIN);
        ran_t r = testcommon::runprog({args, dir, "/usr/bin:/bin", "", std::move(env), in.string()});
        fs::remove(in);
        return r;
    }
    ran_t zavuzed(std::vector<std::string> args) { return testcommon::runzavuzed(std::move(args), dir); }
    // The output is returned as printed, with its newline, so callers compare with "yes\n" and the
    // like. An unset setting has to be told by the exit status instead.
    std::string get(const std::string &name) { return zavuzed({"--get", name}).out; }
};

TEST_F(LineMode, EnterThroughEveryQuestionSavesWhatF10WithoutAChangeWrites)
{
    // Taken before the session, while the file is still the sample. It is the text the save has to
    // reproduce byte for byte.
    const std::string f10 = zavuzed({"--print"}).out;
    ASSERT_FALSE(f10.empty());
    // Enough Enters to pass every question and start again; then w.
    ran_t r = run(times(200, "") + "w\nq\n");
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.out.find("That was the last question."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Saved " + cfg().string()), std::string::npos) << r.out;
    // Enter changes nothing, yet w rewrites the file in the program's own layout, which is why the
    // result is compared with --print and not with the sample.
    EXPECT_EQ(readfile(cfg()).value_or(""), f10);
    EXPECT_TRUE(fs::exists(dir / "KOLP.BAK")) << "the hand-made layout is kept, as F10 keeps it";
}

TEST_F(LineMode, TheQuestionsFollowTheScreensOrder)
{
    // Every question passed with Enter, the colours gone through, on a file
    // of one archiver whose add command has one line.
    spit(cfg(), "DefineArc = Zip\nArcCmd = PKZIP -a [FILE]\nDefineProtocol = DSZ port [PORT] sz [FILE]\n");
    // "y" opens the colours. The round then has 31 more questions and the closing one: 10 colours,
    // the list, the archiver, its 9 fields, 8 ignore slots, the protocol list and one protocol.
    // Sixty Enters are therefore more than enough, and the loop below stops at the closing
    // question.
    ran_t r = run(TOCOLOURS + "y\n" + times(60, "") + "q\n");
    std::vector<std::string> asked;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string l = r.out.substr(at, nl - at);
        const std::size_t now = l.find(" now ");
        // A line that asks something mentions Enter. The line that begins "Enter keeps a value"
        // only explains the keys, so it is left out.
        if (l.find("Enter") == std::string::npos || l.starts_with("Enter keeps a value"))
            continue;
        // The value is cut off, so the list below holds only the wording: "Main setting 1 of 10,
        // BBS Name, now ..." becomes "Main setting 1 of 10, BBS Name,". A question without " now "
        // is cut at its first "." or "(", so "Colours? (" leaves "Colours? ".
        asked.push_back(now == std::string::npos ? l.substr(0, l.find_first_of(".(")) : l.substr(0, now));
        // Further Enters start the round again, which would repeat the questions in asked.
        if (l.starts_with("That was the last question"))
            break;
    }
    const std::vector<std::string> screens = {
        "Main setting 1 of 10, BBS Name,", "Main setting 2 of 10, SysOp Name,",
        "Main setting 3 of 10, Temporary Holding Directory,", "Main setting 4 of 10, Reachiving Work Directory,",
        "Main setting 5 of 10, Use ANSI?", "Main setting 6 of 10, Custom ANSI Menu Filename,",
        "Main setting 7 of 10, Custom Text Menu Filename,", "Main setting 8 of 10, Clear screen Upon Entry?",
        "Main setting 9 of 10, Method Input Timeout,", "Main setting 10 of 10, Rearchive Recursively?",
        "Colours? ", "Colour 1 of 10, Banner Color,", "Colour 2 of 10, Line Color,", "Colour 3 of 10, Option Color,",
        "Colour 4 of 10, Comment Color,", "Colour 5 of 10, Prompt Color,", "Colour 6 of 10, Input Color,",
        "Colour 7 of 10, Filename Color,", "Colour 8 of 10, Arrow Color,", "Colour 9 of 10, File message Color,",
        "Colour 10 of 10, Command Color,", "Archivers, 1 of 15 defined: Zip", "Archiver 1 of 15, Zip",
        "Archiver 1 of 15, Archive Tag,", "Archiver 1 of 15, Comment,", "Archiver 1 of 15, Identify,",
        "Archiver 1 of 15, Add line 1 of 4,", "Archiver 1 of 15, Add line 2 of 4,",
        "Archiver 1 of 15, Extract line 1 of 4,", "Archiver 1 of 15, Test line 1 of 4,",
        "Archiver 1 of 15, Comment line 1 of 4,", "Archiver 1 of 15, Creates,",
        "Download Files to Ignore 1 of 8,", "Download Files to Ignore 2 of 8,", "Download Files to Ignore 3 of 8,",
        "Download Files to Ignore 4 of 8,", "Download Files to Ignore 5 of 8,", "Download Files to Ignore 6 of 8,",
        "Download Files to Ignore 7 of 8,", "Download Files to Ignore 8 of 8,", "Protocols, 1 of 36 set",
        "Protocol 1 of 36,", "That was the last question",
    };
    EXPECT_EQ(asked, screens) << r.out;
}

// Each answer is taken as --set takes the value: the same file is saved.
TEST_F(LineMode, OneFieldOfEachKindChangesAsSetWould)
{
    struct change_t {
        const char *what;
        // One Enter is spent on each question passed. For the tag, two Enters after TOARCS pass
        // the list and the archiver's own question; for the first Add line, three more pass the
        // tag, the comment and Identify.
        std::string answers; // up to and with the answer that changes it
        const char *name;    // the setting, by --set's name
        const char *value;   // as --set is given it
        const char *says;    // the confirming line
    };
    // The quote in "'w" makes the letter a value, where a plain w would save. Several rows enter a
    // value in another form than the one kept, such as 2 for No, 5 for Magenta or tgz for Tgz, and
    // the confirming line shows the kept form.
    const std::vector<change_t> cases = {
        {"a name", "Night Owl BBS\n", "Bbs", "Night Owl BBS", "BBS Name: The Dusty Modem BBS -> Night Owl BBS"},
        {"an answer's character, quoted", "'w\n", "Bbs", "w", "BBS Name: The Dusty Modem BBS -> w"},
        {"a directory, in upper case", "\n\ne:\\temp\n", "Temppath", "e:\\temp",
         "Temporary Holding Directory: E:\\DSZTEMP -> E:\\TEMP"},
        {"a switch by its number", times(4, "") + "2\n", "Useansi", "no", "Use ANSI?: Yes -> No"},
        {"a switch by its word", times(9, "") + "Yes\n", "Recurse", "yes", "Rearchive Recursively?: No -> Yes"},
        {"the time-out", times(8, "") + "120\n", "Detectwait", "120", "Method Input Timeout: 30 -> 120"},
        {"a colour by its number", TOCOLOURS + "y\n5\n", "BannerColor", "magenta", "Banner Color: LtBlue -> Magenta"},
        {"a colour by its name", TOCOLOURS + "y\n\nyellow\n", "LineColor", "Yellow", "Line Color: Blue -> Yellow"},
        {"an archive tag", TOARCS + "\n\ntgz\n", "Arc.1", "tgz", "Archiver 1, Archive Tag: Zip -> Tgz"},
        {"an archiver's command line", TOARCS + "\n\n\n\n\nPKZIP -a [FILE]\n", "Arc.1.Arccmd.1", "PKZIP -a [FILE]",
         "Archiver 1, Add line 1: PKZIP -ex [FILE].[EXT]  -> PKZIP -a [FILE]"},
        {"an extension to ignore", TOIGNORE + times(4, "") + "bmp\n", "Ignore.5", "bmp",
         "Download Files to Ignore 5: (empty) -> Bmp"},
        {"a protocol", TOPROTOCOLS + "\n\nGSZ port [PORT] sz [FILE]\n", "Protocol.2", "GSZ port [PORT] sz [FILE]",
         "Protocol 2: HSLINK -P[PORT] -U[FILE] -> GSZ port [PORT] sz [FILE]"},
    };
    for (const change_t &c : cases) {
        SCOPED_TRACE(c.what);
        spit(cfg(), sample);
        // --set makes the expected file first. The sample is then put back, so that the session
        // starts from the same file and both saves can be compared whole.
        ASSERT_EQ(zavuzed({"--set", std::string(c.name) + "=" + c.value}).status, 0);
        const std::string set = readfile(cfg()).value_or("");
        spit(cfg(), sample);
        ran_t r = run(c.answers + "w\nq\n");
        EXPECT_EQ(r.status, 0) << lines(r);
        EXPECT_NE(r.out.find(std::string(c.says) + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Saved "), std::string::npos) << r.out;
        EXPECT_EQ(readfile(cfg()).value_or(""), set) << "the file --set " << c.name << " saves";
    }
}

TEST_F(LineMode, EmptyingGoesAsTheRuleAllows)
{
    // SysOp Name emptied; Use ANSI? refused, then kept; the ANSI menu emptied.
    ran_t r = run("\n-\n\n\n-\n\n-\nw\nq\n");
    // Trace of the answers: Enter keeps the BBS name, "-" empties the SysOp name, two Enters pass
    // the directories, "-" at Use ANSI? is refused, Enter keeps it when it is asked again, and the
    // last "-" empties the ANSI menu.
    EXPECT_NE(r.out.find("SysOp Name: Dave Kowalczyk -> (empty)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Not changed: Use ANSI? is one of its choices and cannot be emptied."), std::string::npos)
        << r.out;
    // Status 1 means that the setting exists but holds nothing; a name that does not exist gives
    // 2.
    EXPECT_EQ(zavuzed({"--get", "Sysop"}).status, 1) << "the name holds nothing";
    EXPECT_EQ(get("Useansi"), "yes\n");
    EXPECT_EQ(zavuzed({"--get", "Ansimenu"}).status, 1);
}

TEST_F(LineMode, ARefusedValueSaysWhyAndTheQuestionComesAgain)
{
    struct refused_t {
        const char *what;
        std::string answers; // to the question
        const char *bad;     // refused
        const char *why;     // in the reason
        // Given straight after the refused answer with no Enter between, so it reaches the right
        // setting only if the same question is asked again.
        const char *second;  // the second try, taken
        const char *name;
        const char *value;
    };
    // The accepted answer and the stored value may differ: "rar" is kept as Rar, and colour number
    // 11 as Yellow.
    const std::vector<refused_t> cases = {
        {"letters in the time-out", times(8, ""), "4x5", "digits only", "45", "Detectwait", "45"},
        {"a ';' in a name", "", "Night; Owl", "\";\"", "Night Owl", "Bbs", "Night Owl"},
        {"a tag of four letters", TOARCS + "\n\n", "rarx", "3 characters", "rar", "Arc.1", "Rar"},
        {"no such colour", TOCOLOURS + "y\n", "Black", "no colour", "11", "BannerColor", "Yellow"},
    };
    for (const refused_t &c : cases) {
        SCOPED_TRACE(c.what);
        spit(cfg(), sample);
        ran_t r = run(c.answers + c.bad + "\n" + c.second + "\nw\nq\n");
        std::vector<std::string> out;
        for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
            out.push_back(r.out.substr(at, nl - at));
        auto no =
            std::find_if(out.begin(), out.end(), [](const std::string &l) { return l.starts_with("Not changed: "); });
        // The line before the refusal and the line after it are both read below, so both must
        // exist.
        ASSERT_TRUE(no != out.begin() && no + 1 < out.end()) << r.out;
        EXPECT_NE(no->find(c.why), std::string::npos) << *no;
        // The question with the refused answer, then the same question again.
        const std::string &asked = *(no - 1);
        // The transcript shows each answer after its question, so the line before the refusal ends
        // in the refused text.
        ASSERT_TRUE(asked.ends_with(std::string(" ") + c.bad)) << asked;
        // With the refused answer cut off and the second put in its place, the line must be equal:
        // "... 4x5" becomes "... 45". This proves that neither the wording nor the value shown has
        // changed.
        EXPECT_EQ(*(no + 1), asked.substr(0, asked.size() - std::string(c.bad).size()) + c.second);
        EXPECT_EQ(get(c.name), std::string(c.value) + "\n");
    }
}

TEST_F(LineMode, BackGoesToTheQuestionBeforeAndHelpExplainsIt)
{
    // Trace: "<" has nowhere to go from the first question, two Enters lead to the third, which is
    // changed, and the fourth is asked. "<" twice returns to the second, "?" explains it, Enter
    // keeps it, and w saves while the third is being asked.
    ran_t r = run("<\n\n\ne:\\temp\n<\n<\n?\n\nw\nq\n");
    EXPECT_NE(r.out.find("This is the first question."), std::string::npos) << r.out;
    // After the change, back twice: SysOp Name is asked again, then its help.
    const std::size_t changed = r.out.find("Temporary Holding Directory: E:\\DSZTEMP -> E:\\TEMP");
    ASSERT_NE(changed, std::string::npos) << r.out;
    // Searched from the change onward, because SysOp Name was already asked once on the way there.
    const std::size_t sysop = r.out.find("Main setting 2 of 10, SysOp Name, now Dave Kowalczyk.", changed);
    ASSERT_NE(sysop, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("?\nSysOp Name (Sysop)\n", sysop), std::string::npos) << r.out;
    // Help asks the same question again; Enter keeps the name, and the
    // directory asked next holds the change.
    EXPECT_NE(r.out.find("Temporary Holding Directory, now E:\\TEMP.", sysop), std::string::npos) << r.out;
    EXPECT_EQ(get("Temppath"), "E:\\TEMP\n");
}

// Its words run together, so that a text wrapped one way and another compare.
std::string words(const std::string &text)
{
    // Any run of spaces and newlines becomes one space and a leading run is dropped, so "a \n\nb"
    // gives "a b". A trailing run leaves one space.
    std::string out;
    for (char c : text)
        if (c != '\n' && c != ' ')
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    return out;
}

TEST_F(LineMode, HelpIsTheTextOfF1AndExplain)
{
    struct help_t {
        const char *what;
        std::string answers; // to the question
        const char *name;    // --explain's name for it
    };
    const std::vector<help_t> cases = {
        {"a name", "\n", "Sysop"},
        {"a switch", times(4, ""), "Useansi"},
        {"a colour", TOCOLOURS + "y\n\n", "LineColor"},
        {"an archiver's tag", TOARCS + "\n\n", "Arc.1"},
        {"an archiver's command line", TOARCS + "\n\n\n\n\n\n", "Arc.1.Arccmd"},
        {"an extension to ignore", TOIGNORE + "\n\n", "Ignore.3"},
        {"a protocol", TOPROTOCOLS + "\n\n", "Protocol.2"},
    };
    for (const help_t &c : cases) {
        SCOPED_TRACE(c.what);
        ran_t r = run(c.answers + "?\nq\n", {"--line"}, {"LANG=C.UTF-8"}); // --explain's UTF-8
        // The help stands between the "?" shown as the answer and the reminder of the keys, which
        // --explain does not print. The 2 added below steps over the "?" and its newline.
        const std::size_t from = r.out.find("?\n");
        const std::size_t to = r.out.find("At every question:", from);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << r.out;
        const std::string explained = zavuzed({"--explain", c.name}).out;
        ASSERT_FALSE(explained.empty());
        EXPECT_EQ(words(r.out.substr(from + 2, to - from - 2)), words(explained));
    }
}

TEST_F(LineMode, ArchiversAndProtocolsAreAddedAndRemoved)
{
    // An archiver added at the end of the list and a protocol in the first
    // free line; from the last question round again to remove archiver 1
    // and protocol 2.
    ran_t r = run(TOARCS + "+\nrar\nRAR 3.0\n" + times(6, "") + times(8, "") + "+\nGSZ port [PORT] sz [FILE]\n" +
                  "\n" + TOARCS + "\n-\n>\n>\n>\n" + times(8, "") + "\n\n-\nw\nq\n");
    // In the first round, the six Enters after the comment pass the new archiver's Identify, its
    // four commands and Creates, and eight pass the ignore slots. The Enter after the new protocol
    // starts the second round, where three ">" pass the archivers left after the removal.
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.out.find("Archiver 4 added\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Protocol 4: (empty) -> GSZ port [PORT] sz [FILE]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Archiver 1, Zip, removed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Protocol 2: HSLINK -P[PORT] -U[FILE] -> (empty)\n"), std::string::npos) << r.out;
    // Removing archiver 1 moves the others up by one: Arj goes from 2 to 1, and the new Rar from 4
    // to 3.
    EXPECT_EQ(get("Arc.1"), "Arj\n");
    EXPECT_EQ(get("Arc.3"), "Rar\n");
    EXPECT_EQ(get("Arc.3.Arccomment"), "RAR 3.0\n");
    EXPECT_EQ(zavuzed({"--get", "Arc.4"}).status, 2) << "three archivers are left";
    // The file holds the protocols left in their order, closed up.
    EXPECT_EQ(get("Protocol.2"), "CLINK /p[PORT] /s [FILE]\n");
    // The new protocol was the fourth in the session, but with the second emptied it is the third
    // line in the file, and its number when read again.
    EXPECT_EQ(get("Protocol.3"), "GSZ port [PORT] sz [FILE]\n");
    // Status 1 here against 2 for Arc.4 above: a protocol slot within the 36 exists even when
    // empty, while an archiver that is not defined has no name at all.
    EXPECT_EQ(zavuzed({"--get", "Protocol.4"}).status, 1);
}

TEST_F(LineMode, AddingStopsAtTheListsLimits)
{
    // Exactly 36 protocols and 15 archivers, so the first "+" in either list is already one too
    // many.
    std::string full;
    for (int p = 0; p < 36; ++p)
        full += "DefineProtocol = P" + std::to_string(p) + " [PORT]\n";
    for (int a = 0; a < 15; ++a)
        full += "DefineArc = A" + std::to_string(a) + "\n";
    spit(cfg(), full);
    // A refused "+" leaves the same question open, so ">" is still needed to leave the archivers.
    // The closing q ends at once, since nothing was changed.
    ran_t r = run(TOARCS + "+\n>\n" + times(8, "") + "+\nq\n");
    EXPECT_NE(r.out.find("Not added: 15 archivers are defined already, as many as the list holds."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Not added: 36 protocols are defined already, as many as the list holds."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readfile(cfg()).value_or(""), full);
}

TEST_F(LineMode, LeavingAsksOnceWhenThereAreChanges)
{
    struct leave_t {
        const char *what;
        std::string answers;
        // Whether KOLP.CFG should differ from the sample after the run.
        bool saved;
        int status;
    };
    const std::vector<leave_t> cases = {
        {"q with nothing changed leaves at once", "q\n", false, 0},
        {"q and y leaves the change unsaved", "Night Owl\nq\ny\n", false, 0},
        {"q and Enter stays; w then saves", "Night Owl\nq\n\nw\nq\n", true, 0},
        {"the end of the answers leaves unsaved", "Night Owl\n", false, 0},
        {"w saves, q leaves without asking", "Night Owl\nw\nq\n", true, 0},
    };
    for (const leave_t &c : cases) {
        SCOPED_TRACE(c.what);
        spit(cfg(), sample);
        // The backup of a round that saved is removed, so that each round starts from the sample
        // alone.
        fs::remove(dir / "KOLP.BAK");
        ran_t r = run(c.answers);
        EXPECT_EQ(r.status, c.status) << lines(r);
        EXPECT_EQ(readfile(cfg()).value_or("") != sample, c.saved);
        // The closing "Not saved" is also expected when nothing was changed; it is missing only
        // after a save.
        EXPECT_EQ(r.out.ends_with("Not saved\n"), !c.saved) << r.out;
        // The expected value is worked out from the answers: the program asks only if q comes
        // right after the change. After w there is nothing left to lose, and the end of the
        // answers leaves without a question.
        EXPECT_EQ(r.out.find("Leave without saving them?") != std::string::npos,
                  c.answers.find("Night Owl\nq") != std::string::npos)
            << r.out;
    }
}

TEST_F(LineMode, EqualsShowsTheChangesSoFar)
{
    // "=" leaves the question open, so "Night Owl" still goes to BBS Name. The three uses show the
    // list before a change, after two changes, and after w, when changes are counted from the save
    // and no longer from the reading.
    ran_t r = run("=\nNight Owl\n\ne:\\temp\n=\nw\n=\nq\n");
    EXPECT_NE(r.out.find("No changes since the file was read."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Changes since the file was read:\n  BBS Name: The Dusty Modem BBS -> Night Owl\n  "
                         "Temporary Holding Directory: E:\\DSZTEMP -> E:\\TEMP\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("No changes since the last save."), std::string::npos) << r.out;
}

TEST_F(LineMode, ATerminalThatCannotPlaceTheCursorGetsTheLineModeByDefault)
{
    // No --line is given, so TERM alone decides the mode. The environment passed here takes the
    // place of run()'s default one.
    ran_t dumb = run("q\n", {}, {"TERM=dumb"});
    EXPECT_EQ(dumb.status, 0) << lines(dumb);
    EXPECT_NE(dumb.out.find("Main setting 1 of 10, BBS Name"), std::string::npos) << dumb.out;
    // A terminal that can is the editor's, which needs one on standard input.
    ran_t xterm = run("q\n", {}, {"TERM=xterm"});
    EXPECT_EQ(xterm.status, 1) << lines(xterm);
    EXPECT_NE(xterm.err.find("standard input is not a terminal"), std::string::npos) << xterm.err;
    // --line and --check cannot be combined, which is a usage error with status 2, unlike the 1 of
    // an editor that cannot start.
    ran_t together = run("", {"--line", "--check"});
    EXPECT_EQ(together.status, 2) << lines(together);
}

// In the file's text, "\x9b" and "31m" are two literals because a hex escape takes in every hex
// digit after it, and would read the 31 as part of the byte.
TEST_F(LineMode, WritesPlainTextOnlyWhateverTheFileHolds)
{
    // Control codes and CP437 in the values, as a hostile or old file has them.
    spit(cfg(), "Bbs = \x1b[2J\x1b]0;owned\x07 BBS\nSysop = Dave \x9b" "31m\x84\xE1\nDefineArc = Z\x01p\n");
    // Both locales are run because the limits differ: in UTF-8, bytes of 0x80 and up may be part
    // of a character, while in C none may appear.
    for (const char *lang : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(lang);
        ran_t r = run(times(40, "") + "=\nq\n", {"--line"},
                      {std::string("LANG=") + lang, std::string("LC_ALL=") + lang});
        EXPECT_EQ(r.status, 0) << lines(r);
        for (std::size_t i = 0; i < r.out.size(); ++i) {
            // Where char is signed, a byte of 0x80 or more is negative and would fail the
            // comparison with 0x20, so it is made unsigned first.
            const auto b = static_cast<unsigned char>(r.out[i]);
            ASSERT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int(b) << " at " << i << " of\n" << r.out;
            if (std::string(lang) == "C") {
                ASSERT_LT(b, 0x80) << "a byte the locale cannot show, at " << i;
            }
        }
        // No C1 control in UTF-8 either.
        EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos);
        // Shows that questions were really asked; the byte checks above would also pass on empty
        // output.
        EXPECT_NE(r.out.find("BBS Name, now "), std::string::npos) << r.out;
    }
}

TEST_F(LineMode, AFileChangedByAnotherProgramIsSavedOverOnlyWhenTheSysopSaysSo)
{
    struct race_t {
        const char *what;
        const char *answer; // to the question whether to save all the same
        bool saved;
    };
    for (const race_t &c : {race_t{"y saves, keeping the other program's version", "y", true},
                            race_t{"Enter leaves that version alone", "", false}}) {
        SCOPED_TRACE(c.what);
        spit(cfg(), sample);
        // The last check reads every file in the directory, so a backup left by the round before
        // could satisfy it.
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().filename() != "KOLP.CFG")
                fs::remove(e.path());
        // The script reads this file while the program is still writing it. Once "SysOp Name"
        // appears there, the first answer has been taken and the settings file read, so the line
        // appended then counts as a change from outside.
        const fs::path out = dir / "transcript";
        // The other program writes once the change has been taken, before w.
        const std::string script = std::string("{ printf 'Night Owl\\n'; until grep -q 'SysOp Name' '") + out.string() +
                                   "'; do sleep 0.01; done; echo 'Sysop = Someone Else' >> KOLP.CFG; printf 'w\\n" +
                                   c.answer + "\\nq\\ny\\n'; } | '" + ZAVUZED_BIN + "' --line";
        // The braces feed one pipe with the answers and the wait between them, which a plain file
        // of answers could not do. When saving is declined, the final q and y leave with the
        // change unsaved.
        ran_t r = testcommon::runprog({{"/bin/sh", "-c", script}, dir, "/usr/bin:/bin", out.string(), {"LANG=C"}});
        const std::string said = readfile(out).value_or("");
        EXPECT_NE(said.find(cfg().string() + " was changed by another program since it was read."), std::string::npos)
            << said << r.err;
        const std::string now = readfile(cfg()).value_or("");
        // A save writes the session's own settings and does not merge, so the file holds either
        // the new BBS name or the other program's line, not both.
        EXPECT_EQ(now.find("BBS = Night Owl") != std::string::npos, c.saved) << now;
        EXPECT_EQ(now.find("Someone Else") == std::string::npos, c.saved) << now;
        // Saved over, the other program's version is kept beside it.
        bool kept = false;
        // The other version is known by its last line, the one echo appended, whatever its file is
        // called. Without a save KOLP.CFG itself matches, so the result counts only in the round
        // that saves, where KOLP.CFG no longer has that line.
        for (const auto &e : fs::directory_iterator(dir))
            kept = kept || readfile(e.path()).value_or("").ends_with("Sysop = Someone Else\n");
        EXPECT_TRUE(kept || !c.saved) << said;
        EXPECT_EQ(said.find("Saved ") != std::string::npos, c.saved) << said;
    }
}

TEST_F(LineMode, AFailedSaveSaysWhyKeepsTheChangesAndEndsInOne)
{
    fs::remove(cfg());
    // A directory under the file's name leaves nothing to read, so the session starts with BBS
    // Name empty, and nothing that a save could replace.
    fs::create_directory(cfg()); // no file to replace
    // Trace: w fails, "=" shows that the change is still held, q therefore asks, and y leaves
    // without saving. The status is 1 because a save failed; leaving a change unsaved by choice
    // gives 0.
    ran_t r = run("Night Owl\nw\n=\nq\ny\n");
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.out.find("is a directory"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Not saved: your changes are still here.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  BBS Name: (empty) -> Night Owl\n"), std::string::npos) << "= still shows the change";
    EXPECT_TRUE(r.out.ends_with("Not saved\n")) << r.out;
    // The failed save must not have removed or replaced what stood under the file's name.
    EXPECT_TRUE(fs::is_directory(cfg()));
}

} // namespace
