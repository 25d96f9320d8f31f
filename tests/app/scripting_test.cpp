// The runs for scripts, in the real program without a terminal: --list,
// --get, --set and --unset under the field rules, --dry-run and --force.
#include "app/cfgtexts.h"
#include "app/runprog.h"
#include "app/sampledir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using testcommon::spit;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::readfile;

namespace {


// Runs the real program as a script would and compares exit status, stdout, stderr and the files
// left behind. Each test starts from a fresh copy of the sample in its own scratch directory, and
// between the runs of one test only the files there carry state, so the order of runs matters. In
// these tests status 0 is success, 1 a refusal or an absent value, 2 an unknown name or wrong
// usage, and 3 a setting that reading never reached.
std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final newline adds no empty element, so back() on the result is the last real line. Empty
    // text gives an empty vector, on which [0] and back() are not allowed.
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The sample in a scratch directory, the program's working directory.
class Scripting : public SampleDir {
protected:
    ran_t run(std::vector<std::string> args) { return testcommon::runzavuzed(std::move(args), dir); }
    std::set<std::string> files() const
    {
        // Directory iteration has no fixed order. The set sorts the names, so they compare equal
        // to a literal set however the system lists them.
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }
    // Nothing written: the file as it was, and nothing beside it.
    void untouched(const std::string &was)
    {
        EXPECT_EQ(readfile(cfg()), was);
        // Comparing the whole set of names also catches a backup or a temporary file left behind,
        // which a look at KOLP.CFG alone would miss.
        EXPECT_EQ(files(), std::set<std::string>{"KOLP.CFG"});
    }
};

TEST_F(Scripting, ListNamesEverySettingInTheScreensOrder)
{
    ran_t r = run({"--list"});
    ASSERT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> l = split(r.out);
    const std::vector<std::string> head = {
        "Bbs=The Dusty Modem BBS", "Sysop=Dave Kowalczyk", "Temppath=E:\\DSZTEMP", "Workpath=E:\\KOLPWORK",
        "Useansi=yes", "Ansimenu=D:\\Bbs\\Kolp\\Kolp.Ans", "Txtmenu=D:\\Bbs\\Kolp\\Kolp.Txt", "ClearScreen=yes",
        "Detectwait=30", "Recurse=no", "BannerColor=LtBlue",
    };
    // The range built in the next check would run past the end of a shorter list, so a short list
    // has to stop the test here.
    ASSERT_GE(l.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<long>(head.size())), head);
    // A few lines from the rest of the list: a command of several lines is joined with " | ", and
    // an empty slot still gets its line, with nothing after the equals sign.
    for (const std::string want : {
             "Arc.1=Zip",
             "Arc.Zip.Ident=PK",
             "Arc.Zip.Arccmd=PKZIP -ex [FILE].[EXT] | PKZIP -z [FILE].[EXT] < D:\\BBS\\KOLP\\BANNER.TXT",
             "Arc.Arj.Ident=",
             "Arc.3=Lzh",
             "Ignore.4=Exe",
             "Ignore.8=",
             "Protocol.1=DSZ port [PORT] ha slow sz -m [FILE]",
             "Protocol.36=",
         })
        EXPECT_NE(std::find(l.begin(), l.end(), want), l.end()) << want;
    EXPECT_EQ(l.back(), "Protocol.36=");
    // Ten settings up to Recurse, ten more from BannerColor on, 8 lines for each of the 3
    // archivers, 8 ignore slots and 36 protocol slots make 88. A setting added to the list, or an
    // archiver added to the sample, changes this sum.
    EXPECT_EQ(l.size(), 10u + 10u + 3u * 8u + 8u + 36u);
}

