// Another program's change to KOLP.CFG while the editor is open, and the
// copies a save keeps: through the real program in a terminal, each way
// another program can change the file, two editors on one file, a save
// whose directory cannot be synced, and a save cut short by a signal.
#include "app/cfgtexts.h"
#include "e2e/fault/fault.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// As a save writes it, so that a save over it keeps nothing of its own.
const std::string OLDCFG = defaultswith({{1, "BBS = Old Board"}, {3, "UseAnsi"}});
constexpr uid_t NOBODY = 65534;

// Replaces the BBS name on the main screen with `name`.
void editbbs(tmuxrun_t &t, const std::string &name)
{
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
    backspaces(t, 40);
    sendtext(t, name);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "[Arrows]:Move")) << screen(t);
    ASSERT_TRUE(waitrow(t, 4, name)) << screen(t);
}

mode_t modeof(const fs::path &p)
{
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> tempfiles(const fs::path &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

// One way for another program to change KOLP.CFG: what it does, and the
// file it leaves (none: it removed it).
struct change_t {
    const char *name;
    std::optional<std::string> before; // KOLP.CFG at start; none: no file
    const char *says;                  // how the message puts it
    std::function<void(const fs::path &cfg)> act;
    std::optional<std::string> after;
};

const change_t changes[] = {
    {"a line appended", OLDCFG, "has changed",
     [](const fs::path &cfg) {
         int fd = ::open(cfg.c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         std::string line = "DefineProtocol = Zmodem [PORT] [FILE]\r\n";
         ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
         ::close(fd);
     },
     OLDCFG + "DefineProtocol = Zmodem [PORT] [FILE]\r\n"},
    {"rewritten in place with the same size and time", OLDCFG, "has changed",
     [](const fs::path &cfg) {
         struct stat st{};
         ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
         int fd = ::open(cfg.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "Odd", 3, 6), 3);
         ::close(fd);
         const struct timespec times[2] = {st.st_atim, st.st_mtim}; // touch -r
         ASSERT_EQ(::utimensat(AT_FDCWD, cfg.c_str(), times, 0), 0);
     },
     defaultswith({{1, "BBS = Odd Board"}, {3, "UseAnsi"}})},
    {"removed", OLDCFG, "has removed", [](const fs::path &cfg) { ASSERT_TRUE(fs::remove(cfg)); }, std::nullopt},
    {"created where there was none", std::nullopt, "has created",
     [](const fs::path &cfg) { ASSERT_TRUE(putfile(cfg, "BBS = Their Board\r\n")); }, "BBS = Their Board\r\n"},
    {"replaced by a rename", OLDCFG, "has changed",
     [](const fs::path &cfg) {
         fs::path next = cfg.parent_path() / "KOLP.new";
         ASSERT_TRUE(putfile(next, "BBS = Renamed Board\r\nRecurse\r\n"));
         fs::rename(next, cfg);
     },
     "BBS = Renamed Board\r\nRecurse\r\n"},
};

TEST(ChangedFile, EachChangeIsNamedEnterKeepsTheEditsAndF10KeepsTheOtherVersion)
{
    NEED_TMUX();
    for (const change_t &c : changes) {
        SCOPED_TRACE(c.name);
        tmuxrun_t t;
        runopts_t o;
        o.cfg = c.before;
        ASSERT_TRUE(start(t, o)) << t.err;
        ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);
        editbbs(t, "Edited Board");
        const fs::path cfg = t.dir / "KOLP.CFG";
        c.act(cfg);

        sendkeys(t, {"F10"});
        ASSERT_TRUE(waitfor(t, "KOLP.CFG changed")) << screen(t);
        std::string said = flat(t);
        EXPECT_NE(said.find("Another program " + std::string(c.says) + " " + cfg.string()), std::string::npos) << said;
        EXPECT_NE(said.find("Press [Enter] or [F10]"), std::string::npos) << said;
        if (c.after) {
            EXPECT_NE(said.find("first kept as KOLP.BAK"), std::string::npos) << said;
        }
        EXPECT_EQ(readfile(cfg), c.after) << "nothing is written before the sysop chooses";

        sendkeys(t, {"Enter"});
        ASSERT_TRUE(waitgone(t, "KOLP.CFG changed")) << screen(t);
        EXPECT_NE(rows(t)[4].find("Edited Board"), std::string::npos) << screen(t);
        EXPECT_NE(rows(t)[11].find(c.before ? "Yes" : "No"), std::string::npos) << "as read at start";
        EXPECT_EQ(readfile(cfg), c.after);
        EXPECT_FALSE(fs::exists(t.dir / "KOLP.BAK"));

        sendkeys(t, {"F10"});
        ASSERT_TRUE(waitfor(t, "KOLP.CFG changed")) << screen(t);
        sendkeys(t, {"F10"});
        ASSERT_EQ(waitexit(t), 0) << screen(t);
        std::string saved = readfile(cfg).value_or("");
        EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), "BBS = Edited Board\r\n");
        EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), c.after) << "the other version, byte for byte";
        EXPECT_FALSE(fs::exists(t.dir / "KOLP.B01"));
        EXPECT_EQ(tempfiles(t.dir), std::vector<std::string>{});
    }
}

