// --explain through the real program: the help of an entry for names
// whose setting is set, unset and warned of, the same text as the F1
// window's; every setting in the screens' order; and the man page's table
// of names, which must name the same settings with the same labels.
#include "app/runprog.h"
#include "app/settings.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/explain.h"
#include "config/table.h"
#include "platform/wraptext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testcommon::ran_t;
using testcommon::readfile;
using testcommon::runzavuzed;
using testcommon::spit;

namespace {

// The values are picked for what namecases expects. UseAnsi has no value and reads as Yes,
// Ansimenu is left out so that both ANSI warnings apply, ArcCmd runs over two lines joined by a
// trailing "|", and UnArcCmd and the second protocol have no [FILE]. Changing a line here changes
// those expectations.
const std::string FILETEXT = "BBS = The Board\r\n"
                             "UseAnsi\r\n"
                             "DetectWait = 30\r\n"
                             "ArrowColor = Grey\r\n"
                             "DefineArc = Zip\r\n"
                             "  ArcCmd = PKZIP -a [FILE] |\r\n"
                             "           PKZIP -z [FILE]\r\n"
                             "  UnArcCmd = PKUNZIP\r\n"
                             "DefineProtocol = DSZ port [PORT] sz [FILE]\r\n"
                             "DefineProtocol = HSLINK -P[PORT]\r\n";

// Declared ahead because tests above the definitions compare with them.
std::vector<std::pair<std::string, std::string>> headings(const std::string &out);
std::vector<std::pair<std::string, std::string>> screensorder();

class Explain : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and dir is made from scratch.path,
    // so scratch has to stay above dir.
    testcommon::scratchdir_t scratch{"zavuzed-explain"};
    const fs::path dir = scratch.path;
    void SetUp() override
    {
        // With an empty path, dir / "KOLP.CFG" would be a relative name and the file would land in
        // the current directory. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_FALSE(dir.empty());
        spit(dir / "KOLP.CFG", FILETEXT);
    }
    ran_t run(std::vector<std::string> args) { return runzavuzed(std::move(args), dir); }
};

struct namecase_t {
    const char *name;
    // Each piece is looked for by itself, so neither their order nor the text between them is
    // checked. A piece may stop in mid sentence, but it must begin and end at a word boundary.
    std::vector<std::string> says; // what the help says
};

// The names come in several forms: in any case ("arc.zip.unarccmd.1"), by label ("sysop name",
// "Arc.Zip.Add"), by number or by tag. The heading in the first piece shows what the name resolved
// to: "Arc.Zip.Add" gives Arc.Zip.Arccmd, and the line number after a command is dropped.
const namecase_t namecases[] = {
    {"Bbs", {"BBS Name (Bbs)", "Default: not set. Now: \"The Board\".", "Applies now: none."}},
    {"sysop name", {"SysOp Name (Sysop)", "Default: not set. Now: not set."}},
    {"Detectwait", {"Default: 0. Now: 30.", "Rule: digits 0 to 9 only, at most 3 characters, no \";\"."}},
    {"Useansi",
     {"Default: No. Now: Yes.",
      "Applies now: it is Yes, but Custom ANSI Menu Filename (Ansimenu) is"}},
    {"Ansimenu", {"Applies now: Use ANSI? (Useansi) is Yes, but Custom ANSI Menu"}},
    {"ArrowColor", {"Default: White. Now: Grey.", "Applies now: it is Grey, ANSI bold black: a terminal that shows"}},
    {"Arc.1", {"Archive Tag (Arc.1)", "Default: not set. Now: \"Zip\"."}},
    {"Arc.Zip.Add", {"Add (Arc.Zip.Arccmd)", "Default: not set. Now: \"PKZIP -a [FILE] | PKZIP -z [FILE]\".",
                     "Tokens: Ctrl-F inserts [FILE], the actual name of the archive; Ctrl-E inserts"}},
    {"arc.zip.unarccmd.1", {"Extract (Arc.Zip.Unarccmd)", "Applies now: it has no [FILE], where the archive's name goes."}},
    {"Arc.2.Creates", {"Creates (Arc.2.Creates)", "Default: not set. Now: not set."}},
    {"Ignore.8", {"Download Files to Ignore 8 (Ignore.8)", "Default: not set. Now: not set."}},
    {"Protocol.2",
     {"Protocol 2 (Protocol.2)", "Default: not set. Now: \"HSLINK -P[PORT]\".",
      "Applies now: \"HSLINK -P[PORT]\" has no [FILE], which the other protocol lines"}},
};

