// The real program on a pty as over a slow link and in terminals that keep
// F10 for themselves: an arrow key's bytes split by 80 or 250 ms are one
// key even where a lone Esc would throw the edits away, a real Esc still
// leaves, Esc and a digit are a function key (typed together or half a
// second apart), and what was typed for the program never reaches the
// shell after it. And the window's title while it runs.
#include "app/cfgtexts.h"
#include "config/cfgtest.h"
#include "e2e/fault/fault.h"
#include "reliability/ptyrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <string>
#include <thread>

namespace {

const std::string CFG = defaultswith({{1, "BBS = Slow Board"}});
const std::string DOWN = "\x1b[B", F10 = "\x1b[21~";

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ptyrun_times(const std::string &key, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += key;
    return s;
}

struct Link : testing::Test {
    cfgtest::tempdir_t tmp;
    void SetUp() override
    {
        NEED_PTY();
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
    }
    bool startmain(ptyrun::pty_t &p, const char *term = "xterm-256color")
    {
        return ptyrun::start(p, ZAVUZED_BIN, tmp.path, term) && ptyrun::waitout(p, "Abort/Exit");
    }
    static int status(ptyrun::pty_t &p)
    {
        if (!ptyrun::finish(p))
            return -1;
        return WIFEXITED(p.status) ? WEXITSTATUS(p.status) : 128 + WTERMSIG(p.status);
    }
    std::string saved() { return cfgtest::slurp(tmp / "KOLP.CFG"); }
};

TEST_F(Link, AnArrowSplitByASlowLinkIsOneKeyAndTheEditsStay)
{
    for (int gap : {80, 250}) {
        SCOPED_TRACE(std::to_string(gap) + " ms between the Esc and the rest");
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
        ptyrun::pty_t p;
        ASSERT_TRUE(startmain(p));
        ptyrun::send(p, "\r Edited\r"); // an edit: Esc would now throw it away
        ptyrun::write(p, "\x1b");
        pause(gap);
        ptyrun::write(p, "[B"); // Down, late: the bar goes to SysOp Name
        ptyrun::settle(p, 100, 1200);
        ASSERT_FALSE(p.ended) << "the Esc of the arrow left without saving";
        ptyrun::send(p, "\rMoved Here\r" + F10);
        ASSERT_EQ(status(p), 0);
        EXPECT_EQ(saved(), defaultswith({{1, "BBS = Slow Board Edited"}, {2, "SysOp = Moved Here"}}));
    }
}

TEST_F(Link, ARealEscStillLeavesWithoutSaving)
{
    ptyrun::pty_t p;
    ASSERT_TRUE(startmain(p));
    ptyrun::send(p, "\r Edited\r");
    const double at = ptyrun::nowms();
    ptyrun::write(p, "\x1b");
    ASSERT_EQ(status(p), 0);
    const double took = ptyrun::nowms() - at;
    EXPECT_NE(p.out.find("Not saved"), std::string::npos);
    EXPECT_EQ(saved(), CFG);
    EXPECT_LT(took, 3000) << "Esc waited too long";
    std::printf("Esc with edits on the main screen ended the program after %.0f ms\n", took);
}

// F10 taken by the terminal: Esc 0 leaves a sub-screen typed half a second
// after the Esc, and Alt+0 saves on the main screen.
TEST_F(Link, EscAndADigitAreTheFunctionKey)
{
    ptyrun::pty_t p;
    ASSERT_TRUE(startmain(p));
    for (int i = 0; i < 10; ++i)
        ptyrun::send(p, DOWN); // Colors for Default Menu
    ptyrun::send(p, "\r");     // the colour screen
    ptyrun::send(p, "\r");     // Arrow Color steps on
    ptyrun::write(p, "\x1b");
    pause(500);
    ptyrun::write(p, "0"); // Esc 0: F10, back to the main screen
    ptyrun::settle(p, 100, 1500);
    ASSERT_FALSE(p.ended);
    ptyrun::write(p, "\x1b" "0"); // Alt+0 on the main screen: F10, save
    ASSERT_EQ(status(p), 0);
    EXPECT_NE(p.out.find("Saved "), std::string::npos);
    EXPECT_NE(saved(), CFG) << "the colour changed and was saved";
}

// Keys typed while the program saves, and never read by it, are the
// program's: none reaches the shell after the end.
TEST_F(Link, NothingTypedForTheProgramReachesTheShell)
{
    const std::string mark = tmp / "held";
    ptyrun::pty_t p;
    ptyrun::startopts_t o;
    o.env = e2e::withfault("holdsync:" + mark);
    ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, tmp.path, "xterm-256color", "C.UTF-8", o) &&
                ptyrun::waitout(p, "Abort/Exit"));
    ptyrun::write(p, F10);
    for (int i = 0; i < 500 && ::access(mark.c_str(), F_OK) != 0; ++i)
        pause(10);
    ASSERT_EQ(::access(mark.c_str(), F_OK), 0) << "the save never reached its sync";
    ptyrun::write(p, "echo LEAKED\r"); // typed while it saves: it reads no more
    pause(50);
    ::unlink(mark.c_str());
    ASSERT_EQ(status(p), 0);
    int fl = ::fcntl(p.slave, F_GETFL);
    ::fcntl(p.slave, F_SETFL, fl | O_NONBLOCK);
    char buf[256];
    ssize_t n = ::read(p.slave, buf, sizeof buf);
    EXPECT_LE(n, 0) << "the shell would read: " << std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The window's title names the file while the program runs and is given