// A bad line (so a copy is due) in a file only its owner may read; the
// copy keeps what the file had, and a link named KOLP.BAK is neither
// followed nor replaced: the copy takes the next name.
TEST(ChangedFile, TheCopyHasTheModeAndOwnerOfTheFileAndALinkThereStays)
{
    NEED_TMUX();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file another owner";
    tmuxrun_t t;
    runopts_t o;
    o.cfg = BADFIFTH;
    o.waitstart = false;
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
    const fs::path cfg = t.dir / "KOLP.CFG", outside = t.ctl / "elsewhere";
    ASSERT_TRUE(putfile(outside, "not for the old configuration\n"));
    fs::create_symlink(outside, t.dir / "KOLP.BAK");
    ASSERT_EQ(::chown(cfg.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(cfg.c_str(), 0600), 0);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);

    EXPECT_TRUE(fs::is_symlink(t.dir / "KOLP.BAK"));
    const fs::path bak = t.dir / "KOLP.B01";
    EXPECT_FALSE(fs::is_symlink(bak));
    EXPECT_EQ(readfile(bak), BADFIFTH);
    EXPECT_EQ(readfile(outside), "not for the old configuration\n");
    struct stat st{};
    ASSERT_EQ(::stat(bak.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, NOBODY);
    EXPECT_EQ(modeof(cfg), 0600u);
    EXPECT_EQ(readfile(cfg), badfifthsaved());
}

// Two editors on one file with a bad line: the first saves (KOLP.BAK is
// the original); the second is told, and saving anyway loses neither
// version and writes over no copy: KOLP.BAK still the original, KOLP.B01
// the original as the second read it, KOLP.B02 the first one's save.
TEST(ChangedFile, TwoEditorsOnOneBadFileLoseNothing)
{
    NEED_TMUX();
    tmuxrun_t a, b;
    runopts_t oa;
    oa.cfg = BADFIFTH;
    oa.waitstart = false;
    ASSERT_TRUE(start(a, oa)) << a.err;
    ASSERT_TRUE(waitfor(a, "Reading KOLP.CFG")) << screen(a);
    const fs::path cfg = a.dir / "KOLP.CFG";
    ASSERT_EQ(::chmod(cfg.c_str(), 0640), 0);
    bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(cfg.c_str(), NOBODY, NOBODY), 0);
    }
    runopts_t ob;
    ob.bin = "/bin/sh";
    ob.args = {"-c", "cd '" + a.dir.string() + "' && exec '" ZAVUZED_BIN "'"};
    ob.waitstart = false;
    ASSERT_TRUE(start(b, ob)) << b.err;
    ASSERT_TRUE(waitfor(b, "Reading KOLP.CFG")) << screen(b);

    sendkeys(a, {"Enter"});
    ASSERT_TRUE(waitgone(a, "Reading KOLP.CFG")) << screen(a);
    editbbs(a, "From A");
    sendkeys(a, {"F10"});
    ASSERT_EQ(waitexit(a), 0) << screen(a);
    const std::string asaved = readfile(cfg).value_or("");
    ASSERT_EQ(asaved.substr(0, asaved.find('\n') + 1), "BBS = From A\r\n");
    ASSERT_EQ(readfile(a.dir / "KOLP.BAK"), BADFIFTH);

    sendkeys(b, {"Enter"});
    ASSERT_TRUE(waitgone(b, "Reading KOLP.CFG")) << screen(b);
    editbbs(b, "From B");
    sendkeys(b, {"F10"});
    ASSERT_TRUE(waitfor(b, "KOLP.CFG changed")) << screen(b);
    std::string said = flat(b);
    EXPECT_NE(said.find("Another program has changed " + cfg.string()), std::string::npos) << said;
    EXPECT_NE(said.find("as it was read is first kept as KOLP.B01"), std::string::npos) << said;
    EXPECT_NE(said.find("as it is now as KOLP.B02"), std::string::npos) << said;
    sendkeys(b, {"F10"});
    ASSERT_EQ(waitexit(b), 0) << screen(b);

    std::string bsaved = readfile(cfg).value_or("");
    EXPECT_EQ(bsaved.substr(0, bsaved.find('\n') + 1), "BBS = From B\r\n");
    EXPECT_EQ(readfile(a.dir / "KOLP.BAK"), BADFIFTH) << "the lines after the bad one";
    EXPECT_EQ(readfile(a.dir / "KOLP.B01"), BADFIFTH) << "the version the second editor read";
    EXPECT_EQ(readfile(a.dir / "KOLP.B02"), asaved) << "the first editor's save";
    for (const char *n : {"KOLP.BAK", "KOLP.B01", "KOLP.B02"})
        EXPECT_EQ(modeof(a.dir / n), 0640u) << n;
    if (root) {
        struct stat st{};
        ASSERT_EQ(::stat((a.dir / "KOLP.BAK").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, NOBODY);
        EXPECT_EQ(st.st_gid, NOBODY);
    }
    EXPECT_EQ(tempfiles(a.dir), std::vector<std::string>{});
}