TEST_F(Scripting, GetTellsAValueFromAnAbsentOneAndAnUnknownName)
{
    struct getcase_t {
        const char *name;
        int status;
        std::string out, err;
    };
    // Pairs on both sides of a limit tell status 1 from 2: Protocol.36 is an empty slot and gives
    // 1, Protocol.37 does not exist and gives 2. Likewise Arccmd.3 is an unused line, while
    // Arccmd.5 is beyond the four a command can have. The last row shows that an escape character
    // in a name comes back as "?", so the message sends no control sequence to a terminal.
    const getcase_t cases[] = {
        {"Bbs", 0, "The Dusty Modem BBS\n", ""},
        {"bBS", 0, "The Dusty Modem BBS\n", ""},
        {"Arc.2", 0, "Arj\n", ""},
        {"Arc.zip.arccmd.2", 0, "PKZIP -z [FILE].[EXT] < D:\\BBS\\KOLP\\BANNER.TXT\n", ""},
        {"Arc.1.Ident", 0, "PK\n", ""},
        {"Arc.Arj.Ident", 1, "", ""},
        {"Arc.Zip.Arccmd.3", 1, "", ""},
        {"Ignore.5", 1, "", ""},
        {"Protocol.36", 1, "", ""},
        {"Bsb", 2, "", "zavuzed: no setting is named 'Bsb'; did you mean Bbs?\n"},
        {"Protocol.37", 2, "", "no setting is named 'Protocol.37'"},
        {"Arc.Rar", 2, "", "no setting is named 'Arc.Rar'"},
        {"Arc.Zip.Arccmd.5", 2, "", "no setting is named"},
        {"Arc.Zip.Creates.1", 2, "", "no setting is named"},
        {"Bbs\x1b[2J", 2, "", "no setting is named 'Bbs?[2J'"},
    };
    for (const getcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        ran_t r = run({"--get", c.name});
        EXPECT_EQ(r.status, c.status) << lines(r);
        EXPECT_EQ(r.out, c.out);
        // Searching for an empty string succeeds in any text, so the rows that expect silence need
        // an exact comparison. The others give only the part of the message that matters.
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    untouched(sample);
}

// Every value --list shows, set as --get gives it, is no change at all.
TEST_F(Scripting, EverySettingSetToItsOwnValueWritesNothing)
{
    ran_t all = run({"--list"});
    ASSERT_EQ(all.status, 0) << lines(all);
    for (const std::string &line : split(all.out)) {
        // The cut is at the first equals sign, so a value may hold one itself.
        const std::string name = line.substr(0, line.find('='));
        SCOPED_TRACE(name);
        ran_t got = run({"--get", name});
        // Status 1 is right for the empty slots, which --list shows as a name with nothing after
        // the equals sign. They take part too, set to an empty value below.
        ASSERT_TRUE(got.status == 0 || got.status == 1) << lines(got);
        // Drops the newline that --get puts after a value. An absent value prints nothing at all,
        // and there size() - 1 would wrap around, hence the test for empty.
        const std::string value = got.out.empty() ? "" : got.out.substr(0, got.out.size() - 1);
        EXPECT_EQ(name + "=" + value, line);
        ran_t set = run({"--set", name + "=" + value});
        EXPECT_EQ(set.status, 0) << lines(set);
        // Silence means that no save took place, since a save reports "Saved" on stderr.
        EXPECT_EQ(set.out + set.err, "");
    }
    untouched(sample);
}

// One case per field rule: the value is refused, the reason on stderr,
// and nothing is written, also of a good change given before it.
TEST_F(Scripting, ARefusedValueChangesNothingAtAll)
{
    struct refused_t {
        std::vector<std::string> args;
        std::string why;
    };
    // Each string is one character over a field's limit: 32 for the board name, 60 for comments
    // and command lines, 76 for protocols. If a limit changes, the matching string and the number
    // in the message have to change with it.
    const std::string w33(33, 'W'), w61(61, 'W'), w77(77, 'W');
    const refused_t cases[] = {
        {{"--set", "Bbs=" + w33}, "--set Bbs: the value is longer than the field's 32 characters"},
        {{"--set", "Temppath=C:\\" + w33}, "longer than the field's 32 characters"},
        {{"--set", "Detectwait=3x"}, "--set Detectwait: the value has a character other than a digit"},
        {{"--set", "Detectwait=1000"}, "longer than the field's 3 characters"},
        {{"--set", "Useansi=maybe"}, "the value is neither yes nor no"},
        {{"--set", "BannerColor=Pink"}, "the value is no colour; the colours are Red, Green"},
        {{"--set", "Ignore.1=Jpeg"}, "--set Ignore.1: the value is longer than the field's 3 characters"},
        {{"--set", "Arc.Zip.Creates=Zipx"}, "longer than the field's 3 characters"},
        {{"--set", "Arc.Zip=Zipx"}, "longer than the field's 3 characters"},
        {{"--set", "Arc.Zip.Arccomment=" + w61}, "longer than the field's 60 characters"},
        {{"--set", "Arc.Zip.Arccmd.1=" + w61}, "longer than the field's 60 characters"},
        {{"--set", "Arc.Zip.Arccmd=a | " + w61}, "line 2 of the value is longer than the field's 60 characters"},
        {{"--set", "Arc.Zip.Arccmd=a | b | c | d | e"}, "the value has more than 4 lines"},
        {{"--set", "Protocol.1=" + w77}, "longer than the field's 76 characters"},
        {{"--set", "Bbs=tab\there"}, "the value holds a control character"},
        {{"--set", "Bbs=Caf\u20ac"}, "CP437, has no byte for"},
        {{"--set", "Bbs=Caf\xff"}, "--set Bbs: the value is not valid UTF-8"},
        {{"--set", "Bbs=Joe;s BBS"}, "--set Bbs: the value has a \";\", which starts a comment in KOLP.CFG"},
        {{"--set", "Arc.Zip.Unarccmd.1=a;b"}, "the value has a \";\""},
        {{"--set", "Arc.Zip.Arccmd=a | b;c"}, "line 2 of the value has a \";\""},
        {{"--set", "Protocol.1=DSZ;port"}, "the value has a \";\""},
        {{"--set", "Arc.Rarx.Arccmd=RAR a"}, "--set Arc.Rarx.Arccmd: the new archiver's tag is longer"},
        {{"--set", "Arc.9.Arccmd=RAR a"}, "there are 3 archivers; a new one is number 4"},
        {{"--unset", "Arc.Rar"}, "--unset Arc.Rar: no archiver has that tag or number"},
        {{"--set", "Bbs=Fine", "--set", "Detectwait=x"}, "--set Detectwait: the value has a character"},
    };
    for (const refused_t &c : cases) {
        SCOPED_TRACE(c.why);
        ran_t r = run(c.args);
        EXPECT_EQ(r.status, 1) << lines(r);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; nothing is saved\n"), std::string::npos) << r.err;
        // Checked after each row, because the next one relies on the sample still being in place,
        // and so that a stray write is reported under the row that caused it.
        untouched(sample);
    }
}

TEST_F(Scripting, TheSixteenthArchiverIsRefused)
{
    std::vector<std::string> args;
    // The sample has 3 archivers and these 12 fill the table to 15. The tags run from A10 to A21,
    // so each keeps within the 3 characters a tag may have.
    for (int i = 0; i < 12; ++i)
        args.insert(args.end(), {"--set", "Arc.A" + std::to_string(10 + i) + ".Arccmd=X"});
    ran_t r = run(args);
    ASSERT_EQ(r.status, 0) << lines(r);
    // The first run has saved, so the sample is no longer what to compare with. The refused run
    // has to leave this text as it is.
    const std::string full = *readfile(cfg());
    r = run({"--set", "Arc.Zoo.Arccmd=ZOO a"});
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.err.find("15 archivers are defined already"), std::string::npos) << r.err;
    EXPECT_EQ(readfile(cfg()), full);
}

