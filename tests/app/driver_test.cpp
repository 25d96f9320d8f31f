// The whole run in-process: reading KOLP.CFG, the messages, the save and
// its failures, Esc. A scripted backend of our own lets a test look at the
// screen, or change the file system, at a given point of the key script.
#include "common/files.h"
#include "app/driver.h"
#include "app/scripting.h"
#include "app/cfgtexts.h"

#include "config/data.h"
#include "config/save.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/listloop.h"
#include "screen/msgwin.h"
#include "platform/keydecode.h"
#include "screen/screentest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testcommon::spit;

namespace {

// A key, or something the test does when the run reaches that point.
struct step_t {
    int16_t key = 0;
    std::function<void()> then;
};
std::deque<step_t> script;
int starts = 0, stops = 0;

int16_t mode3() { return 3; }
int16_t readkey()
{
    while (!script.empty() && script.front().then) {
        auto f = std::move(script.front().then);
        script.pop_front();
        f();
    }
    if (script.empty())
        throw keysout_t();
    int16_t k = script.front().key;
    script.pop_front();
    return k;
}
void nothing() {}
void exitthrow(int status) { throw progexit_t{status}; }
const backend_t scripted = {mode3, readkey, nothing, nothing, exitthrow};

bool startok(std::string &)
{
    ++starts;
    setbackend(&scripted);
    return true;
}
bool startfails(std::string &err)
{
    err = "standard input is not a terminal";
    return false;
}
void stopcount() { ++stops; }

constexpr termops_t TERM = {startok, stopcount};

// Keys as a terminal speaking CP437 sends them, as getch gives them.
void keys(const std::string &k)
{
    keydecoder_t kd;
    keyinit(kd, CS_CP437);
    for (char c : k)
        keyfeed(kd, static_cast<uint8_t>(c));
    keytimeout(kd);
    for (int code; (code = keynext(kd)) >= 0;)
        script.push_back({static_cast<int16_t>(code), nullptr});
}
void then(std::function<void()> f) { script.push_back({0, std::move(f)}); }

std::optional<std::string> slurp(const fs::path &p) { return testcommon::readfile(p); }

std::string samplecfg() { return *slurp(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG"); }

std::string screentext()
{
    std::string s;
    for (int16_t r = 0; r < 25; ++r)
        s += rowtext(r) + "\n";
    return s;
}

bool msgwinup()
{
    for (int16_t r = 0; r < 25; ++r)
        for (int16_t c = 0; c < 80; ++c)
            if (cellattr(r, c) == AT_MSGWIN)
                return true;
    return false;
}

// Message windows wrap their text; this puts it back on one line.
std::string joined(const std::string &screen)
{
    std::string out;
    for (char c : screen)
        if (c == '\n' || c == '\xB3')
            out += ' ';
        else
            out += c;
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += c;
    return squeezed;
}

class Driver : public ::testing::Test {
protected:
    fs::path dir, oldcwd;
    std::optional<std::string> oldpath;
    bool frozen = false;

    void SetUp() override
    {
        script.clear();
        starts = stops = 0;
        std::string tmpl = (fs::temp_directory_path() / "zavuzed-driver.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directory(dir / "cwd");
        oldcwd = fs::current_path();
        fs::current_path(dir / "cwd");
        if (const char *p = std::getenv("PATH"))
            oldpath = p;
        setenv("PATH", "/usr/bin:/bin", 1);
    }

    void TearDown() override
    {
        if (frozen)
            freeze(false);
        fs::current_path(oldcwd);
        if (oldpath)
            setenv("PATH", oldpath->c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path cwd() const { return dir / "cwd"; }

    // What --set/--unset with `changes` saves of `from`, to set beside what
    // the screens saved.
    std::optional<std::string> savedbyset(const std::string &from, const std::vector<change_t> &changes)
    {
        spit(cwd() / "KOLP.CFG", from);
        std::FILE *sink = std::tmpfile();
        EXPECT_EQ(setconfig("KOLP.CFG", {changes}, sink, sink), 0);
        std::fclose(sink);
        return slurp(cwd() / "KOLP.CFG");
    }

    bool freeze(bool on)
    {
        std::string cmd = std::string("chattr ") + (on ? "+i " : "-i ") + cwd().string() + " 2>/dev/null";
        frozen = on && std::system(cmd.c_str()) == 0;
        if (!on)
            return std::system(cmd.c_str()) == 0;
        return frozen;
    }

    // Runs the program; the status it returns, or progexit's.
    int run()
    {
        try {
            return zavuzed(TERM);
        } catch (const progexit_t &e) {
            return 1000 + e.status;
        }
    }
};

constexpr int ESCAPED = 0; // run() result of an Esc: the driver leaves with 0, writing nothing

TEST_F(Driver, NoFileAndF10AtOnceWritesTheDefaults)
{
    keys(F10);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), DEFAULTS);
    EXPECT_FALSE(fs::exists(cwd() / "KOLP.BAK"));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);
    EXPECT_EQ(rowtext(0), std::string(80, ' ')) << "the screen is cleared";
}

// The file read had comments and a layout of its own: the save writes the
// canonical text and keeps what the sysop wrote as KOLP.BAK.
TEST_F(Driver, EditsReachTheFileInCanonicalFormAndTheCommentedOneIsKept)
{
    const std::string old = "; my board\r\nbbs   =   Old    Name ; comment\r\n\r\nRECURSE\r\n";
    spit(cwd() / "KOLP.CFG", old);
    keys(ENTER + std::string(8, '\b') + "New Board" + ENTER); // BBS Name
    keys(DOWN + DOWN + DOWN + DOWN + ENTER);                  // Use ANSI? on
    keys(DOWN + DOWN + DOWN + DOWN + ENTER + "45" + ENTER);   // time-out 045
    keys(F10);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(slurp(cwd() / "KOLP.CFG"),
              defaultswith({{1, "BBS = New Board"}, {3, "UseAnsi"}, {4, "Recurse"}, {5, "DetectWait = 45"}}));
    EXPECT_EQ(slurp(cwd() / "KOLP.BAK"), old);
}

TEST_F(Driver, EscLeavesTheFileByteForByteOrAbsent)
{
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "file present" : "no file");
        script.clear();
        const std::string old = "bbs = Old\n;odd layout\r\nUseAnsi\r\n";
        fs::remove(cwd() / "KOLP.CFG");
        if (present)
            spit(cwd() / "KOLP.CFG", old);
        keys(ENTER + "changed" + ENTER + DOWN + DOWN + DOWN + DOWN + ENTER + "\x1b");
        const int stopsbefore = stops;
        EXPECT_EQ(run(), ESCAPED);
        EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), present ? std::optional<std::string>(old) : std::nullopt);
        EXPECT_EQ(std::distance(fs::directory_iterator(cwd()), fs::directory_iterator()), present ? 1 : 0);
        EXPECT_EQ(getcursor().shape, CURSOR_NORMAL);
        std::string blank;
        for (int r = 0; r < 25; ++r)
            blank += std::string(80, ' ') + "\n";
        EXPECT_EQ(screentext(), blank) << "the screen is cleared";
        EXPECT_EQ(stops, stopsbefore + 1) << "the terminal is given back";
    }
}

