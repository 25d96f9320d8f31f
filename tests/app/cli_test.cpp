// The command line of the real program, run without a terminal: the
// options, PLACE, --check and --print. What needs a terminal (the editor
// at a PLACE, the line after the end) is in tests/e2e/cli_e2e_test.cpp.
#include "app/cfgtexts.h"
#include "app/runprog.h"

#include "config/data.h"
#include "config/readcfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testcommon::spit;
using testcommon::lines;
using testcommon::ran_t;
using testcommon::runzavuzed;

namespace {

// The help text starts with this line and a usage error prints it after its message, so both kinds
// of test look for the same string.
const std::string USAGE = "Usage: zavuzed [OPTION]... [PLACE]...\n";

// A scratch directory as the program's working directory, and another
// beside it for the files a test names as PLACE.
class Cli : public ::testing::Test {
protected:
    // Root of the scratch tree, unique to each test. Both directories below hang from it, so
    // removing it clears up whatever a test made.
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's in place, so the template has to be a
        // writable string. The fixture takes the name into dir only after the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "zavuzed-cli.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directory(cwd());
        fs::create_directory(place());
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failed removal there instead of throwing, so
        // leftovers cannot turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The two directories are siblings: a file put in one is never found by looking in the other,
    // and a test can tell which of them the program read.
    fs::path cwd() const { return dir / "cwd"; }
    fs::path place() const { return dir / "place"; }
    // PATH is an argument because the program also looks for KOLP.CFG there. The default has only
    // system directories, so a test that wants a file found on PATH puts its own directory in
    // front.
    ran_t run(std::vector<std::string> args, const std::string &path = "/usr/bin:/bin")
    {
        return runzavuzed(std::move(args), cwd(), path);
    }
};

// The reason the reader gives for the file, as the message window shows it.
std::string readerreason(const fs::path &p)
{
    // The reader runs here in the test process and fills the global record, so that is cleared
    // first; otherwise settings from an earlier call would still be in it.
    cleardata();
    readinfo_t info;
    // The result is not looked at, since the reason alone is wanted. Taking it from the reader
    // keeps the expected text in step with the reader's wording.
    readconfig(p.c_str(), &info);
    return info.reason;
}

TEST_F(Cli, HelpAndVersionNeedNoTerminal)
{
    for (const char *opt : {"-h", "--help"}) {
        SCOPED_TRACE(opt);
        ran_t r = run({opt});
        EXPECT_EQ(r.status, 0) << lines(r);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the usage line.
        EXPECT_EQ(r.out.rfind(USAGE, 0), 0u) << r.out;
        for (const char *named : {"-c, --check", "-p, --print", "--no-mouse", "-h, --help", "-V, --version", "PLACE"})
            EXPECT_NE(r.out.find(named), std::string::npos) << named << " in\n" << r.out;
        // Goes from the start of one line to the byte after its newline and ends when that is the
        // size of the text, so the help must end in a newline. A line of 79 bytes passes, one of
        // 80 does not.
        for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
            EXPECT_LE(r.out.find('\n', at) - at, 79u) << "a line wider than the terminal: " << r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_EQ(r.err, "");
    }
    for (const char *opt : {"-V", "--version"}) {
        SCOPED_TRACE(opt);
        ran_t r = run({opt});
        EXPECT_EQ(r.status, 0) << lines(r);
        EXPECT_EQ(r.out, "zavuzed 1.01\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(run({"--no-mouse", "--version"}).status, 0) << "the other options may stand before it";
    EXPECT_EQ(run({"--help", (dir / "missing").string()}).status, 0) << "help needs no PLACE";
}

TEST_F(Cli, UsageErrorsPrintTheUsageOnStderrWithStatusTwo)
{
    // In the second and third cases a good option stands before the bad one: the error still wins,
    // so no help or version may be printed before the whole command line has been parsed. In the
    // --restore case the first word after the option is its argument, which leaves two PLACEs, one
    // too many.
    struct {
        std::vector<std::string> args;
        std::string says; // in the first line
    } cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--help", "--bogus"}, "unrecognized option '--bogus'"},
        {{"--version", "-x"}, "invalid option -- 'x'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--help=yes"}, "doesn't allow an argument"},
        {{"-c", "-p"}, "--check and --print do not go together"},
        {{"one", "two"}, "only one PLACE may be given"},
        {{"--print", "one", "two"}, "only one PLACE may be given to --print"},
        {{"--restore", "one/KOLP.BAK", "one", "two"}, "only one PLACE may be given to --restore"},
        {{"--prune", "two"}, "--prune two: give the number of copies to keep, 0 or more"},
        {{"--prune", "-1"}, "--prune -1: give the number of copies to keep, 0 or more"},
        {{"--copies", "--list"}, "--copies and --list do not go together"},
        {{"--dry-run", "--copies"}, "--dry-run goes with --set, --unset, --set-from, --skip-bad-lines or --restore"},
        {{"--set-from", "nowhere.txt"}, "--set-from nowhere.txt: No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        ran_t r = run(c.args);
        EXPECT_EQ(r.status, 2) << lines(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("zavuzed: ", 0), 0u) << r.err;
        // Only the first line is searched. The usage text that follows names options too, and a
        // match there would prove nothing about the message.
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(USAGE), std::string::npos) << r.err;
    }
}

TEST_F(Cli, DrivesAreParsedStrictlyAndNamedWhenRefused)
{
    // A letter may be given once in each source. The fourth case gives E: in the variable and
    // again as an option and is accepted, while twice within the variable, or twice as an option,
    // is refused. Case and the colon after the letter make no difference: "e:=/b" repeats "E=/a".
    struct {
        std::vector<std::string> args;
        std::string env;  // ZAVUZED_DRIVES, or ""
        std::string says; // the first line of stderr, or "" for a clean check
    } cases[] = {
        {{"--check", "--drive", "E=/srv/dos/e"}, "", ""},
        {{"--check", "--drive", "E:=/srv/dos/e"}, "", ""},
        {{"--check"}, "E:=/srv/dos/e:D=/srv/dos/d", ""},
        {{"--check", "--drive", "E=/srv/dos/e"}, "E=/elsewhere", ""},
        {{"--check"}, "E=/srv/dos/e;D=/srv/dos/d",
         "zavuzed: ZAVUZED_DRIVES: \"E=/srv/dos/e;D=/srv/dos/d\" holds a \";\": the drives are separated by \":\", "
         "such as E=/srv/bbs/e:D=/srv/dos/d"},
        {{"--check"}, "E=/a:C=/c:e=/b", "zavuzed: ZAVUZED_DRIVES: \"e=/b\" gives drive E: a second time"},
        {{"--check", "--drive", "E="}, "", "zavuzed: --drive \"E=\" names no directory"},
        {{"--check", "--drive", "E=/a", "--drive", "e:=/b"}, "", "zavuzed: --drive \"e:=/b\" gives drive E: a second time"},
        {{"--check", "--drive", "EE=/a"}, "",
         "zavuzed: --drive \"EE=/a\" is not a letter, \"=\" and a directory, such as E=/srv/bbs/e or E:=/srv/bbs/e"},
    };
    // The file is good and names no path, so the status depends on the drives alone.
    spit(cwd() / "KOLP.CFG", "BBS = The Board\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.env);
        // Called directly because run() passes no environment. An empty env leaves the variable
        // out altogether instead of setting it to an empty text.
        ran_t r = runzavuzed(c.args, cwd(), "/usr/bin:/bin", c.env.empty() ? std::vector<std::string>{} : std::vector<std::string>{"ZAVUZED_DRIVES=" + c.env});
        EXPECT_EQ(r.status, c.says.empty() ? 0 : 2) << lines(r);
        // When nothing was printed, find gives npos and substr the whole empty string, so the
        // clean cases compare equal to their empty text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.says);
    }
}

TEST_F(Cli, ADriveThatIsNotThereIsNamedOnceWithoutALine)
{
    // Two settings lie on the same drive. The output is compared whole below, so a second warning,
    // or one for either path, would fail the test.
    spit(cwd() / "KOLP.CFG", "Workpath = F:\\WORK\r\nTemppath = F:\\TEMP\r\n");
    ran_t r = run({"--check", "--drive", "F=" + (dir / "nowhere").string()});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.out, (cwd() / "KOLP.CFG").string() + ": warning: drive F: is " + (dir / "nowhere").string() +
                         ", which does not exist\n");
}