TEST_F(Scripting, AnUnknownNameChangesNothingAndNamesTheNearOnes)
{
    // The good change comes first, so this also shows that it is not saved on its own when a later
    // name is wrong. The status is 2, for a name that does not exist, where a refused value gives
    // 1.
    ran_t r = run({"--set", "Bbs=Fine", "--set", "Sysopp=Me"});
    EXPECT_EQ(r.status, 2) << lines(r);
    EXPECT_EQ(r.err, "zavuzed: no setting is named 'Sysopp'; did you mean Sysop?\n");
    untouched(sample);
}

// The value is typed into the field, letter case and all; the stored
// text is what the screens would show.
TEST_F(Scripting, ValuesTakeTheLetterCaseOfTheirField)
{
    // Arc.rar is not in the sample, so the first change to it defines archiver number 4. The later
    // Arc.Rar.Arccmd has to find that same archiver although its tag is typed in another letter
    // case. Commands keep the case they are typed in, while paths, tags and extensions do not.
    ran_t r = run({"--set", "Temppath=c:\\temp", "--set", "Arc.rar.Creates=RAR", "--set", "Ignore.5=mp3",
                   "--set", "Useansi=NO", "--set", "BannerColor=ltred", "--set", "Bbs=Caf\u00e9", "--set",
                   "Arc.Rar.Arccmd=rar a [FILE] | rar c [FILE]", "--set", "Detectwait="});
    ASSERT_EQ(r.status, 0) << lines(r);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Temppath", "C:\\TEMP\n"}, {"Arc.4", "Rar\n"}, {"Arc.Rar.Creates", "Rar\n"}, {"Ignore.5", "Mp3\n"},
        {"Useansi", "no\n"}, {"BannerColor", "LtRed\n"}, {"Bbs", "Caf\u00e9\n"},
        {"Arc.Rar.Arccmd", "rar a [FILE] | rar c [FILE]\n"}, {"Arc.Rar.Arccmd.2", "rar c [FILE]\n"},
        {"Detectwait", "0\n"},
    };
    for (const auto &[name, value] : want)
        EXPECT_EQ(run({"--get", name}).out, value) << name;
    // The argument and the output of --get are UTF-8, but the file holds the single CP437 byte 82
    // hex for the accented letter. A look at --get alone could not show that the conversion took
    // place.
    EXPECT_NE(readfile(cfg())->find("BBS = Caf\x82\r\n"), std::string::npos) << "the file holds CP437";
}