TEST_F(Driver, ABadFifthLineIsNamedAndTheOriginalKeptAsBak)
{
    spit(cwd() / "KOLP.CFG", BADFIFTH);
    std::string message;
    bool mainunder = false;
    then([&] {
        message = joined(screentext());
        mainunder = rowtext(0).find("KOLP Installation") != std::string::npos;
    });
    keys(ENTER);
    std::string after;
    bool winafter = true;
    then([&] {
        after = screentext();
        winafter = msgwinup();
    });
    keys(F10);
    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(mainunder) << "the message stands over the main screen";
    EXPECT_NE(message.find((cwd() / "KOLP.CFG").string()), std::string::npos) << message;
    EXPECT_NE(message.find("line 5"), std::string::npos) << message;
    EXPECT_NE(message.find("unknown keyword"), std::string::npos) << message;
    EXPECT_NE(message.find("settings after that line were not read"), std::string::npos) << message;
    EXPECT_NE(message.find("KOLP.BAK"), std::string::npos) << message;
    EXPECT_FALSE(winafter) << after;
    EXPECT_EQ(after.substr(4 * 81 + 28, 5), "Board") << after;

    EXPECT_EQ(slurp(cwd() / "KOLP.BAK"), BADFIFTH);
    EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), badfifthsaved());
}

TEST_F(Driver, AnOlderBakStaysAndALowerCaseFileKeepsItsName)
{
    spit(cwd() / "kolp.cfg", BADFIFTH);
    spit(cwd() / "kolp.bak", "an older copy\r\n");
    keys(ENTER + F10);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(slurp(cwd() / "kolp.bak"), "an older copy\r\n");
    EXPECT_EQ(slurp(cwd() / "KOLP.B01"), BADFIFTH);
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd()), fs::directory_iterator()), 3)
        << "saved over kolp.cfg, no second spelling of it";
    EXPECT_NE(slurp(cwd() / "kolp.cfg").value_or("").find("BBS = Board\r\n"), std::string::npos);
}