TEST_F(Cli, ARelativeDriveIsTakenFromWhereTheCommandWasGiven)
{
    // The drive's directory is beside the program's working directory, not
    // beside the file: PLACE changes directory, the drive must not follow.
    fs::create_directories(cwd() / "dos/e/WORK");
    // WORK exists under the drive and TEMP does not. Were the drive taken from PLACE, both would
    // be missing; taken from the working directory, TEMP alone is reported, with the full path
    // that was tried.
    spit(place() / "KOLP.CFG", "Workpath = E:\\WORK\nTemppath = E:\\TEMP\n");
    ran_t r = run({"--check", "--drive", "E=dos/e", place().string()});
    EXPECT_EQ(r.status, 0) << lines(r);
    EXPECT_EQ(r.out.find("Reachiving Work Directory"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Temporary Holding Directory (Temppath) \"E:\\TEMP\": no such directory (looked at " +
                         (cwd() / "dos/e/TEMP").string() + ")"),
              std::string::npos)
        << r.out;
}

// Directories named in UTF-8: German, Polish, Cyrillic, Japanese (the
// second byte of Ü, ń and р is in 0x80-0x9F, as a C1 control's is). The
// path passes whole, as the locale shows it: --check's PATH:LINE names
// the very file, and a drive's Linux path is never read as CP437.
TEST_F(Cli, CheckShowsAPathInUtf8WholeAndItNamesTheFile)
{
    for (const char *name : {"\u00dcbersicht", "Gda\u0144sk", "\u043f\u0440\u0438\u0432\u0435\u0442", "\u8a2d\u5b9a"}) {
        SCOPED_TRACE(name);
        const fs::path d = place() / name;
        fs::create_directories(d);
        spit(d / "KOLP.CFG", "Temppath = E:\\TEMP\r\nBogus = 1\r\n");
        // The drive is the very directory the file is in, so the same UTF-8 name is passed once
        // inside an option and once as PLACE.
        ran_t r = run({"--check", "--drive", "E=" + d.string(), d.string()});
        const std::string path = (d / "KOLP.CFG").string();
        EXPECT_NE(r.out.find(path + ":2: error: "), std::string::npos) << lines(r);
        EXPECT_NE(r.out.find(path + ":1: warning: Temporary Holding Directory (Temppath) \"E:\\TEMP\": no such "
                                    "directory (looked at " +
                             (d / "TEMP").string() + ")"),
                  std::string::npos)
            << lines(r);
        // Cutting from the start of the output gives the bare path only because the error is
        // printed before the warning, although it belongs to the later line.
        const std::string named = r.out.substr(0, r.out.find(":2: error"));
        EXPECT_TRUE(fs::exists(named)) << named << " names no file";
    }
}