// All the changes land in one save, through the editor's: the sample's
// own layout is kept beside it, and the text is the one --print gives.
TEST_F(Scripting, ChangesLandInOneSaveThatKeepsTheFileAsItWas)
{
    ran_t r = run({"--set", "Bbs=New Board", "--set", "Arc.Lzh.Testcmd=", "--unset", "Protocol.2"});
    ASSERT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.out, "");
    // The order on stderr is fixed: first what the changes did to other settings, then the path
    // saved, and last the copy that was kept.
    EXPECT_EQ(split(r.err)[0], "zavuzed: Protocol.3 moves up to Protocol.2, as the protocol lines close up when saved");
    EXPECT_EQ(split(r.err)[1], "Saved " + cfg().string());
    EXPECT_EQ(split(r.err).back(), (dir / "KOLP.BAK").string() + " kept (the file as it was, with its comments and layout)");
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), sample);
    EXPECT_EQ(files(), (std::set<std::string>{"KOLP.BAK", "KOLP.CFG"}));
    // --print reads the new file and writes its text again, so equality shows that the saved file
    // reads back without loss.
    EXPECT_EQ(run({"--print"}).out, *readfile(cfg()));
    EXPECT_EQ(run({"--get", "Bbs"}).out, "New Board\n");
    EXPECT_EQ(run({"--get", "Arc.Lzh.Testcmd"}).status, 1);
    EXPECT_EQ(run({"--get", "Protocol.2"}).out, "CLINK /p[PORT] /s [FILE]\n") << "the protocols close up";

    // The saved file is the writer's own: the next save keeps nothing more.
    r = run({"--set", "Sysop=Someone Else"});
    ASSERT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
    // The backup must still be the sample. Had the second save kept a copy over it, the original
    // would be gone.
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), sample);
}