TEST_F(Driver, AFileOnPathIsReadThereAndSavedHere)
{
    struct pathcase_t {
        const char *what;
        std::string content;
        bool message;
    };
    const pathcase_t cases[] = {
        {"a good file", "BBS = Far Board\r\nUseAnsi\r\n", false},
        {"a bad fifth line", BADFIFTH, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        fs::remove(cwd() / "KOLP.CFG");
        fs::path far = dir / "far";
        fs::create_directories(far);
        spit(far / "KOLP.CFG", c.content);
        setenv("PATH", (dir.string() + "/empty:" + far.string() + ":/usr/bin").c_str(), 1);
        std::string message;
        then([&] { message = msgwinup() ? joined(screentext()) : ""; });
        keys((c.message ? ENTER : "") + F10);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(!message.empty(), c.message) << message;
        if (c.message) {
            EXPECT_NE(message.find((far / "KOLP.CFG").string()), std::string::npos) << message;
            EXPECT_NE(message.find("left as it is"), std::string::npos) << message;
        }
        EXPECT_EQ(slurp(far / "KOLP.CFG"), c.content) << "the copy on PATH stays as it was";
        EXPECT_FALSE(fs::exists(far / "KOLP.BAK"));
        EXPECT_FALSE(fs::exists(cwd() / "KOLP.BAK"));
        std::string saved = slurp(cwd() / "KOLP.CFG").value_or("");
        EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), c.message ? "BBS = Board\r\n" : "BBS = Far Board\r\n");
    }
}

TEST_F(Driver, AFailedSaveKeepsEveryEditAndTheNextF10Saves)
{
    if (!freeze(true))
        GTEST_SKIP() << "chattr +i is not supported here, so no save can be made to fail";
    keys(ENTER + "Edited" + ENTER + DOWN + DOWN + DOWN + DOWN + ENTER + F10);
    std::string message;
    then([&] { message = joined(screentext()); });
    keys(ENTER);
    std::string back;
    bool winback = true;
    then([&] {
        back = screentext();
        winback = msgwinup();
        freeze(false);
    });
    keys(F10);
    EXPECT_EQ(run(), 0);
    EXPECT_NE(message.find("Save failed"), std::string::npos) << message;
    EXPECT_NE(message.find(cwd().string()), std::string::npos) << message;
    EXPECT_NE(message.find("changes are kept"), std::string::npos) << message;
    EXPECT_FALSE(winback);
    EXPECT_EQ(back.substr(4 * 81 + 28, 6), "Edited") << back;
    EXPECT_EQ(back.substr(11 * 81 + 28, 3), "Yes") << back;
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), defaultswith({{1, "BBS = Edited"}, {3, "UseAnsi"}}));
}

TEST_F(Driver, EscAfterAFailedSaveWritesNothing)
{
    spit(cwd() / "KOLP.CFG", "BBS = Old\r\n");
    if (!freeze(true))
        GTEST_SKIP() << "chattr +i is not supported here, so no save can be made to fail";
    keys(ENTER + "x" + ENTER + F10 + ENTER + "\x1b");
    EXPECT_EQ(run(), ESCAPED);
    freeze(false);
    EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), "BBS = Old\r\n");
    EXPECT_EQ(stops, 1) << "Esc returns to the driver, which gives the terminal back";
}

// The "Save failed" window names three keys and each does what it says:
// F10 tries again at once, Esc leaves without saving, Enter goes back to
// the edits; the help bar says the same while it is up.
TEST_F(Driver, TheFailedSaveWindowsKeysDoWhatItsTextSays)
{
    spit(cwd() / "KOLP.CFG", "BBS = Old\r\n");
    if (!freeze(true))
        GTEST_SKIP() << "chattr +i is not supported here, so no save can be made to fail";
    struct {
        const char *key;
        std::string press;
        int status;
        std::string file;
    } cases[] = {
        {"F10 tries again", F10, 0, defaultswith({{1, "BBS = Oldx"}})},
        {"Esc leaves without saving", "\x1b", ESCAPED, "BBS = Old\r\n"},
        {"Enter goes back, then Esc on the main screen", ENTER + "\x1b", ESCAPED, "BBS = Old\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        script.clear();
        freeze(true);
        keys(ENTER + "x" + ENTER + F10);
        std::string message, bar;
        then([&] {
            message = joined(screentext());
            bar = rowtext(24);
            freeze(false); // the cause mended while the window is up
        });
        keys(c.press);
        EXPECT_EQ(run(), c.status);
        freeze(false);
        EXPECT_NE(message.find("Press F10 to try again, Esc to leave without saving, or Enter to go back to your edits"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("Press [Enter], [F10] or [Esc]"), std::string::npos) << message;
        EXPECT_EQ(bar.substr(0, 62), " [Enter]:Back to your edits  [F10]:Try again  [Esc]:Leave with");
        EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), c.file);
        spit(cwd() / "KOLP.CFG", "BBS = Old\r\n");
    }
}