TEST_F(Explain, ANameGivesItsHelpWithTheValueNowAndTheWarningsThatApply)
{
    for (const namecase_t &c : namecases) {
        SCOPED_TRACE(c.name);
        ran_t r = run({"--explain", c.name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The text wraps where it will: what it says, across line ends.
        std::string flat = " " + r.out;
        // One newline becomes one space, so a piece that was wrapped still matches. The space put
        // before the output lets the heading on its first line match " " + said + " ", and the
        // final newline does the same for the last words.
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        for (const std::string &said : c.says)
            EXPECT_NE(flat.find(" " + said + " "), std::string::npos) << said << " in\n" << r.out;
    }
}

TEST_F(Explain, ThePlaceAfterTheNameIsTheFileRead)
{
    fs::create_directory(dir / "other");
    // The value differs from the fixture's "The Board", so the help itself tells which of the two
    // files was read.
    spit(dir / "other" / "KOLP.CFG", "BBS = Elsewhere\r\n");
    ran_t r = run({"--explain", "Bbs", (dir / "other").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Now: \"Elsewhere\"."), std::string::npos) << r.out;
    // Alone, an argument with a "/" is the PLACE: every setting, as it holds them.
    r = run({"--explain", "./other"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The same number of headings as there are settings means the argument was not taken for a
    // name, which would give one block.
    EXPECT_EQ(headings(r.out).size(), screensorder().size());
    EXPECT_NE(r.out.find("Now: \"Elsewhere\"."), std::string::npos) << r.out;
    // Without a "/" the word is a setting's name even though a directory is called that. The usage
    // error offers the spelling that would work.
    r = run({"--explain", "other"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("zavuzed --explain ./other"), std::string::npos) << r.err;
}

// What --check finds in the file's lines and on a drive given applies now too.
TEST_F(Explain, TheWarningsNowAreThoseOfCheckForTheFileAndTheDrives)
{
    spit(dir / "KOLP.CFG", "BBS = Joe;s BBS\r\nTempPath = E:\\NOPE\r\n");
    // Only "e" is made, not "e/NOPE", so drive E: has a place to look in while the directory
    // TempPath names is absent.
    fs::create_directory(dir / "e");
    struct drivecase_t {
        // A std::string, not a const char pointer, because the second text holds the scratch
        // directory's path, known only at run time.
        const char *name;
        std::string says;
    } cases[] = {
        {"Bbs", "Applies now: a \";\" stands right after its value, so the rest of the line, \"s BBS\", is read"},
        {"Temppath", "Applies now: \"E:\\NOPE\": no such directory (looked at " + (dir / "e" / "NOPE").string() + ")."},
    };
    for (const drivecase_t &c : cases) {
        SCOPED_TRACE(c.name);
        // With E= given as dir/e, E:\NOPE becomes dir/e/NOPE, the path the warning has to quote.
        ran_t r = run({"--drive", "E=" + (dir / "e").string(), "--explain", c.name});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string flat = r.out;
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        EXPECT_NE(flat.find(c.says), std::string::npos) << c.says << " in\n" << r.out;
    }
}

TEST_F(Explain, ANameNoSettingHasIsAUsageErrorNamingTheNearOnes)
{
    // "Bsb" is Bbs with two letters swapped, near enough for the error to suggest it.
    ran_t r = run({"--explain", "Bsb"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no setting is named 'Bsb'; did you mean Bbs"), std::string::npos) << r.err;
    // Names just outside the ranges: archivers go to 15, ignore slots to 8, protocols count from
    // 1, a command has four lines, and Creates is a single value that takes no line number.
    for (const char *name : {"Arc.16", "Ignore.9", "Protocol.0", "Arc.Zip.Add.5", "Arc.Zip.Creates.1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run({"--explain", name}).status, 2);
    }
}

// The program prints what the window shows: the same paragraphs.
TEST_F(Explain, TheTextIsTheWindowsText)
{
    ran_t r = run({"--explain", "Protocol.2"});
    // The program ran as a process of its own, so this process's data is still to be filled. It is
    // cleared first so that nothing from an earlier test gets into the text.
    cleardata();
    // Names count from 1 and the array from 0, so Protocol.2 is protocol[1]. The first line is
    // needed as well, because the warning compares the second with the other protocol lines.
    data.protocol[0].protocol = "DSZ port [PORT] sz [FILE]";
    data.protocol[1].protocol = "HSLINK -P[PORT]";
    data.protocols = 2;
    std::string joined;
    // Newlines become spaces on both sides, so only the place where a line wraps may differ, not
    // the words.
    for (char c : r.out)
        joined += c == '\n' ? ' ' : c;
    std::string want;
    for (char c : explaintext(KW_DEFINEPROTOCOL, 1))
        want += c == '\n' ? ' ' : c;
    EXPECT_EQ(joined, want);
}

// The lines of `text`.
std::vector<std::string> linesof(const std::string &text)
{
    // The views from splitlines are copied into strings, so the result stays valid after text is
    // gone.
    std::vector<std::string> out;
    for (std::string_view l : splitlines(text))
        out.emplace_back(l);
    return out;
}

// "Label (Name)" of each block of --explain alone, in order, as (name, label).
std::vector<std::pair<std::string, std::string>> headings(const std::string &out)
{
    std::vector<std::pair<std::string, std::string>> got;
    const std::vector<std::string> lines = linesof(out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        // The last " (" is taken, so a label may hold parentheses itself. In "BBS Name (Bbs)", 14
        // characters, open is 8: the name is the 3 characters from 10, "Bbs", and the label the
        // first 8. A heading must also open the output or follow an empty line, which rules out
        // body lines that end in ")".
        const std::size_t open = l.rfind(" (");
        if ((i == 0 || lines[i - 1].empty()) && open != std::string::npos && l.ends_with(")"))
            got.emplace_back(l.substr(open + 2, l.size() - open - 3), l.substr(0, open));
    }
    return got;
}

// Every setting once, in the order of the screens that show them.
std::vector<std::pair<std::string, std::string>> screensorder()
{
    std::vector<std::pair<std::string, std::string>> want;
    for (keyid_t k : MAINVIEW)
        want.emplace_back(settingof(k).name, settingof(k).label);
    for (keyid_t k : COLORVIEW)
        want.emplace_back(settingof(k).name, settingof(k).label);
    // Entries of a list are described once, under a placeholder: N for a number, T for an
    // archiver's tag. The tag itself is Arc.N, and the archiver's other fields follow it as Arc.T.
    want.emplace_back("Arc.N", settingof(KW_DEFINEARC).label);
    for (keyid_t k : PANELVIEW)
        want.emplace_back("Arc.T." + std::string(settingof(k).name), settingof(k).label);
    want.emplace_back("Ignore.N", settingof(KW_IGNOREFILE).label);
    want.emplace_back("Protocol.N", settingof(KW_DEFINEPROTOCOL).label);
    return want;
}

TEST_F(Explain, WithoutANameEverySettingInTheScreensOrder)
{
    ran_t r = run({"--explain"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(headings(r.out), screensorder());
    // headings() passes over the doors' labels, as they carry no name in parentheses, so they are
    // looked for here, each alone on a line after an empty one.
    for (const door_t &d : DOORS)
        EXPECT_NE(r.out.find("\n\n" + std::string(d.label) + "\n"), std::string::npos) << d.label;
}

// The man page's table of names: NAME@T{ then its label (to a ":"), a row
// a setting, in the order --explain gives them.
TEST(ManPage, TheTableOfNamesIsTheSettingsExplainGives)
{
    const std::string man = readfile(fs::path(ZAVUZED_SOURCE_DIR) / "docs" / "zavuzed.1").value_or("");
    // The search for the table starts at this phrase, so tables earlier in the page are not taken
    // for it. An unreadable page is an empty string and fails at the next check.
    const std::size_t from = man.find("The names, matched");
    ASSERT_NE(from, std::string::npos);
    const std::size_t ts = man.find(".TS\n", from), te = man.find(".TE\n", from);
    ASSERT_LT(ts, te);
    const std::string table = man.substr(ts, te - ts);
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<std::string> lines = linesof(table);
    // The label stands on the line after the name, so the last line cannot begin a row.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::size_t at = lines[i].find("@T{");
        if (at == std::string::npos)
            continue;
        std::string name = lines[i].substr(0, at);
        // Each font escape is three characters, a backslash, "f" and a letter, hence the erase of
        // 3. It repeats until none is left, since a name may switch fonts several times.
        for (const char *font : {"\\fI", "\\fP", "\\fB", "\\fR"})
            for (std::size_t f; (f = name.find(font)) != std::string::npos;)
                name.erase(f, 3);
        rows.emplace_back(name, lines[i + 1].substr(0, lines[i + 1].find(':')));
    }
    // Only names and labels are compared, not values, so no settings file is written for this run.
    ran_t r = runzavuzed({"--explain"}, fs::temp_directory_path());
    EXPECT_EQ(rows, headings(r.out));
}

// Each example is a value its field takes as it stands.
TEST(Examples, EveryExampleIsTakenByItsField)
{
    for (const setting_t &st : SETTINGS) {
        SCOPED_TRACE(st.keyword);
        cleardata();
        // The form follows the scope. A tag is "Arc.1", another archiver field "Arc.Zip." and its
        // name, a setting of the whole file just its name, and a list entry its name with ".1".
        std::string name = st.scope == SC_ARC ? (st.kind == VK_TAG ? "Arc.1" : "Arc.Zip." + std::string(st.name))
                           : st.scope == SC_FILE ? std::string(st.name)
                                                 : std::string(st.name) + ".1";
        std::string why;
        // After cleardata there is no archiver, so one tagged Zip must exist before a field of
        // "Arc.Zip" can be set. The tag's own example needs none, as it defines Arc.1 itself.
        if (st.scope == SC_ARC && st.kind != VK_TAG) {
            ASSERT_EQ(applysetting("Arc.Zip", "Zip", why), SET_OK);
        }
        EXPECT_EQ(applysetting(name, std::string(st.example), why), SET_OK) << why;
        setvalue_t now;
        ASSERT_EQ(getsetting(name, now), SET_OK);
        EXPECT_TRUE(sameword(now.value_or(""), st.example)) << now.value_or("");
    }
}

} // namespace