// On a file as the writer writes it, the dry run is the change alone.
TEST_F(Scripting, DryRunShowsTheChangeAsADiffAndWritesNothing)
{
    // Putting the writer's own text in place first leaves no differences of layout, so the diff
    // below holds the two changes and nothing else.
    const std::string canonical = run({"--print"}).out;
    spit(cfg(), canonical);
    ran_t r = run({"--dry-run", "--set", "Bbs=Caf\u00e9", "--unset", "Arc.Arj"});
    ASSERT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err, "");
    const std::string path = cfg().string();
    // Makes sure the archiver is there to be removed. Without it the check for a removed DefineArc
    // line would fail for a reason that has nothing to do with the diff.
    ASSERT_NE(canonical.find("DefineArc = Arj"), std::string::npos);
    const std::vector<std::string> out = split(r.out);
    ASSERT_GE(out.size(), 9u) << r.out;
    EXPECT_EQ(out[0], "--- " + path);
    EXPECT_EQ(out[1], "+++ " + path + " (after the changes)");
    // The changed line is the first of the file, so the hunk has no context before it and three
    // lines after it: 1 + 3 = 4 on both sides. Entries 3 and 4 are the old and new line, 5 to 7
    // the context, and the next hunk starts at entry 8.
    EXPECT_EQ(out[2], "@@ -1,4 +1,4 @@");
    EXPECT_EQ(out[3], "-BBS = The Dusty Modem BBS");
    EXPECT_EQ(out[4], "+BBS = Caf\x82") << "the file's own CP437, as --print gives it";
    EXPECT_EQ(out[5], " SysOp = Dave Kowalczyk");
    EXPECT_EQ(out[8].substr(0, 4), "@@ -");
    EXPECT_NE(r.out.find("\n-DefineArc = Arj\n"), std::string::npos) << r.out;
    // The block has to vanish. A DefineArc line among the additions would mean that an archiver
    // was moved or written anew.
    EXPECT_EQ(r.out.find("\n+DefineArc"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("kept"), std::string::npos) << "nothing of the sysop's would be lost: " << r.out;
    untouched(canonical);

    r = run({"--dry-run", "--set", "Bbs=The Dusty Modem BBS"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.out + r.err, "") << "no change, no diff";
    untouched(canonical);
}

// The dry run is the save without its last step: the diff runs from the
// file's bytes as they stand, the comment the save drops included, and
// names the copy the save then keeps, under the same name and reason.
TEST_F(Scripting, DryRunShowsWhatTheSaveDropsAndKeeps)
{
    // The text is the writer's own but for the last line, so that comment is the one reason for
    // keeping a copy.
    const std::string edited = run({"--print"}).out + "; hand edit\r\n";
    spit(cfg(), edited);
    ran_t dry = run({"--dry-run", "--set", "Detectwait=25"});
    ASSERT_EQ(dry.status, 0) << lines(dry);
    EXPECT_NE(dry.out.find("\n-; hand edit\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("\n+DetectWait = 25\n"), std::string::npos) << dry.out;
    const std::string keptline = (dir / "KOLP.BAK").string() + " would be kept (the file as it was, with its comments "
                                                               "and layout)";
    // The dry run names the copy on stdout after the diff, where the real save names it as the
    // last line on stderr.
    EXPECT_EQ(split(dry.out).back(), keptline) << dry.out;
    untouched(edited);

    ran_t real = run({"--set", "Detectwait=25"});
    ASSERT_EQ(real.status, 0) << lines(real);
    EXPECT_EQ(split(real.err).back(), (dir / "KOLP.BAK").string() + " kept (the file as it was, with its comments "
                                                                     "and layout)");
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), edited);
    EXPECT_EQ(readfile(cfg())->find("; hand edit"), std::string::npos);

    // A full series: the dry run gives the refusal the save gives.
    for (int n = 1; n < 100; ++n) {
        // "KOLP.B01" to "KOLP.B99" take 8 characters and the closing null, well within the 16.
        char name[16];
        std::snprintf(name, sizeof name, "KOLP.B%02d", n);
        spit(dir / name, "old copy\r\n");
    }
    // With KOLP.BAK from the save above and the 99 copies just made, all 100 names are taken. The
    // file is now the writer's own and needs no copy, yet the save is refused, as it still has to
    // pass through a free name. The value is 26 because 25 is already saved and would be no
    // change.
    dry = run({"--dry-run", "--set", "Detectwait=26"});
    real = run({"--set", "Detectwait=26"});
    EXPECT_EQ(dry.status, 1) << lines(dry);
    EXPECT_EQ(real.status, 1) << lines(real);
    const std::string refusal = "every save passes through one free name of KOLP.BAK and KOLP.B01 to KOLP.B99";
    EXPECT_NE(dry.err.find(refusal), std::string::npos) << dry.err;
    EXPECT_EQ(split(dry.err)[0], split(real.err)[0]);
}

// A set writes the whole file from what was read: where reading stopped,
// the rest would be lost, so only --force saves, and keeps the file.
TEST_F(Scripting, ABadLineRefusesASetUnlessForced)
{
    spit(cfg(), BADFIFTH);
    const std::string where = "zavuzed: " + cfg().string() + ":5: ";
    ran_t r = run({"--set", "Bbs=Board Two"});
    EXPECT_EQ(r.status, 1) << lines(r);
    // Only the start is compared: path and line number in the form compilers use, which editors
    // and scripts can follow. The wording after it is left open.
    EXPECT_EQ(r.err.substr(0, where.size()), where) << r.err;
    EXPECT_NE(r.err.find("reading stopped at that line, so the settings after it would be lost; nothing is saved "
                         "(--force saves anyway, keeping the file as it was beside it)"),
              std::string::npos)
        << r.err;
    untouched(BADFIFTH);

    // Reading still works, and says it stopped.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--get", "Sysop"}, {"--list"}}) {
        // Unlike a set, a read loses nothing, so it succeeds with status 0 and gives the warning
        // on stderr, apart from the values on stdout.
        r = run(args);
        EXPECT_EQ(r.status, 0) << lines(r);
        EXPECT_EQ(r.err.substr(0, where.size()), where) << r.err;
        EXPECT_NE(r.err.find("reading stopped at that line: the settings after it are the defaults"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(run({"--get", "Sysop"}).out, "Me\n");

    r = run({"--force", "--set", "Bbs=Board Two"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.err.find("saving anyway (--force)\nSaved " + cfg().string() + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("KOLP.BAK kept (the file as it was, with the lines that were not read)"), std::string::npos)
        << r.err;
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), BADFIFTH);
    std::string want = badfifthsaved();
    // "BBS = Board" is 11 characters long, and just these are replaced. The rest of the expected
    // text is what the writer makes of the settings before the bad line.
    want.replace(want.find("BBS = Board"), 11, "BBS = Board Two");
    EXPECT_EQ(readfile(cfg()), want);
}

// Where reading stopped, a setting no line before the stop set holds
// only its default, which --get and --list never pass off as the file's.
TEST_F(Scripting, GetAndListNeverPassADefaultOffAsTheFilesValue)
{
    spit(cfg(), "BBS = Board\r\nDefineArc = Zip\r\n  ArcCmd = PKZIP [FILE]\r\nDefineArc = Arj\r\n"
                "Bogus = 1\r\nRecurse\r\n");
    const std::string notread = ": not read: reading stopped at line 5, before this setting\n";
    struct {
        const char *name;
        int status;
        std::string out;
    } cases[] = {
        {"Bbs", 0, "Board\n"},
        {"Arc.Zip.Arccmd", 0, "PKZIP [FILE]\n"},
        {"Arc.Zip.Creates", 1, ""}, // the next definition began before the stop: the block was whole
        {"Arc.Arj", 0, "Arj\n"},
        {"Recurse", 3, ""},
        {"ArrowColor", 3, ""},
        {"Arc.Arj.Arccmd", 3, ""},
        {"Ignore.1", 3, ""},
        {"Protocol.1", 3, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ran_t r = run({"--get", c.name});
        EXPECT_EQ(r.status, c.status) << lines(r);
        EXPECT_EQ(r.out, c.out);
        // Status 3 keeps "not known" apart from status 1, "known to be absent". A script that took
        // the two for the same would act on a default as if the file said so.
        if (c.status == 3) {
            EXPECT_NE(r.err.find(std::string("zavuzed: ") + c.name + notread), std::string::npos) << r.err;
        }
    }
    ran_t r = run({"--list"});
    EXPECT_EQ(r.status, 0) << lines(r);
    // The newline is cut off because the loop below puts one on each side of the wanted text, so
    // that it matches whole lines only. The leading "#" sets a setting that was not read apart
    // from one with an empty value.
    const std::string marked = notread.substr(0, notread.size() - 1);
    for (const std::string &line : std::vector<std::string>{"Bbs=Board", "#Recurse" + marked, "#Protocol.36" + marked,
                                                            "Arc.Zip.Arccmd=PKZIP [FILE]"})
        EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line << " in\n" << r.out;
    EXPECT_EQ(r.out.find("Recurse=no"), std::string::npos) << r.out;

    spit(cfg(), sample);
    EXPECT_EQ(run({"--get", "Recurse"}).status, 0) << "a file read whole has every value, set or not";
}

// --skip-bad-lines drops the bad lines alone: what follows them is kept,
// unlike --force, which saves only what was read before the first.
TEST_F(Scripting, SkippingBadLinesKeepsEverySettingAfterThem)
{
    const std::string bad = "BBS = Board\r\nBogus = 1\r\nDetectWait = 30\r\nArrowColor = Light Blue\r\n"
                            "Recurse\r\nDefineProtocol = DSZ port [PORT] sz [FILE]\r\n";
    spit(cfg(), bad);
    const std::string path = cfg().string();

    ran_t r = run({"--skip-bad-lines", "--dry-run", "--set", "Sysop=Me"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.out.find("\n+DetectWait = 30"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n-Bogus = 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find((dir / "KOLP.BAK").string() +
                         " would be kept (the file as it was, with the bad lines 2 and 4 that the save dropped)"),
              std::string::npos)
        << r.out;
    untouched(bad);

    r = run({"--skip-bad-lines", "--set", "Sysop=Me"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_NE(r.err.find("zavuzed: " + path + ":2: dropped: unknown keyword \"Bogus\"\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zavuzed: " + path + ":4: dropped: unknown colour name \"Light Blue\"\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(readfile(dir / "KOLP.BAK"), bad);
    EXPECT_EQ(readfile(cfg()), defaultswith({{1, "BBS = Board"}, {2, "SysOp = Me"}, {4, "Recurse"}, {5, "DetectWait = 30"}}) +
                                   "DefineProtocol = DSZ port [PORT] sz [FILE]\r\n");

    // The bad file goes back in place and the copy goes away, so the next run meets the same start
    // as the first save did.
    spit(cfg(), bad);
    fs::remove(dir / "KOLP.BAK");
    r = run({"--skip-bad-lines"});
    EXPECT_EQ(r.status, 0) << lines(r) << "alone, it saves what the bad lines leave";
    EXPECT_EQ(run({"--get", "Recurse"}).out, "yes\n");
    // The run before wrote a file with no bad lines, so this one has nothing to report and does
    // not save again.
    r = run({"--skip-bad-lines"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.err, "") << "a file without bad lines has nothing to drop";
}

TEST_F(Scripting, NoFileIsWrittenAnewOnlyWithForce)
{
    fs::remove(cfg());
    ran_t r = run({"--set", "Bbs=Board"});
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_NE(r.err.find("no file was found, so a new one would be written; nothing is saved (--force saves anyway)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(files().empty());
    // Here --force follows the change, where other tests put it first: its place among the
    // arguments does not matter.
    r = run({"--set", "Bbs=Board", "--force"});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(readfile(cfg()), defaultswith({{1, "BBS = Board"}}));
}

TEST_F(Scripting, OptionsThatDoNotGoTogetherAreUsageErrors)
{
    // The rows are options with nothing to work on, a change without an equals sign or without a
    // name, and two requests in one run that exclude each other.
    const std::vector<std::vector<std::string>> cases = {
        {"--dry-run"},
        {"--force", "--list"},
        {"--set", "Bbs"},
        {"--set", "=x"},
        {"--get", "Bbs", "--get", "Sysop"},
        {"--get", "Bbs", "--set", "Bbs=x"},
        {"--list", "--check"},
        {"--print", "--unset", "Bbs"},
    };
    for (const auto &args : cases) {
        ran_t r = run(args);
        EXPECT_EQ(r.status, 2) << args[0] << "\n" << lines(r);
        // An unknown setting gives status 2 as well, but without this line, so the pointer to
        // --help shows that the command line itself was refused.
        EXPECT_NE(r.err.find("Try 'zavuzed --help'"), std::string::npos) << r.err;
    }
    untouched(sample);
}

} // namespace