// The line after the end: where it saved, and, where the saved settings
// have mistakes --check would warn of, how many and the command that
// names them; nothing of warnings where there are none.
TEST_F(Driver, TheLineAfterTheEndCountsTheWarningsOfWhatWasSaved)
{
    struct {
        const char *what;
        std::string file;
        std::string after;
    } cases[] = {
        {"clean", defaultswith({{1, "BBS = Clean"}}), ""},
        {"two warnings", defaultswith({{5, "DetectWait = 900"}, {9, "TempPath = /srv/temp"}}), "2 warnings: zavuzed --check "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        spit(cwd() / "KOLP.CFG", c.file);
        keys(F10);
        char *buf = nullptr;
        std::size_t len = 0;
        std::FILE *tell = open_memstream(&buf, &len);
        ASSERT_EQ(zavuzed(TERM, "KOLP.CFG", tell), 0);
        std::fclose(tell);
        std::string said(buf, len);
        std::free(buf);
        const std::string saved = (cwd() / "KOLP.CFG").string();
        EXPECT_EQ(said, "Saved " + saved + "\n" + (c.after.empty() ? "" : c.after + saved + "\n"));
    }
}

// Every name a copy could take is taken: nothing is saved, the message
// says what to delete, and once one is deleted F10 saves and keeps there.
TEST_F(Driver, NoSaveOverABadFileWhileEveryKeptNameIsTaken)
{
    spit(cwd() / "KOLP.CFG", BADFIFTH);
    for (int n = 0; n < KEPT_NAMES; ++n)
        spit(cwd() / keptname("KOLP.CFG", n), "copy " + std::to_string(n) + "\r\n");
    std::string startmessage;
    then([&] { startmessage = joined(screentext()); });
    keys(ENTER + F10);
    std::string message;
    then([&] {
        message = joined(screentext());
        fs::remove(cwd() / "KOLP.B42");
    });
    keys(ENTER + F10);
    EXPECT_EQ(run(), 0);
    EXPECT_NE(startmessage.find("KOLP.B01 to KOLP.B99 are all taken"), std::string::npos) << startmessage;
    EXPECT_NE(message.find("cannot keep a copy"), std::string::npos) << message;
    EXPECT_NE(message.find("KOLP.BAK and KOLP.B01 to KOLP.B99 are all taken; list them with zavuzed --copies"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("changes are kept"), std::string::npos) << message;
    EXPECT_EQ(slurp(cwd() / "KOLP.B42"), BADFIFTH);
    EXPECT_EQ(slurp(cwd() / "KOLP.BAK"), "copy 0\r\n");
    EXPECT_NE(slurp(cwd() / "KOLP.CFG"), BADFIFTH);
}

TEST_F(Driver, ATerminalThatCannotBeUsedEndsWithItsReason)
{
    testing::internal::CaptureStderr();
    int status = zavuzed({startfails, stopcount});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "zavuzed: standard input is not a terminal\n");
    EXPECT_FALSE(fs::exists(cwd() / "KOLP.CFG"));
    EXPECT_EQ(stops, 0);
}

// The same change made on the screens and with --set/--unset saves the
// same file: a definition added on the free row and one deleted with Del,
// a protocol typed on a free line and one emptied.
TEST_F(Driver, SetAndUnsetSaveWhatTheScreensSave)
{
    const std::string sample = samplecfg();
    struct samecase_t {
        const char *name;
        std::string keys; // from the main screen's first entry to the F10 that saves
        std::vector<change_t> changes;
    };
    const std::string TOARCS = times(DOWN, 11) + ENTER, TOPROTOS = UP + ENTER;
    const samecase_t cases[] = {
        {"an archiver added",
         TOARCS + times(DOWN, 3) + ENTER + "rar" + ENTER + DOWN + DOWN + ENTER + "RAR a [FILE]" + ENTER + DOWN + DOWN +
             ENTER + "RAR x [FILE]" + ENTER + F10 + F10 + F10,
         {{"Arc.Rar.Arccmd", "RAR a [FILE]"}, {"Arc.Rar.Unarccmd", "RAR x [FILE]"}}},
        {"an archiver removed", TOARCS + DOWN + DEL + F10 + F10, {{"Arc.Arj", std::nullopt}}},
        {"a protocol added", TOPROTOS + times(DOWN, 3) + ENTER + "GSZ port [PORT] sz [FILE]" + ENTER + F10 + F10,
         {{"Protocol.4", "GSZ port [PORT] sz [FILE]"}}},
        {"a protocol removed", TOPROTOS + DOWN + ENTER + times(BS, 24) + ENTER + F10 + F10,
         {{"Protocol.2", std::nullopt}}},
    };
    for (const samecase_t &c : cases) {
        SCOPED_TRACE(c.name);
        spit(cwd() / "KOLP.CFG", sample);
        script.clear();
        keys(c.keys);
        ASSERT_EQ(run(), 0);
        const std::optional<std::string> screens = slurp(cwd() / "KOLP.CFG");
        ASSERT_NE(screens, sample);

        EXPECT_EQ(savedbyset(sample, c.changes), screens);
    }
}


// An edit on each screen, with one on the main screen before it: F2 there
// lists both; Enter on the second takes it back, or F9 does after the
// window is closed (the screen then shows what it showed before it, cell
// for cell), and the file saved holds the first edit alone, as --set saves it.
TEST_F(Driver, TheChangesWindowListsEachEditAndTakesOneBack)
{
    const std::string sample = samplecfg();
    const std::string BBSEDIT = ENTER + times(BS, 19) + "New Board" + ENTER;
    const std::string BBSLINE = "BBS Name: \"The Dusty Modem BBS\" \x1A \"New Board\"";
    struct changecase_t {
        const char *name;
        std::string reach; // from the main screen's first entry to the entry edited
        std::string edit;
        std::string line; // what the window shows for it
        int leave;        // the F10s from there to the save
    };
    const changecase_t cases[] = {
        {"a switch", times(DOWN, 4), ENTER, "Use ANSI?: Yes \x1A No", 1},
        {"a path", times(DOWN, 2), ENTER + times(BS, 10) + "C:\\T" + ENTER,
         "Temporary Holding Directory: \"E:\\DSZTEMP\" \x1A \"C:\\T\"", 1},
        {"a colour", times(UP, 4) + ENTER, ENTER, "Banner Color: LtBlue \x1A LtMagenta", 2},
        {"an archiver removed", times(UP, 3) + ENTER + DOWN, DEL, "Archiver Arj removed", 2},
        {"an archiver added", times(UP, 3) + ENTER + times(DOWN, 3), ENTER + "rar" + ENTER + F10,
         "Archiver Rar added", 2},
        {"an archiver's field", times(UP, 3) + ENTER + ENTER + ENTER, ENTER + times(BS, 6) + ENTER,
         "Archiver Zip Comment: \"PKZip 2.04g\" \x1A \"PKZip\"", 3},
        {"an archiver's command", times(UP, 3) + ENTER + DOWN + ENTER + ENTER + times(DOWN, 3),
         ENTER + times(BS, 2) + "zzz" + ENTER,
         "Archiver Arj Add command: \"ARJ a -e -y [FILE].[EXT] | ARJ c [FILE]", 3}, // cut with a » after that
        {"an ignore slot", times(UP, 2) + ENTER + DOWN, ENTER + times(BS, 3) + "arc" + ENTER,
         "Download Files to Ignore 2: \"Jpg\" \x1A \"Arc\"", 2},
        {"a protocol added", UP + ENTER + times(DOWN, 3), ENTER + "GSZ [FILE]" + ENTER,
         "Protocol 4 added: GSZ [FILE]", 2},
        {"a protocol removed", UP + ENTER + DOWN, ENTER + times(BS, 24) + ENTER,
         "Protocol 2 removed: HSLINK -P[PORT] -U[FILE]", 2},
        {"a protocol changed", UP + ENTER, ENTER + BS + "X" + ENTER,
         "Protocol 1: \"DSZ port [PORT] ha slow sz -m [FILE]\" \x1A \"DSZ port [PORT] ha sl\xAF", 2},
    };
    for (const changecase_t &c : cases) {
        for (bool window : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (window ? ", taken back in the window" : ", taken back by F9"));
            spit(cwd() / "KOLP.CFG", sample);
            script.clear();
            std::string before, first, second;
            keys(BBSEDIT + c.reach);
            then([&] { before = screentext(); });
            keys(c.edit + F2);
            then([&] { first = joined(screentext()); });
            if (window) {
                keys(DOWN + ENTER);
                then([&] { second = joined(screentext()); });
                keys("\x1b");
                then([&] { EXPECT_EQ(screentext(), before) << "the screen as it was before the edit"; });
            } else {
                keys("\x1b");
                keys(F9);
                then([&] { EXPECT_EQ(screentext(), before) << "the screen as it was before the edit"; });
                keys(F2);
                then([&] { second = joined(screentext()); });
                keys("\x1b");
            }
            keys(times(F10, c.leave));
            ASSERT_EQ(run(), 0);
            EXPECT_NE(first.find("2 changes since the file was read or last saved"), std::string::npos) << first;
            EXPECT_NE(first.find(BBSLINE), std::string::npos) << first;
            ASSERT_NE(first.find(c.line), std::string::npos) << first;
            EXPECT_LT(first.find(BBSLINE), first.find(c.line)) << first;
            EXPECT_NE(second.find("1 change since"), std::string::npos) << second;
            EXPECT_NE(second.find(BBSLINE), std::string::npos) << second;
            EXPECT_EQ(second.find(c.line), std::string::npos) << second;
            const std::optional<std::string> screens = slurp(cwd() / "KOLP.CFG");

            EXPECT_EQ(savedbyset(sample, {{"Bbs", "New Board"}}), screens);
        }
    }
}