TEST_F(Cli, WithoutOptionsOrWithNoMouseTheEditorAsksForATerminal)
{
    // The first element spells out its type because the type of the list is deduced from it; the
    // bare braces after it could not supply one.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"--no-mouse"}, {"--no-mouse", place()}}) {
        ran_t r = run(args);
        EXPECT_EQ(r.status, 1) << lines(r);
        EXPECT_EQ(r.err, "zavuzed: standard input is not a terminal\n");
        EXPECT_EQ(r.out, "") << "nothing was saved, nor left unsaved: the editor never started";
    }
}

TEST_F(Cli, DoubleDashEndsTheOptions)
{
    // A directory with the name of an option: without the "--" the second "-c" would be read as
    // --check again and the working directory would be checked.
    fs::create_directory(cwd() / "-c");
    spit(cwd() / "-c" / "KOLP.CFG", "Bogus = 1\r\n");
    ran_t r = run({"--check", "--", "-c"});
    EXPECT_EQ(r.status, 1) << lines(r);
    // PLACE was given relative, yet the report names the file by its full path.
    EXPECT_EQ(r.out.rfind((cwd() / "-c" / "KOLP.CFG").string() + ":1: ", 0), 0u) << r.out;
}

TEST_F(Cli, APlaceThatIsMissingOrNoFileIsRefusedBeforeTheTerminal)
{
    ASSERT_EQ(mkfifo((place() / "fifo").c_str(), 0644), 0);
    // The name in small letters makes the KOLP.CFG case below mean something: a search without
    // regard to case would find this file.
    spit(place() / "kolp.cfg", "BBS = Lower\r\n");
    // Binding is enough to make the socket's file; nobody listens or connects.
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::string sockpath = (place() / "sock").string();
    // The path must be shorter than the fixed array, not just fit it, so that at least one of the
    // zeros set above stays behind it as the terminator.
    ASSERT_LT(sockpath.size(), sizeof sa.sun_path);
    std::copy(sockpath.begin(), sockpath.end(), sa.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);

    struct {
        std::string place, says;
    } cases[] = {
        {(dir / "missing").string(), "No such file or directory"},
        {(place() / "missing" / "KOLP.CFG").string(), "No such file or directory"},
        // A path names exactly one file: no search without regard to case.
        {(place() / "KOLP.CFG").string(), "No such file or directory"},
        {(place() / "fifo").string(), "is a FIFO, not a directory or a regular file"},
        {sockpath, "is a socket, not a directory or a regular file"},
        {"/dev/null", "is a device, not a directory or a regular file"},
        {"", "No such file or directory"},
    };
    for (const auto &c : cases)
        for (std::vector<std::string> opts : {std::vector<std::string>{}, {"--check"}, {"--print"}}) {
            SCOPED_TRACE(c.place + (opts.empty() ? "" : " " + opts.front()));
            // PLACE goes after the option, so each case runs three times and must be refused in
            // the same words by the editor, --check and --print.
            opts.push_back(c.place);
            ran_t r = run(opts);
            EXPECT_EQ(r.status, 2) << lines(r);
            // PLACE is shown just as it was given. The empty one therefore gives "zavuzed: : No
            // such file or directory".
            EXPECT_EQ(r.err, "zavuzed: " + c.place + ": " + c.says + "\n");
            EXPECT_EQ(r.out, "");
        }
    close(sock);
    // The working directory is still empty, so no refused run has left a file in it.
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd()), fs::directory_iterator()), 0);
}

