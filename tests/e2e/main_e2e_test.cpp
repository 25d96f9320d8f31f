// The program end to end in a real terminal: start in a scratch directory,
// edit, save or abort, and what it leaves behind on disk and in the
// terminal.
#include "app/cfgtexts.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Starts the program and waits for the main screen (or a message over it).
void startmain(tmuxrun_t &t, runopts_t o = {})
{
    // A fatal failure in here returns from this helper alone; the calling test still runs its next
    // line.
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);
}

runopts_t withcfg(std::string cfg)
{
    runopts_t o;
    o.cfg = std::move(cfg);
    return o;
}

// The exit is waited for first, because the terminal can be judged only once the program has had
// its chance to put it back.
void expectclean(tmuxrun_t &t, int status = 0)
{
    ASSERT_EQ(waitexit(t), status) << screen(t);
    std::string why;
    EXPECT_TRUE(restored(t, &why)) << why;
}

// Counts the names directly in the directory without descending, so a temporary file left beside
// KOLP.CFG would change the number.
std::size_t entries(const fs::path &d)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
}

TEST(EndToEnd, TheMainScreenShowsInTheTerminal)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t, withcfg("BBS = The Board\r\nUseAnsi\r\n"));
    // The text startmain waits for is on row 2, so the rows below it may not be drawn yet. The
    // help bar is on the last of the 25 rows and is waited for before the snapshot.
    ASSERT_TRUE(waitrow(t, 24, "[Arrows]:Move")) << screen(t);
    auto r = rows(t);
    EXPECT_EQ(r[0], "   ZAVUZED - KOLP Installation  Version 1.01" + std::string(36, ' '));
    EXPECT_EQ(r[2], "───────────────────────── Main Configuration Screen ────────────────────────────");
    EXPECT_EQ(r[4], "                   BBS Name┐The Board" + std::string(43, ' '));
    // substr counts bytes, not cells: 18 blanks, 9 for the label, 3 for the UTF-8 box character
    // and 3 for Yes make 33.
    EXPECT_EQ(r[11].substr(0, 33), "                  Use ANSI?┤Yes");
    EXPECT_EQ(r[22], "          Protocol Programs┴───────────────► (Protocol Configuration Screen)    ");
    const std::string help = "[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit";
    EXPECT_EQ(r[24], " " + help + std::string(80 - 1 - help.size(), ' '));
    auto g = cells(t);
    EXPECT_EQ(pcattr(g[0][0]), 0x1F);
    // Labels end at column 26, the line character is in column 27 and values begin in 28. BBS Name
    // has 8 characters and so starts at 19; SysOp Name has 10 and starts at 17.
    EXPECT_EQ(pcattr(g[4][19]), 0x70) << "the bar starts on BBS Name";
    EXPECT_EQ(pcattr(g[5][17]), 0x04);
    EXPECT_EQ(pcattr(g[5][27]), 0x0C);
    EXPECT_EQ(pcattr(g[4][28]), 0x0E);
    // The foreground of a blank cannot be seen, so the mask drops it and only the background is
    // compared.
    EXPECT_EQ(pcattr(g[3][40]) & 0xF0, 0x00) << "a blank on black";
    sendkeys(t, {"Escape"});
    expectclean(t);
}

TEST(EndToEnd, EditsAndF10WriteTheFileByteForByte)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t, withcfg("bbs = Old\r\n; a comment\r\nRecurse\r\n"));
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "Edit BBS name and press [Enter]")) << screen(t);
    // Three backspaces remove exactly "Old"; one fewer would leave a letter in front of the new
    // name.
    backspaces(t, 3);
    sendtext(t, "My Board");
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "[Arrows]:Move")) << screen(t);
    // Keys count entries, not rows: three Downs take the bar from row 4 to row 9, past the rows
    // that hold no entry. The path is typed in lower case and must be shown and saved in upper
    // case.
    sendkeys(t, {"Down", "Down", "Down", "Enter"}); // Reachiving Work Directory
    ASSERT_TRUE(waitrow(t, 24, "Edit temporary work path")) << screen(t);
    sendtext(t, "c:\\bbs\\work");
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 9, "C:\\BBS\\WORK")) << screen(t);
    sendkeys(t, {"Right", "Enter"}); // Use ANSI? by Right, which moves like Down
    ASSERT_TRUE(waitrow(t, 11, "Yes")) << screen(t);
    sendkeys(t, {"Down", "Down", "Down", "Down", "Enter"}); // Method Input Timeout
    ASSERT_TRUE(waitrow(t, 24, "Edit seconds before input time-out")) << screen(t);
    sendkeys(t, {"BSpace"});
    sendtext(t, "120");
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 16, "Timeout┤120")) << screen(t);
    sendkeys(t, {"F10"});
    expectclean(t);
    // Each pair names a line of the default file and the text expected there instead. Recurse was
    // never touched on the screen; it has to be carried over from the old file.
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), defaultswith({{1, "BBS = My Board"},
                                                          {3, "UseAnsi"},
                                                          {4, "Recurse"},
                                                          {5, "DetectWait = 120"},
                                                          {8, "WorkPath = C:\\BBS\\WORK"}}));
    EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), "bbs = Old\r\n; a comment\r\nRecurse\r\n") << "the comment is kept";
    // KOLP.CFG and KOLP.BAK, with nothing else left over from the save.
    EXPECT_EQ(entries(t.dir), 2u);
}