// back at the end, on terminals of the xterm family; nothing on a vt100.
TEST_F(Link, TheTitleNamesTheFileAndIsGivenBack)
{
    ptyrun::pty_t p;
    ASSERT_TRUE(startmain(p));
    ptyrun::write(p, "\x1b");
    ASSERT_EQ(status(p), 0);
    const std::string set = "\x1b[22;0t\x1b]0;ZAVUZED \xe2\x80\x94 " + tmp.path + "/KOLP.CFG\x07";
    std::size_t at = p.out.find(set);
    EXPECT_NE(at, std::string::npos) << testing::PrintToString(p.out.substr(0, 300));
    EXPECT_NE(p.out.rfind("\x1b[23;0t"), std::string::npos) << "the old title is not taken back";
    EXPECT_GT(p.out.rfind("\x1b[23;0t"), at);

    ptyrun::pty_t vt;
    ASSERT_TRUE(startmain(vt, "vt100"));
    ptyrun::write(vt, "\x1b");
    ASSERT_EQ(status(vt), 0);
    EXPECT_EQ(vt.out.find("\x1b]0;"), std::string::npos);
    EXPECT_EQ(vt.out.find("\x1b[22;0t"), std::string::npos);
}

// Directories named in UTF-8 (German, Polish, Cyrillic, Japanese; the
// second byte of Ü, ń and р is in 0x80-0x9F, as a C1 control's is): the
// window's title and the line after a save show the path whole. A title
// over 200 bytes is cut before a character, never inside one.
TEST_F(Link, APathInUtf8IsShownWholeInTheTitleAndTheSavedLine)
{
    // 180 bytes of three-byte characters, after as many x as put byte 200
    // of the title ("ZAVUZED — ", 12 bytes, then the path) inside one.
    const std::size_t before = 12 + tmp.path.size() + 1;
    std::string longname((200 - before + 2) % 3, 'x');
    for (int i = 0; i < 30; ++i)
        longname += "\u8a2d\u5b9a";
    for (const std::string name : {"\u00dcbersicht", "Gda\u0144sk", "\u043f\u0440\u0438\u0432\u0435\u0442",
                                   "\u8a2d\u5b9a", longname.c_str()}) {
        SCOPED_TRACE(name);
        const std::string dir = tmp / name;
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        cfgtest::spit(dir + "/KOLP.CFG", CFG);
        ptyrun::pty_t p;
        ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, dir) && ptyrun::waitout(p, "Abort/Exit"));
        ptyrun::write(p, F10);
        ASSERT_EQ(status(p), 0);
        const std::string path = dir + "/KOLP.CFG";
        EXPECT_NE(p.out.find("Saved " + path + "\r\n"), std::string::npos) << testing::PrintToString(p.out);
        const std::size_t at = p.out.find("\x1b]0;"), end = p.out.find('\x07', at);
        ASSERT_NE(end, std::string::npos);
        const std::string title = p.out.substr(at + 4, end - at - 4);
        const std::string whole = "ZAVUZED \xe2\x80\x94 " + path;
        EXPECT_LE(title.size(), 200u);
        EXPECT_EQ(whole.substr(0, title.size()), title);
        EXPECT_TRUE(title.size() == whole.size() || (static_cast<unsigned char>(whole[title.size()]) & 0xC0) != 0x80)
            << "the title is cut inside a character";
        EXPECT_GT(title.size(), whole.size() < 200 ? whole.size() - 1 : 196u) << "more is cut than a character";
    }
}