// With nothing changed the window says so; closed by Esc or F2 it gives
// back every cell and the cursor, on every list screen; and an edit undone
// by hand is no change.
TEST_F(Driver, TheChangesWindowWithNoChangeSaysSoAndGivesTheScreenBack)
{
    spit(cwd() / "KOLP.CFG", samplecfg());
    // The main screen with a switch turned and turned back; each sub-screen.
    const std::string doors[] = {DOWN + DOWN + DOWN + DOWN + ENTER + ENTER,
                                 UP + UP + UP + UP + ENTER,
                                 UP + UP + UP + ENTER,
                                 UP + UP + UP + ENTER + ENTER + ENTER,
                                 UP + UP + ENTER,
                                 UP + ENTER};
    for (const std::string &door : doors) {
        SCOPED_TRACE(testing::PrintToString(door));
        script.clear();
        std::string before, shown;
        cursor_t was{};
        keys(door);
        then([&] {
            before = screentext();
            was = getcursor();
        });
        for (const std::string &close : {std::string("\x1b"), F2}) {
            keys(F2);
            then([&] { shown = joined(screentext()); });
            keys(close);
            then([&] {
                EXPECT_EQ(screentext(), before);
                EXPECT_EQ(getcursor().x, was.x);
                EXPECT_EQ(getcursor().y, was.y);
            });
        }
        try {
            run();
        } catch (const keysout_t &) {
        }
        EXPECT_NE(shown.find("No change since the file was read or last saved"), std::string::npos) << shown;
    }
}