TEST(EndToEnd, EscAfterEditsLeavesTheFileAsItWasOrAbsent)
{
    NEED_TMUX();
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "file present" : "no file");
        // Mixed line endings, a comment, an empty line and a lower-case keyword: if the program
        // rewrote the file in its own form, the bytes would differ.
        const std::string old = "BBS = Kept\n;not canonical\r\n\r\nuseansi\r\n";
        tmuxrun_t t;
        runopts_t o;
        if (present)
            o.cfg = old;
        startmain(t, o);
        sendkeys(t, {"Enter"});
        ASSERT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
        sendtext(t, "zzz");
        sendkeys(t, {"Enter", "Down", "Down", "Down", "Down", "Enter"});
        // The same key press toggles in opposite directions: the file turns Use ANSI? on, so it
        // goes to No, while the default is off and goes to Yes. Waiting for it proves that there
        // was an edit for Escape to discard.
        ASSERT_TRUE(waitrow(t, 11, present ? "No " : "Yes")) << screen(t);
        sendkeys(t, {"Escape"});
        expectclean(t);
        // An absent file reads as nullopt, which differs from an empty one. The entry count also
        // rules out a KOLP.BAK made on the way out.
        EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), present ? std::optional<std::string>(old) : std::nullopt);
        EXPECT_EQ(entries(t.dir), present ? 1u : 0u);
    }
}

TEST(EndToEnd, AFileOnlyOnPathIsShownAndSavedToTheWorkingDirectory)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    fs::path far = fs::temp_directory_path() / ("zavuzed-far-" + std::to_string(::getpid()));
    fs::create_directories(far);
    const std::string farcfg = "BBS = Far Board\r\nDetectWait = 15\r\n";
    ASSERT_TRUE(putfile(far / "KOLP.CFG", farcfg));
    // No o.cfg is set, so the scratch directory starts without a KOLP.CFG and the one on PATH is
    // the one to be found. The system directories follow it so that ordinary commands still
    // resolve.
    o.path = far.string() + ":/usr/bin:/bin";
    startmain(t, o);
    EXPECT_TRUE(waitrow(t, 4, "Far Board")) << screen(t);
    EXPECT_TRUE(waitrow(t, 16, "┤15")) << screen(t);
    sendkeys(t, {"F10"});
    expectclean(t);
    EXPECT_EQ(readfile(far / "KOLP.CFG"), farcfg) << "the copy on PATH stays as it was";
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), defaultswith({{1, "BBS = Far Board"}, {5, "DetectWait = 15"}}));
    std::error_code ec;
    fs::remove_all(far, ec);
}