TEST_F(Cli, ADirectoryTakesThePlaceOfTheCurrentOne)
{
    fs::path far = dir / "far";
    fs::create_directory(far);
    // A decoy: with a directory as PLACE the current one is not searched, so "Here" must not turn
    // up even when PLACE has no file and PATH is used.
    spit(cwd() / "KOLP.CFG", "BBS = Here\r\n");
    spit(far / "KOLP.CFG", "BBS = On Path\r\n");
    struct {
        const char *what;
        std::string file; // in place(); empty: none
        std::string shows;
    } cases[] = {
        {"its own file", "KOLP.CFG", "BBS = There"},
        {"its file in another letter case", "Kolp.Cfg", "BBS = There"},
        {"none there: PATH", "", "BBS = On Path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each case, or the file of the first would still be found in the second
        // and third.
        for (const auto &e : fs::directory_iterator(place()))
            fs::remove(e.path());
        // The bad second line makes --check name the file it read, in the letter case found on
        // disk. --print still shows the first line, which was read before the stop.
        if (!c.file.empty())
            spit(place() / c.file, "BBS = There\r\nBogus\r\n");
        ran_t r = run({"--print", place().string()}, far.string() + ":/usr/bin:/bin");
        EXPECT_NE(r.out.find(c.shows + "\r\n"), std::string::npos) << lines(r);
        ran_t k = run({"-c", place().string()}, far.string() + ":/usr/bin:/bin");
        if (c.file.empty()) {
            // The file on PATH has no bad line, so finding it there gives a silent check.
            EXPECT_EQ(k.status, 0) << lines(k);
            EXPECT_EQ(k.out, "");
        } else {
            EXPECT_EQ(k.status, 1) << lines(k);
            EXPECT_EQ(k.out.rfind((place() / c.file).string() + ":2: ", 0), 0u) << k.out;
        }
    }
}

TEST_F(Cli, AFileIsReadUnderExactlyItsName)
{
    fs::create_directory(cwd() / "sub");
    spit(cwd() / "my.cfg", "BBS = Bare\r\n");
    spit(cwd() / "sub" / "odd name.cfg", "BBS = Sub\r\n");
    spit(place() / "kolp.cfg", "BBS = Absolute\r\n");
    // Another decoy: a search under the usual name would read this file instead of the one given.
    spit(cwd() / "KOLP.CFG", "BBS = Not this one\r\n");
    struct {
        std::string place, shows;
    } cases[] = {
        {"my.cfg", "BBS = Bare"},
        {"sub/odd name.cfg", "BBS = Sub"},
        {(place() / "kolp.cfg").string(), "BBS = Absolute"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place);
        ran_t r = run({"--print", c.place});
        EXPECT_EQ(r.status, 0) << lines(r);
        EXPECT_EQ(r.out, defaultswith({{1, c.shows}}));
        EXPECT_EQ(r.err, "");
    }
}

// A file that reads whole gives no stop: the sample only the warning that
// its comments are not written, the text a save writes for it nothing.
TEST_F(Cli, CheckSaysNothingWhenTheWholeFileReads)
{
    fs::copy_file(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG", cwd() / "KOLP.CFG");
    ran_t printed = run({"--print"});
    ASSERT_EQ(printed.status, 0) << lines(printed);
    // What --print wrote for the sample is fed back as a file. It has no comments left, so the
    // warning about them must be gone, and with --strict the check must still pass.
    spit(place() / "KOLP.CFG", printed.out);
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--check"}, (cwd() / "KOLP.CFG").string() + ":1: warning: 14 lines have comments, which a save does not write: "
                                                   "it writes its own layout, keeping the file as it was beside it\n"},
        {{"-c", place()}, ""},
        {{"--check", "--strict", place()}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        ran_t r = run(c.args);
        EXPECT_EQ(r.status, 0) << lines(r);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Cli, CheckNamesEachStopAsPathLineReason)
{
    std::string protos, arcs, ignores;
    for (int i = 0; i < 37; ++i)
        protos += "DefineProtocol = p" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 16; ++i)
        arcs += "DefineArc = A" + std::to_string(i) + "\r\n";
    struct {
        const char *what;
        std::string text;
        int line;
    } cases[] = {
        {"unknown keyword", "BBS = Board\r\nSysopp = Me\r\n", 2},
        {"the fifth line of the default file", BADFIFTH, 5},
        {"a keyword joined to its separator", "; c\r\nBBS=My Board\r\n", 2},
        {"long tag", "; c\r\n\r\nDefineArc = Zipx\r\n", 3},
        {"sixteenth archiver", arcs, 16},
        {"fifth command line", "DefineArc = Zip\r\nArcCmd = a |\r\nb |\r\nc |\r\nd |\r\ne\r\n", 6},
        {"long extension", "DefineArc = Zip\r\nCreates = Zipp\r\n", 2},
        {"colour name", "ArrowColor = Light Blue\r\n", 1},
        {"37th protocol", protos, 37},
        {"ninth ignored extension", "IgnoreFile = a b c d e f g h i\r\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spit(cwd() / "KOLP.CFG", c.text);
        std::string reason = readerreason(cwd() / "KOLP.CFG");
        // An empty reason would mean that the reader did not stop, and the comparison below would
        // then be with an error that has no text.
        ASSERT_FALSE(reason.empty());
        ran_t r = run({"--check"});
        EXPECT_EQ(r.status, 1) << lines(r);
        // The stop first; warnings about what was read may follow it.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
                  (cwd() / "KOLP.CFG").string() + ":" + std::to_string(c.line) + ": error: " + reason + "\n");
        // From the second line of the report on, each line must be a warning: one mistake in the
        // file gives one error.
        for (std::size_t at = r.out.find('\n') + 1; at < r.out.size(); at = r.out.find('\n', at) + 1)
            EXPECT_NE(r.out.substr(at, r.out.find('\n', at) - at).find(": warning: "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// The check reads on past a bad line for its report, so three mistakes
// take one run; the editor's own reading still stops at the first.
TEST_F(Cli, CheckReportsEveryBadLine)
{
    spit(cwd() / "KOLP.CFG", "BBS = Board\r\nSysopp = Me\r\nDetectwait = 30\r\nDefineArc = Zipx\r\n"
                             "ArrowColor = Light Blue\r\nTemppath = E:\\TEMP\r\n");
    ran_t r = run({"--check"});
    EXPECT_EQ(r.status, 1) << lines(r);
    const std::string path = (cwd() / "KOLP.CFG").string();
    std::vector<std::string> errors;
    // Gathers the error lines and passes over the rest, so a warning about a directory such as
    // Temppath does not upset the comparison.
    for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
        if (std::string l = r.out.substr(at, r.out.find('\n', at) - at); l.find(": error: ") != std::string::npos)
            errors.push_back(l);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          path + ":2: error: unknown keyword \"Sysopp\"",
                          path + ":4: error: archive tag \"Zipx\" is longer than 3 characters",
                          path + ":5: error: unknown colour name \"Light Blue\"",
                      }))
        << r.out;
    EXPECT_EQ(run({"--get", "Bbs"}).out, "Board\n") << "what was read before the stop is there";
}

// Enabled once the reader names the offending word in its reason.
TEST_F(Cli, CheckNamesTheOffendingWord)
{
    spit(cwd() / "KOLP.CFG", "BBS = Board\r\nSysopp = Me\r\n");
    // The message is written out here instead of being taken from the reader, so a change in its
    // wording fails this test even where the ones that ask the reader still pass.
    EXPECT_EQ(run({"-c"}).out, (cwd() / "KOLP.CFG").string() + ":2: error: unknown keyword \"Sysopp\"\n");
    spit(cwd() / "KOLP.CFG", "DefineArc = Zipx\r\n");
    EXPECT_EQ(run({"-c"}).out,
              (cwd() / "KOLP.CFG").string() + ":1: error: archive tag \"Zipx\" is longer than 3 characters\n");
}

TEST_F(Cli, CheckReportsAFileItCannotReadOrFind)
{
    {
        SCOPED_TRACE("nothing here or on PATH");
        ran_t r = run({"--check"});
        // For --check a missing file is an error, while --print takes the defaults and ends with
        // 0.
        EXPECT_EQ(r.status, 1) << lines(r);
        EXPECT_EQ(r.out, (cwd() / "KOLP.CFG").string() + ": error: not found here or on PATH\n");
    }
    {
        SCOPED_TRACE("a FIFO under the name");
        // Here PLACE is a good directory and the FIFO is the file found in it, so the check
        // reports it on standard output with status 1. A FIFO given as PLACE itself is refused
        // with status 2.
        ASSERT_EQ(mkfifo((place() / "KOLP.CFG").c_str(), 0644), 0);
        readinfo_t info;
        // A plain open of a FIFO for reading waits for a writer, and there is none: a reader that
        // opened it that way would hang the test.
        readconfig((place() / "KOLP.CFG").c_str(), &info);
        ran_t r = run({"--check", place()});
        EXPECT_EQ(r.status, 1) << lines(r);
        EXPECT_EQ(info.notfile, "a FIFO");
        EXPECT_EQ(r.out, (place() / "KOLP.CFG").string() + ": error: is a FIFO, not a regular file\n");
    }
    // Root may read a file whatever its mode, so the program has to run as another user, and only
    // root can switch to one. The trial run of setpriv finds out whether that works here; if not,
    // this part is left out.
    if (geteuid() == 0 && std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null") == 0) {
        SCOPED_TRACE("a file nobody may read");
        // mkdtemp makes a directory that only its owner can enter. The other user must be able to
        // get through both directories, or the refusal would come from them and not from the file.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(cwd(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        spit(cwd() / "KOLP.CFG", "BBS = Secret\r\n");
        fs::permissions(cwd() / "KOLP.CFG", fs::perms::none);
        ran_t r = testcommon::runprog(
            {{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", ZAVUZED_BIN, "--check"},
             cwd()});
        EXPECT_EQ(r.status, 1) << lines(r);
        EXPECT_EQ(r.out, (cwd() / "KOLP.CFG").string() + ": error: Permission denied\n");
    }
}

TEST_F(Cli, CheckSendsNoControlCodeToTheTerminal)
{
    fs::path odd = dir / "a\x1b]0;title\x07z";
    fs::create_directory(odd);
    // The string is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 1 would become part of it.
    spit(odd / "KOLP.CFG", "BBS = Board\r\n\x1b[2J\x9b" "1mBogus = 1\r\n");
    ran_t r = runzavuzed({"--check", odd.string()}, cwd());
    EXPECT_EQ(r.status, 1) << lines(r);
    // The last newline is the one control code allowed, so it is cut off before the check. Any
    // further newline would fail, which holds the report to a single line.
    std::string body = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_TRUE(std::none_of(body.begin(), body.end(), [](char ch) {
        // Where char is signed, a byte above 0x7F is negative and would count as below 0x20, so it
        // is converted before comparing.
        auto b = static_cast<unsigned char>(ch);
        return b < 0x20 || b == 0x7F;
    })) << body;
    EXPECT_EQ(body.find("\xC2\x9B"), std::string::npos) << "no C1 control either";
    // Each control code becomes one "?" and the harmless rest of the sequence stays readable.
    EXPECT_NE(body.find("/a?]0;title?z/KOLP.CFG:2: "), std::string::npos) << body;
}

TEST_F(Cli, PrintWritesTheTextASaveWouldWrite)
{
    {
        SCOPED_TRACE("no file: the defaults");
        ran_t r = run({"--print"});
        EXPECT_EQ(r.status, 0) << lines(r);
        EXPECT_EQ(r.out, DEFAULTS);
        EXPECT_EQ(r.err, "");
    }
    {
        SCOPED_TRACE("an untidy file");
        spit(cwd() / "KOLP.CFG", "; mine\r\n   bbs   =  My    Board ; c\r\nRECURSE\r\n");
        ran_t r = run({"-p"});
        EXPECT_EQ(r.status, 0) << lines(r);
        // The keyword gets its usual spelling, the run of spaces inside the value shrinks to one
        // and the comment goes. Both settings land on their fixed lines, 1 and 4, wherever they
        // stood in the file.
        EXPECT_EQ(r.out, defaultswith({{1, "BBS = My Board"}, {4, "Recurse"}}));
        EXPECT_EQ(r.err, "");
        // Printing must leave the file itself as it was, byte for byte.
        EXPECT_EQ(testcommon::readfile(cwd() / "KOLP.CFG"), "; mine\r\n   bbs   =  My    Board ; c\r\nRECURSE\r\n");
    }
    {
        SCOPED_TRACE("a bad fifth line: the text lacks what follows, and says so");
        spit(cwd() / "KOLP.CFG", BADFIFTH);
        ran_t r = run({"--print"});
        EXPECT_EQ(r.status, 1) << lines(r);
        // The text goes to standard output in spite of the status, so a caller has to look at the
        // status to know it is incomplete. Recurse stands after the bad line and is therefore
        // missing from it.
        EXPECT_EQ(r.out, badfifthsaved());
        // The reason goes to standard error, apart from the text, and without the word "error"
        // that --check puts before it.
        EXPECT_EQ(r.err, (cwd() / "KOLP.CFG").string() + ":5: " + readerreason(cwd() / "KOLP.CFG") + "\n");
    }
}

TEST_F(Cli, PrintThatCannotWriteFailsAndSaysWhy)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full takes the place of standard output and refuses every write for lack of space;
    // standard error is still caught, so the message can be compared.
    ran_t r = testcommon::runprog({{ZAVUZED_BIN, "--print"}, cwd(), "/usr/bin:/bin", "/dev/full"});
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_EQ(r.err, "zavuzed: cannot write the text: No space left on device\n");
}

} // namespace

namespace {

// What the program prints about a name or an argument never holds a
// control code of either range: a raw C1 byte (0x9B is CSI to an 8-bit
// terminal) or an escape in an option shows as "?".
TEST_F(Cli, ControlBytesOfBothRangesNeverReachTheOutput)
{
    const fs::path c1 = cwd() / "c1\x9b" "2Jraw";
    fs::create_directory(c1);
    spit(c1 / "KOLP.CFG", "Bogus = 1\r\n");
    // The last case is one control code in two bytes and must become a single "?", not two.
    struct {
        const char *what;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"--check in a directory named with a C1 byte", {"--check", c1.string()}, "c1?2Jraw/KOLP.CFG:1: "},
        {"an unknown option with an OSC in it", {"--\x1b]0;pwned\x07"}, "unrecognized option '--?]0;pwned?'"},
        {"an unknown short option that is a C1 byte", {"-\x9b"}, "invalid option -- '?'"},
        {"a PLACE named with a C1 byte in UTF-8", {"\xC2\x9B" "2J"}, "?2J: No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ran_t r = run(c.args);
        // The report of --check goes to standard output and the refusals to standard error, so
        // both are searched together.
        std::string all = r.out + r.err;
        EXPECT_NE(all.find(c.says), std::string::npos) << lines(r);
        // Looking at single bytes works because no name here has a letter beyond ASCII: in UTF-8
        // such a letter may itself hold a byte from 0x80 to 0x9F.
        for (unsigned char b : all)
            EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F && !(b >= 0x80 && b <= 0x9F)))
                << "byte " << int(b) << " in " << lines(r);
    }
}