// F9 takes back one change at a time across the screens, each where it
// was made or from any other, down to the file read; once there it does
// nothing, and the file saved is what an F10 at once saves.
TEST_F(Driver, F9TakesBackEveryChangeInTurnToTheFileRead)
{
    const std::string sample = samplecfg();
    spit(cwd() / "KOLP.CFG", sample);
    keys(F10);
    ASSERT_EQ(run(), 0);
    const std::optional<std::string> unchanged = slurp(cwd() / "KOLP.CFG");

    spit(cwd() / "KOLP.CFG", sample);
    script.clear();
    std::string shown;
    keys(ENTER + "x" + ENTER);                              // BBS Name
    keys(UP + UP + UP + UP + ENTER + ENTER + ENTER + F10);  // a colour stepped twice: two changes
    // Back on the main screen the bar is on the door left.
    keys(DOWN + ENTER + INS + DEL + DEL + F10);             // Ins, then two Del
    keys(DOWN + DOWN + ENTER + ENTER + "GSZ" + ENTER);      // a protocol line
    std::string six;
    keys(F9 + F9 + F9 + F9 + F9 + F9 + F2); // six of the seven, from the protocol screen
    then([&] { six = joined(screentext()); });
    keys("\x1b");
    keys(F9 + F2);
    then([&] { shown = joined(screentext()); });
    keys("\x1b");
    keys(F9 + F10 + F10);
    ASSERT_EQ(run(), 0);
    EXPECT_NE(six.find("1 change since"), std::string::npos) << six;
    EXPECT_NE(six.find("BBS Name: \"The Dusty Modem BBS\" \x1A \"The Dusty Modem BBSx\""), std::string::npos) << six;
    EXPECT_NE(shown.find("No change since"), std::string::npos) << shown;
    EXPECT_EQ(slurp(cwd() / "KOLP.CFG"), unchanged);
}