// The directory cannot be synced after the rename: the sysop is told the
// file was replaced but not confirmed; each retry saves again without
// taking our own file for another program's, and KOLP.BAK stays the
// original.
TEST(ChangedFile, AnUnconfirmedSaveSaysSoAndARetryKeepsKolpBak)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = BADFIFTH;
    o.env = withfault("dirsync:2");
    o.waitstart = false;
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    editbbs(t, "Retried");
    const fs::path cfg = t.dir / "KOLP.CFG";
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        sendkeys(t, {"F10"});
        ASSERT_TRUE(waitfor(t, "Save not confirmed")) << screen(t);
        std::string said = flat(t);
        EXPECT_NE(said.find(cfg.string() + " was replaced with your settings"), std::string::npos) << said;
        EXPECT_NE(said.find("could not confirm"), std::string::npos) << said;
        EXPECT_NE(said.find("Input/output error"), std::string::npos) << said;
        EXPECT_EQ(said.find("Nothing was saved"), std::string::npos) << said;
        EXPECT_EQ(said.find("another program"), std::string::npos) << said;
        EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), BADFIFTH);
        std::string now = readfile(cfg).value_or("");
        EXPECT_EQ(now.substr(0, now.find('\n') + 1), "BBS = Retried\r\n");
        sendkeys(t, {"Enter"});
        ASSERT_TRUE(waitgone(t, "Save not confirmed")) << screen(t);
        ASSERT_TRUE(waitrow(t, 4, "Retried")) << screen(t);
    }
    sendkeys(t, {"F10"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), BADFIFTH);
    EXPECT_FALSE(fs::exists(t.dir / "KOLP.B01"));
    EXPECT_EQ(tempfiles(t.dir), std::vector<std::string>{});
}