TEST(EndToEnd, ABadFifthLineIsReportedAndTheOriginalKeptAsBak)
{
    NEED_TMUX();
    tmuxrun_t t;
    startmain(t, withcfg(BADFIFTH));
    ASSERT_TRUE(waituntil(t, [](const auto &r) { return flat(r).find("unknown keyword") != std::string::npos; }))
        << screen(t);
    std::string s = flat(rows(t));
    EXPECT_NE(s.find("stopped at line 5"), std::string::npos) << s;
    EXPECT_NE(s.find("settings after that line were not read"), std::string::npos) << s;
    EXPECT_NE(s.find((t.dir / "KOLP.CFG").string()), std::string::npos) << s;
    EXPECT_NE(s.find("Press [Enter] when ready"), std::string::npos) << s;
    // Each of these would do harm if it got through to the main screen: Escape would end the
    // program, Down would move the bar and F10 would save. The bar's colour on BBS Name is checked
    // further down.
    sendkeys(t, {"Escape", "Down", "F10"}); // only Enter closes it
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    ASSERT_TRUE(waitrow(t, 4, "Board")) << screen(t);
    auto r = rows(t);
    // The settings ahead of the bad line took effect, on rows 5, 11 and 16; Recurse on row 17
    // keeps its default.
    EXPECT_NE(r[5].find("Me"), std::string::npos) << screen(t);
    EXPECT_NE(r[11].find("Yes"), std::string::npos) << screen(t);
    EXPECT_NE(r[16].find("30"), std::string::npos) << screen(t);
    EXPECT_NE(r[17].find("No "), std::string::npos) << "Recurse came after the bad line";
    EXPECT_EQ(pcattr(cells(t)[4][19]), 0x70) << "the bar on the first entry, keys after the message";
    sendkeys(t, {"F10"});
    expectclean(t);
    // Nothing was edited, yet F10 still writes: the backup holds the original with its bad line,
    // and the new file holds only what was read.
    EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), BADFIFTH);
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), badfifthsaved());
}

// How a save can be made to fail here, as root or not: the scratch
// directory made immutable, else the program run as nobody in a directory
// only root may write.
enum class blocker_t { none, immutable, nobody };
// Finds out by trying. A chattr that reports success is not enough: a file must also fail to open
// in the probe directory, otherwise the result stays none and running as nobody is tried next.
// That second way needs root, since only root can switch to another user here.
blocker_t findblocker()
{
    fs::path probe = fs::temp_directory_path() / ("zavuzed-probe-" + std::to_string(::getpid()));
    fs::create_directories(probe);
    blocker_t b = blocker_t::none;
    std::string q = "'" + probe.string() + "'";
    if (std::system(("chattr +i " + q + " 2>/dev/null").c_str()) == 0) {
        std::FILE *f = std::fopen((probe / "x").c_str(), "w");
        bool blocked = f == nullptr;
        if (f)
            std::fclose(f);
        // The flag has to come off before the clean-up below, because an immutable directory
        // cannot be emptied or removed.
        std::system(("chattr -i " + q + " 2>/dev/null").c_str());
        if (blocked)
            b = blocker_t::immutable;
    }
    if (b == blocker_t::none && ::geteuid() == 0 &&
        std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null") == 0)
        b = blocker_t::nobody;
    std::error_code ec;
    fs::remove_all(probe, ec);
    return b;
}

TEST(EndToEnd, AFailedSaveIsReportedAndTheNextF10Saves)
{
    NEED_TMUX();
    blocker_t how = findblocker();
    if (how == blocker_t::none)
        GTEST_SKIP() << "no way to make a save fail here: chattr +i does not work and we cannot run as nobody";
    tmuxrun_t t;
    runopts_t o = withcfg("BBS = Old\r\n");
    // The user is fixed when the program starts, so this comes before startmain; the directory is
    // closed only afterwards, with the program already running.
    if (how == blocker_t::nobody)
        o.runas = "nobody";
    startmain(t, o);
    if (how == blocker_t::immutable) {
        ASSERT_TRUE(freeze(t, t.dir));
    } else {
        // The file itself may be replaced by nobody; only the directory refuses.
        fs::permissions(t.dir / "KOLP.CFG", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                ~fs::perms::others_exec);
        // The directory becomes 0755: nobody may list and enter it but can neither create nor
        // rename a file there, although KOLP.CFG itself is 0666.
        fs::permissions(t.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }

    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
    backspaces(t, 3);
    sendtext(t, "Edited");
    sendkeys(t, {"Enter", "Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(waitrow(t, 11, "Yes")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_TRUE(waitfor(t, "Save failed")) << screen(t);
    std::string s = flat(rows(t));
    EXPECT_NE(s.find("changes are kept"), std::string::npos) << s;
    EXPECT_NE(s.find((t.dir / "KOLP.CFG").string()), std::string::npos) << s;
    EXPECT_FALSE(ended(t));
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Save failed")) << screen(t);
    // The edits must survive in memory while the file on disk still has its old bytes.
    ASSERT_TRUE(waitrow(t, 4, "Edited")) << screen(t);
    EXPECT_NE(rows(t)[11].find("Yes"), std::string::npos) << screen(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), "BBS = Old\r\n");

    // The obstacle is removed while the same program keeps running, so the second F10 must save
    // the edits made before the failure, without any retyping.
    if (how == blocker_t::immutable)
        ASSERT_TRUE(freeze(t, t.dir, false));
    else
        fs::permissions(t.dir, fs::perms::all);
    sendkeys(t, {"F10"});
    expectclean(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), defaultswith({{1, "BBS = Edited"}, {3, "UseAnsi"}}));
}

TEST(EndToEnd, AFileThatCannotBeReadIsNamedBeforeTheDefaultsShow)
{
    NEED_TMUX();
    // Root can read a file whatever its mode, so the refusal can be produced only by running the
    // program as another user.
    if (::geteuid() != 0 || std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv, to run as a user who may not read the file";
    tmuxrun_t t;
    runopts_t o = withcfg("BBS = Secret\r\n");
    o.cfgmode = fs::perms::none;
    o.runas = "nobody";
    startmain(t, o);
    ASSERT_TRUE(waituntil(t, [](const auto &r) { return flat(r).find("could not be read") != std::string::npos; }))
        << screen(t);
    std::string s = flat(rows(t));
    EXPECT_NE(s.find((t.dir / "KOLP.CFG").string() + " could not be read: Permission denied"), std::string::npos)
        << s;
    EXPECT_NE(s.find("defaults"), std::string::npos) << s;
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "could not be read")) << screen(t);
    EXPECT_EQ(rows(t)[4], "                   BBS Name┐" + std::string(52, ' ')) << "the default: no name";
    sendkeys(t, {"Escape"});
    expectclean(t);
    // This test runs as root and can therefore still read the file with mode 0 to compare it.
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), "BBS = Secret\r\n");
}