// Esc and a key that begins no sequence, typed together (well within any
// Esc wait): the Esc acts as Esc does where it is typed, then the key acts
// where that Esc left the program. No pair is taken for an Alt key.
struct escpair_t {
    const char *what;
    std::string before; // keys to get where the pair is typed
    std::string pair;
    std::string after; // keys after it
    std::string shows; // what the program shows after the pair, "" for none
    int status;        // -1: it still runs after `after`, on a screen F10 leaves
    std::string file;  // the file at the end
};

TEST_F(Link, EscAndAKeyTypedTogetherAreEscThenTheKey)
{
    const std::string tocolours = ptyrun_times(DOWN, 10) + "\r";
    const escpair_t cases[] = {
        // Esc means nothing on the colour screen: Down moves the bar from
        // Banner Color to Line Color, Enter steps the colour under it.
        {"the colour screen, Esc and Down", tocolours, "\x1b" + DOWN, "\r", "", -1,
         defaultswith({{1, "BBS = Slow Board"}, {20, "LineColor = Magenta"}})},
        {"the colour screen, Esc and Enter", tocolours, "\x1b\r", "", "", -1,
         defaultswith({{1, "BBS = Slow Board"}, {17, "BannerColor = LtMagenta"}})},
        // A letter means nothing there either: the Enter right after it acts.
        {"the colour screen, Esc and a letter", tocolours, "\x1bq", "\r", "", -1,
         defaultswith({{1, "BBS = Slow Board"}, {17, "BannerColor = LtMagenta"}})},
        {"the main screen after an edit, Esc and Down", "\r Edited\r", "\x1b" + DOWN, "", "Not saved", 0, CFG},
        {"the main screen, Esc Esc", "", "\x1b\x1b", "", "Not saved", 0, CFG},
        {"a field, Esc and a", "\r", "\x1b" "a", "\r" + F10, "Saved", 0, defaultswith({{1, "BBS = Slow Boarda"}})},
    };
    for (const escpair_t &c : cases) {
        SCOPED_TRACE(c.what);
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
        ptyrun::pty_t p;
        ASSERT_TRUE(startmain(p));
        ptyrun::send(p, c.before);
        const std::size_t from = p.out.size();
        ptyrun::write(p, c.pair);
        ptyrun::send(p, c.after);
        EXPECT_TRUE(ptyrun::waitout(p, c.shows, from, 3000)) << "not shown: " << c.shows;
        if (c.status < 0) { // still on a screen: F10 to the main screen, F10 to save
            EXPECT_FALSE(p.ended);
            ptyrun::write(p, F10 + F10);
        }
        EXPECT_EQ(status(p), c.status < 0 ? 0 : c.status);
        EXPECT_EQ(saved(), c.file);
    }
}

} // namespace