long long fakenow = 0;
long long fakeclock() { return fakenow; }

// Type-ahead over the sample on every list screen: the bar moves to the
// next entry whose label (tag, extension, line) starts with what was
// typed; the same letter again goes on; a pause of over a second starts
// afresh; text no entry starts with moves nothing.
TEST_F(Driver, TypeAheadMovesTheBarOnEveryListScreen)
{
    spit(cwd() / "KOLP.CFG", samplecfg());
    long long (*const steady)() = typeclock;
    typeclock = fakeclock;
    struct typecase_t {
        const char *name;
        std::string door; // from the main screen's first entry
        std::vector<std::string> typed; // each after a pause of more than a second
        int16_t row, col;  // a cell of the bar where it lands
    };
    const std::string COLORS = UP + UP + UP + UP + ENTER, ARCS = UP + UP + UP + ENTER, IGNORE = UP + UP + ENTER,
                      PROTOS = UP + ENTER, EDITOR = UP + UP + UP + ENTER + ENTER + ENTER;
    const typecase_t cases[] = {
        {"main, a letter", "", {"r"}, 9, 26},
        {"main, the letter again", "", {"rr"}, 17, 26},
        {"main, more of a label", "", {"rear"}, 17, 26},
        {"main, more of the label under the bar", "", {"rea"}, 9, 26},
        {"main, two letters", "", {"cu"}, 12, 26},
        {"main, a pause between them", "", {"c", "u"}, 11, 26},
        {"main, a door", "", {"p"}, 22, 26},
        {"main, nothing starts so", "", {"x"}, 4, 26},
        {"main, a digit", "", {"7"}, 4, 26},
        {"colours", COLORS, {"f"}, 10, 0},
        {"colours, again", COLORS, {"ff"}, 12, 0},
        {"colours, more", COLORS, {"comma"}, 13, 0},
        {"archiver tags", ARCS, {"l"}, 6, 0},
        {"archiver tags, letter case aside", ARCS, {"A"}, 5, 0},
        {"definition editor", EDITOR, {"t"}, 14, 9},
        {"definition editor, the second Comment", EDITOR, {"c"}, 18, 9},
        {"definition editor, more", EDITOR, {"cr"}, 22, 9},
        {"ignored extensions", IGNORE, {"q"}, 6, 19},
        {"protocol lines", PROTOS, {"c"}, 6, 0},
        {"protocol lines, more", PROTOS, {"hsl"}, 5, 0},
    };
    for (const typecase_t &c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        keys(c.door);
        for (const std::string &t : c.typed) {
            then([] { fakenow += 1001; });
            keys(t);
        }
        bool looked = false;
        then([&] {
            looked = true;
            EXPECT_EQ(cellattr(c.row, c.col), AT_BAR) << screentext();
        });
        try {
            run();
        } catch (const keysout_t &) {
        }
        EXPECT_TRUE(looked);
    }
    typeclock = steady;
}


// Del in an entry's F1 window puts its setting back to the default on
// every screen: the screen then shows it as a fresh draw of that screen
// does, and the file saved is what --unset of that setting saves.
TEST_F(Driver, DelInTheHelpWindowPutsTheSettingBackToItsDefault)
{
    const std::string sample = samplecfg();
    struct defcase_t {
        const char *name;
        std::string reach; // from the main screen's first entry
        const char *unset;
        int leave; // the F10s from there to the save
    };
    const defcase_t cases[] = {
        {"a text", "", "Bbs", 1},
        {"a switch", DOWN + DOWN + DOWN + DOWN, "Useansi", 1},
        {"the time-out", UP + UP + UP + UP + UP + UP, "Detectwait", 1},
        {"a colour", UP + UP + UP + UP + ENTER + times(DOWN, 6), "FilenameColor", 2},
        {"an archiver's command", UP + UP + UP + ENTER + ENTER + ENTER + DOWN + DOWN, "Arc.Zip.Arccmd", 3},
        {"an ignored extension", UP + UP + ENTER + DOWN, "Ignore.2", 2},
        {"a protocol line", UP + ENTER + DOWN, "Protocol.2", 2},
    };
    for (const defcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        spit(cwd() / "KOLP.CFG", sample);
        script.clear();
        std::string helpbarrow;
        keys(c.reach + F1 + DEL);
        then([&] { helpbarrow = rowtext(24); });
        keys(times(F10, c.leave));
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(helpbarrow.find("Any key"), std::string::npos) << "the screen's own help bar is back";
        const std::optional<std::string> screens = slurp(cwd() / "KOLP.CFG");
        ASSERT_NE(screens, sample);

        EXPECT_EQ(savedbyset(sample, {{c.unset, std::nullopt}}), screens);
    }
}