// Esc after a save the system could not confirm: the file was replaced
// all the same, and the line left after the end must not say otherwise.
TEST(ChangedFile, EscAfterAnUnconfirmedSaveSaysTheFileWasReplaced)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = BADFIFTH;
    o.env = withfault("dirsync:1");
    o.waitstart = false;
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"F10"});
    ASSERT_TRUE(waitfor(t, "Save not confirmed")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Save not confirmed")) << screen(t);
    sendkeys(t, {"Escape"});
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    const fs::path cfg = t.dir / "KOLP.CFG";
    EXPECT_TRUE(waitfor(t, "Saved " + cfg.string() + " (not confirmed on disk)")) << screen(t);
    EXPECT_TRUE(waitfor(t, (t.dir / "KOLP.BAK").string() + " kept")) << screen(t);
    EXPECT_EQ(screen(t).find("Not saved"), std::string::npos) << screen(t);
}

// Where two names cannot be swapped in one step, the file is checked
// again right before the rename: the same saves keep the same versions.
TEST(ChangedFile, WithoutASwapTheChangedFileIsStillKept)
{
    NEED_TMUX();
    for (const change_t &c : {changes[0], changes[3]}) {
        SCOPED_TRACE(c.name);
        tmuxrun_t t;
        runopts_t o;
        o.cfg = c.before;
        o.env = withfault("noswap");
        ASSERT_TRUE(start(t, o)) << t.err;
        ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);
        editbbs(t, "No Swap");
        c.act(t.dir / "KOLP.CFG");
        sendkeys(t, {"F10"});
        ASSERT_TRUE(waitfor(t, "KOLP.CFG changed")) << screen(t);
        sendkeys(t, {"F10"});
        ASSERT_EQ(waitexit(t), 0) << screen(t);
        std::string saved = readfile(t.dir / "KOLP.CFG").value_or("");
        EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), "BBS = No Swap\r\n");
        EXPECT_EQ(readfile(t.dir / "KOLP.BAK"), c.after);
        EXPECT_EQ(tempfiles(t.dir), std::vector<std::string>{});
    }
}

// A signal while the new file is being written: the program ends as the
// signal says, the old file stays, and no temporary file is left.
TEST(ChangedFile, ASignalDuringASaveLeavesNoTemporaryFile)
{
    NEED_TMUX();
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        tmuxrun_t t;
        runopts_t o;
        o.cfg = OLDCFG;
        const fs::path mark = fs::temp_directory_path() / ("zavuzed-sync." + std::to_string(::getpid()));
        fs::remove(mark);
        o.env = withfault("slowsync:" + mark.string());
        ASSERT_TRUE(start(t, o)) << t.err;
        ASSERT_TRUE(waitfor(t, "Main Configuration Screen")) << screen(t);
        sendkeys(t, {"F10"});
        std::optional<std::string> pid;
        for (int i = 0; i < 500 && !(pid = readfile(mark)); ++i)
            ::usleep(10000);
        ASSERT_TRUE(pid) << "the save never reached its sync";
        fs::remove(mark);
        ASSERT_EQ(tempfiles(t.dir).size(), 1u) << "the save is under way";
        ASSERT_EQ(::kill(std::stoi(*pid), sig), 0);
        ASSERT_EQ(waitexit(t), 128 + sig) << screen(t);
        std::string why;
        EXPECT_TRUE(restored(t, &why)) << why;
        EXPECT_EQ(tempfiles(t.dir), std::vector<std::string>{});
        EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), OLDCFG);
    }
}

} // namespace