TEST(EndToEnd, WithoutATerminalItSaysWhyAndEndsWithStatusOne)
{
    fs::path err = fs::temp_directory_path() / ("zavuzed-noterm-" + std::to_string(::getpid()));
    // No tmux is needed, as the point is that input, output and errors are all something other
    // than a terminal. The message is collected from the error stream.
    std::string cmd = std::string("cd / && ") + ZAVUZED_BIN + " </dev/null >/dev/null 2>" + err.string();
    int st = std::system(cmd.c_str());
    // The exit status has a meaning only if the command ended by exiting, so that is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    std::string text = readfile(err).value_or("");
    fs::remove(err);
    // rfind with position 0 matches only at the very start, so this tests the prefix; the count
    // then demands exactly one line.
    EXPECT_EQ(text.rfind("zavuzed: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

} // namespace

namespace {

// A screen reader follows the terminal's cursor: hidden, it stands on the
// first character of the barred entry's label, and on a sub-screen's.
TEST(EndToEnd, TheHiddenCursorFollowsTheBar)
{
    NEED_TMUX();
    tmuxrun_t t;
    ASSERT_TRUE(start(t, {})) << t.err;
    ASSERT_TRUE(waitrow(t, 24, "[F10]:Save/Exit")) << screen(t);
    // Asks for the cursor afresh on each poll and ignores the rows passed in, since the cursor can
    // settle later than the text. The row comes first, then the column, and the cursor must be
    // hidden as well.
    auto at = [&t](int y, int x) {
        return waituntil(t, [&](const std::vector<std::string> &) {
            termflags_t f = termflags(t);
            return f.y == y && f.x == x && !f.cursor;
        });
    };
    EXPECT_TRUE(at(4, 19)) << "BBS Name: " << termflags(t).y << "," << termflags(t).x;
    sendkeys(t, {"Down"});
    EXPECT_TRUE(at(5, 17)) << "SysOp Name: " << termflags(t).y << "," << termflags(t).x;
    sendkeys(t, {"Up"});
    EXPECT_TRUE(at(4, 19)) << "back on BBS Name: " << termflags(t).y << "," << termflags(t).x;
    // BBS Name is the first entry, so Up wraps round to the last one, Protocol Programs.
    sendkeys(t, {"Up", "Enter"}); // the protocol screen
    ASSERT_TRUE(waitfor(t, "Protocol Configuration Screen")) << screen(t);
    EXPECT_TRUE(at(4, 1)) << "number 1: " << termflags(t).y << "," << termflags(t).x;
    // F10 leaves the protocol screen for the main one, where Escape then ends the program.
    sendkeys(t, {"F10", "Escape"});
    EXPECT_EQ(waitexit(t), 0);
}

} // namespace