// The search over the sample from several screens: the matches listed,
// and Enter or a digit lands on the right screen with the bar on the entry.
TEST_F(Driver, SearchListsTheMatchesAndJumpsToTheOneChosen)
{
    spit(cwd() / "KOLP.CFG", samplecfg());
    struct searchcase_t {
        const char *name;
        std::string keys; // from the main screen's first entry to the choice
        std::vector<std::string> lines; // among the matches, in this order
        std::string screen; // the title of the screen it lands on
        int16_t row, col;   // a cell of the bar there
    };
    const searchcase_t cases[] = {
        {"a digit, from the main screen", "/dsz" + ENTER + "2",
         {"1 Temporary Holding Directory: E:\\DSZTEMP", "2 Protocol 1: DSZ port [PORT] ha slow sz -m [FILE]"},
         "Protocol Configuration Screen", 4, 0},
        {"Enter, from the protocol screen by Ctrl-F", UP + ENTER + CTRLF + "banner" + ENTER + ENTER,
         {"1 Banner Color: LtBlue", "Archiver Zip Add: PKZIP -ex [FILE].[EXT] | PKZIP -z"},
         "Color Configuration Screen", 4, 0},
        {"into a definition", "/pkunzip" + ENTER + "3", // the first is Comment Color, by its help
         {"2 Archiver Zip Extract: PKUNZIP -o -d [FILE].[EXT]", "3 Archiver Zip Test: PKUNZIP -t [FILE].[EXT]"},
         "Archiver Configuration Screen", 14, 9},
        {"back to the main screen from a definition", UP + UP + UP + ENTER + ENTER + ENTER + "/sysop" + ENTER + ENTER,
         {"1 SysOp Name: Dave Kowalczyk"}, "Main Configuration Screen", 5, 26},
        {"by its help text", "/menu" + ENTER, {"Custom ANSI Menu Filename", "Custom Text Menu Filename"}, "", 0, 0},
    };
    for (const searchcase_t &c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        std::string listed;
        const std::size_t cut = c.keys.size() - (c.screen.empty() ? 0 : 1); // the choice
        keys(c.keys.substr(0, cut));
        then([&] { listed = joined(screentext()); });
        keys(c.keys.substr(cut));
        bool looked = false;
        then([&] {
            looked = true;
            if (c.screen.empty())
                return;
            EXPECT_NE(screentext().find(c.screen), std::string::npos) << screentext();
            EXPECT_EQ(cellattr(c.row, c.col), AT_BAR) << screentext();
        });
        try {
            run();
        } catch (const keysout_t &) {
        }
        EXPECT_TRUE(looked);
        std::size_t at = 0;
        for (const std::string &l : c.lines) {
            const std::size_t found = listed.find(l, at);
            EXPECT_NE(found, std::string::npos) << l << "\n" << listed;
            at = found == std::string::npos ? at : found;
        }
    }
}


// A search left without a choice (Esc on the matches, nothing typed,
// nothing found) gives back every cell and the cursor, on every screen.
TEST_F(Driver, ASearchLeftGivesTheScreenBack)
{
    spit(cwd() / "KOLP.CFG", samplecfg());
    const std::string doors[] = {"", UP + UP + UP + UP + ENTER, UP + UP + UP + ENTER, UP + UP + UP + ENTER + ENTER + ENTER,
                                 UP + UP + ENTER, UP + ENTER};
    for (const std::string &door : doors) {
        SCOPED_TRACE(testing::PrintToString(door));
        script.clear();
        std::string before, nothing;
        cursor_t was{};
        keys(door);
        then([&] {
            before = screentext();
            was = getcursor();
        });
        for (const std::string &left : {"/dsz" + ENTER + "\x1b", "/" + ENTER, "/qqqq" + ENTER + ENTER}) {
            keys(left);
            then([&] {
                EXPECT_EQ(screentext(), before);
                EXPECT_EQ(getcursor().x, was.x);
                EXPECT_EQ(getcursor().y, was.y);
            });
        }
        keys("/qqqq" + ENTER);
        then([&] { nothing = joined(screentext()); });
        try {
            run();
        } catch (const keysout_t &) {
        }
        EXPECT_NE(nothing.find("Nothing holds \"qqqq\""), std::string::npos) << nothing;
    }
}

} // namespace
