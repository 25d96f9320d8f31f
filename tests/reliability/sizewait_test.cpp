// The real program on a pty while its terminal is too small, and in
// hostile sizes: what is typed at the size message goes through the key
// decoder and is dropped, so that a paste begun there never acts as keys,
// a key split by the grow stays one key, and only a typed Ctrl-C leaves; a
// window of any size is answered within bounded memory. And the bytes it
// prints about a name or a file never act on the terminal.
#include "app/cfgtexts.h"
#include "config/cfgtest.h"
#include "reliability/ptyrun.h"
#include "reliability/relcheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string CFG = defaultswith({{1, "BBS = The Dusty Modem BBS"}});
const std::string MAINHELP = "[Esc]:Abort/Exit";
const std::string SIZEMSG = "needs a terminal of at least";

struct Wait : testing::Test {
    cfgtest::tempdir_t tmp;
    ptyrun::pty_t p;
    void SetUp() override
    {
        NEED_PTY();
        cfgtest::spit(tmp / "KOLP.CFG", CFG);
    }
    bool startmain(const ptyrun::startopts_t &o = {}, const char *term = "xterm-256color")
    {
        return ptyrun::start(p, ZAVUZED_BIN, tmp.path, term, "C.UTF-8", o) && ptyrun::waitout(p, MAINHELP);
    }
    // Resizes and waits until the program has answered with `shows`.
    bool resizeto(int rows, int cols, const std::string &shows)
    {
        const std::size_t from = p.out.size();
        ptyrun::resize(p, rows, cols);
        return ptyrun::waitout(p, shows, from);
    }
    // Esc on the main screen; the program's exit status.
    int leave()
    {
        ptyrun::settle(p);
        ptyrun::send(p, "\x1b");
        if (!ptyrun::finish(p))
            return -1;
        return WIFEXITED(p.status) ? WEXITSTATUS(p.status) : 128 + WTERMSIG(p.status);
    }
};

TEST_F(Wait, APasteBegunAtTheSizeMessageIsDroppedWholeAfterTheGrow)
{
    ASSERT_TRUE(startmain());
    ASSERT_TRUE(resizeto(25, 79, SIZEMSG));
    ptyrun::send(p, "\x1b[200~" + std::string(300, 'x'));
    ASSERT_TRUE(resizeto(25, 80, MAINHELP));
    ptyrun::send(p, "\rHIJACK\r\x1b[21~\x1b[201~");
    EXPECT_FALSE(p.ended) << "the paste acted as F10";
    EXPECT_EQ(leave(), 0);
    EXPECT_NE(p.out.find("Not saved"), std::string::npos) << "the paste's keys saved";
    EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.CFG"), CFG);
}

TEST_F(Wait, AKeySplitByTheGrowIsOneKey)
{
    ASSERT_TRUE(startmain());
    ptyrun::send(p, "\r"); // the BBS name in the field editor
    ASSERT_TRUE(resizeto(25, 79, SIZEMSG));
    ptyrun::send(p, "\x1b[2");
    ASSERT_TRUE(resizeto(25, 80, "Edit BBS name"));
    ptyrun::send(p, "1~"); // the rest of F10, which the field editor leaves alone
    ptyrun::send(p, "\r\x1b[21~");
    ASSERT_TRUE(ptyrun::finish(p)) << "F10 did not save";
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << "status " << p.status;
    EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.CFG"), CFG) << "the rest of the key was typed into the field";
}

TEST_F(Wait, OnlyACtrlCTypedAsAKeyLeavesTheSizeMessage)
{
    ASSERT_TRUE(startmain());
    ASSERT_TRUE(resizeto(25, 79, SIZEMSG));
    ptyrun::send(p, "\x1b[200~some text\x03more\x1b[201~");
    ptyrun::send(p, "\x1b[M\x20\x03\x25");
    ptyrun::send(p, "\x1b[<0;3;3M");
    ptyrun::settle(p, 200);
    EXPECT_FALSE(p.ended) << "a Ctrl-C byte inside a paste or a mouse report left";
    ptyrun::send(p, "\x03");
    ASSERT_TRUE(ptyrun::finish(p));
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 130) << "status " << p.status;
    EXPECT_EQ(cfgtest::slurp(tmp / "KOLP.CFG"), CFG);
    // The line after the end comes after the terminal is given back.
    const std::size_t restored = p.out.rfind("\x1b[?1049l");
    const std::size_t said = p.out.rfind("Not saved");
    ASSERT_NE(said, std::string::npos) << "no line after the end";
    EXPECT_TRUE(restored != std::string::npos && restored < said) << "said before the terminal was given back";
}

// tmux-256color and screen lack background-colour erase, so the cells
// beyond the picture are painted with blanks: never more than a real
// screen could show.
TEST_F(Wait, AHugeWindowIsAnsweredInBoundedMemory)
{
    if (relcheck::SANITIZED)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    ptyrun::startopts_t o;
    o.aslimit = 256u << 20;
    ASSERT_TRUE(startmain(o, "screen"));
    for (int size : {30000, 65535}) {
        SCOPED_TRACE(size);
        const double start = ptyrun::nowms();
        ptyrun::resize(p, size, size);
        ptyrun::settle(p, 200, 2000, 20000);
        EXPECT_FALSE(p.ended) << "the program died at " << size << " x " << size;
        std::printf("answered a %d x %d window in %.0f ms (with the reading of its output)\n", size, size,
                    ptyrun::nowms() - start);
    }
    ASSERT_TRUE(resizeto(25, 80, MAINHELP));
    EXPECT_EQ(leave(), 0);
}

// A directory whose name holds a raw C1 byte (0x9B is CSI to an 8-bit
// terminal): the line after the end shows it as "?".
TEST_F(Wait, AControlByteInTheDirectoryNameNeverReachesTheTerminal)
{
    const std::string dir = tmp / "c1\x9b" "2Jraw";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    cfgtest::spit(dir + "/KOLP.CFG", CFG);
    ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, dir) && ptyrun::waitout(p, MAINHELP));
    ptyrun::send(p, "\x1b[21~");
    ASSERT_TRUE(ptyrun::finish(p));
    EXPECT_NE(p.out.find("Saved " + tmp.path + "/c1?2Jraw/KOLP.CFG"), std::string::npos) << p.out;
    std::string what;
    EXPECT_EQ(ptyrun::straycontrol(p.out, &what), std::string::npos) << what;
}

// --print to a terminal shows the file's control codes as ^X; to a pipe
// it stays byte for byte (tests/app/cli_test.cpp).
TEST_F(Wait, PrintToATerminalShowsControlCodesAsCaretLetters)
{
    cfgtest::spit(tmp / "KOLP.CFG", "BBS = Evil\x1b[2J\x07 Board\r\nSysOp = Caf\x82\r\n");
    ptyrun::startopts_t o;
    o.args = {"--print"};
    ASSERT_TRUE(ptyrun::start(p, ZAVUZED_BIN, tmp.path, "xterm-256color", "C.UTF-8", o));
    ASSERT_TRUE(ptyrun::finish(p));
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << "status " << p.status;
    EXPECT_NE(p.out.find("BBS = Evil^[[2J^G Board"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("SysOp = Caf\xC3\xA9"), std::string::npos) << "CP437 shown as the screens show it";
    std::string what;
    EXPECT_EQ(ptyrun::straycontrol(p.out, &what), std::string::npos) << what;
}

} // namespace