// As GNU tools do: output that cannot be written is an error.
TEST_F(Cli, OutputThatCannotBeWrittenIsAnError)
{
    // The bad line gives --check something to print; a silent check would have no write that could
    // fail.
    spit(cwd() / "KOLP.CFG", "Bogus = 1\r\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"--version"}, {"--check"}, {"--print"}}) {
        SCOPED_TRACE(args.front());
        args.insert(args.begin(), ZAVUZED_BIN);
        ran_t r = testcommon::runprog({args, cwd(), "/usr/bin:/bin", "/dev/full"});
        // A check with a bad line ends in 1 anyway, so for --check it is the message below that
        // proves the failed write was noticed.
        EXPECT_NE(r.status, 0) << lines(r);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << lines(r);
    }
}

// A KOLP.CFG whose links lead round in a circle is named for what it is.
TEST_F(Cli, ASymbolicLinkLoopIsNamedAsOne)
{
    // The target is relative and so is looked up beside the link, where it is the link itself:
    // following it never arrives at a file.
    fs::create_symlink("KOLP.CFG", cwd() / "KOLP.CFG");
    ran_t r = run({"--check"});
    EXPECT_EQ(r.status, 1) << lines(r);
    EXPECT_EQ(r.out, (cwd() / "KOLP.CFG").string() + ": error: is a symbolic link loop, not a regular file\n");
}

} // namespace
