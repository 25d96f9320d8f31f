// The command line with a terminal: the editor at a PLACE, the line the
// program leaves once the terminal is given back, and --print against
// what F10 then saves.
#include "app/cfgtexts.h"
#include "app/runprog.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// A directory of the test's own, outside the run's working directory, that
// exists before the program starts.
struct placedir_t {
    // Stays empty when mkdtemp fails, and the destructor's remove_all on an empty path then
    // removes nothing.
    fs::path dir;
    placedir_t()
    {
        // mkdtemp replaces the six X's in the buffer it is given, so the string must be writable,
        // and dir is taken from it only after the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "zavuzed-place.XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            dir = tmpl;
    }
    ~placedir_t()
    {
        // The overload with an error code does not throw for a failed removal; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Counts what lies directly in `d`, files and directories alike, so a stray copy or temporary file
// shows up as one too many. A directory that does not exist makes the iterator throw.
std::size_t entries(const fs::path &d)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
}

// The program has ended and given the terminal back, and its last words
// stand on the normal screen.
void endswith(tmuxrun_t &t, const std::string &line)
{
    // A failed ASSERT here leaves only this helper; the calling test goes on with its own checks.
    ASSERT_EQ(waitexit(t), 0) << screen(t);
    std::string why;
    EXPECT_TRUE(restored(t, &why)) << why;
    EXPECT_FALSE(termflags(t).alternate);
    EXPECT_TRUE(waitfor(t, line)) << screen(t);
}

TEST(CommandLine, F10SaysWhereItSavedOnceTheTerminalIsBack)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    // Already in the form a save writes, so no copy is due; the check for "kept" below depends on
    // that.
    o.cfg = defaultswith({{1, "BBS = Board"}});
    ASSERT_TRUE(start(t, o)) << t.err;
    sendkeys(t, {"F10"});
    endswith(t, "Saved " + (t.dir / "KOLP.CFG").string());
    EXPECT_EQ(screen(t).find("Not saved"), std::string::npos) << screen(t);
    EXPECT_EQ(screen(t).find("kept"), std::string::npos) << "no copy was made: " << screen(t);
}

TEST(CommandLine, EscSaysNotSaved)
{
    NEED_TMUX();
    for (bool nomouse : {false, true}) {
        SCOPED_TRACE(nomouse ? "--no-mouse" : "no options");
        tmuxrun_t t;
        runopts_t o;
        o.cfg = "BBS = Board\r\n";
        if (nomouse)
            o.args = {"--no-mouse"};
        ASSERT_TRUE(start(t, o)) << t.err;
        ASSERT_TRUE(waitrow(t, 4, "Board")) << screen(t);
        sendkeys(t, {"Escape"});
        endswith(t, "Not saved");
        // The search is case-sensitive: the small s in "Not saved" does not match "Saved".
        EXPECT_EQ(screen(t).find("Saved"), std::string::npos) << screen(t);
        // A save would have written the default lines out as well, so finding this single line
        // again shows the file was not rewritten.
        EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), "BBS = Board\r\n");
    }
}

TEST(CommandLine, ASaveOverABadFileSaysWhereTheCopyIs)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = BADFIFTH;
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"F10"});
    endswith(t, "Saved " + (t.dir / "KOLP.CFG").string());
    // Only the first part is waited for; the full wording is checked on the joined rows, where a
    // wrap cannot split it.
    EXPECT_TRUE(waitfor(t, (t.dir / "KOLP.BAK").string() + " kept (the file as it was,")) << screen(t);
    std::string lines; // the rows run together, as the terminal wrapped the long line
    for (const std::string &r : rows(t))
        lines += r;
    EXPECT_NE(lines.find("KOLP.BAK kept (the file as it was, with the lines that were not read)"), std::string::npos)
        << screen(t);
}

TEST(CommandLine, PrintShowsByteForByteWhatF10Saves)
{
    NEED_TMUX();
    // A sample that cannot be read becomes an empty string, which the next line turns into a
    // failure instead of a comparison of an empty configuration.
    std::string sample = testcommon::readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
    ASSERT_FALSE(sample.empty());
    // The untidy file mixes bare line feeds with CRLF and small with capital keywords, so its
    // saved text has to come from the settings read, not from the layout of the file.
    struct {
        const char *what;
        std::optional<std::string> cfg;
        bool message; // the run starts with the bad-line message
    } cases[] = {
        {"the sample", sample, false},
        {"no file", std::nullopt, false},
        {"an untidy file", "\tbbs =  Old   Board;x\n\n;c\r\nDEFINEARC = zip\r\nArcCmd = a |\r\n b\r\n", false},
        {"a bad fifth line", BADFIFTH, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tmuxrun_t t;
        runopts_t o;
        o.cfg = c.cfg;
        ASSERT_TRUE(start(t, o)) << t.err;
        // Has to run before F10: afterwards --print would read the file just saved, not the one
        // the editor started from.
        testcommon::ran_t printed = testcommon::runzavuzed({"--print"}, t.dir);
        ASSERT_FALSE(printed.out.empty()) << printed.err;
        if (c.message) {
            ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
            sendkeys(t, {"Enter"});
            ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
        }
        ASSERT_TRUE(waitrow(t, 24, "[F10]:Save/Exit")) << screen(t);
        sendkeys(t, {"F10"});
        endswith(t, "Saved ");
        // A file that is absent never equals the text, so the case without a file also proves that
        // F10 creates one.
        EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), printed.out);
    }
}

TEST(CommandLine, ADirectoryIsReadAndSavedInsteadOfTheCurrentOne)
{
    NEED_TMUX();
    for (const char *name : {"KOLP.CFG", "kolp.cfg"}) {
        SCOPED_TRACE(name);
        placedir_t p;
        ASSERT_FALSE(p.dir.empty());
        ASSERT_TRUE(putfile(p.dir / name, defaultswith({{1, "BBS = Placed"}})));
        tmuxrun_t t;
        runopts_t o;
        // A different board name in the working directory tells the two files apart: row 4 would
        // show "Current" if the argument were ignored.
        o.cfg = "BBS = Current\r\n";
        o.args = {p.dir.string()};
        ASSERT_TRUE(start(t, o)) << t.err;
        ASSERT_TRUE(waitrow(t, 4, "Placed")) << screen(t);
        sendkeys(t, {"F10"});
        endswith(t, "Saved " + (p.dir / name).string());
        EXPECT_EQ(readfile(p.dir / name), defaultswith({{1, "BBS = Placed"}}));
        EXPECT_EQ(entries(p.dir), 1u) << "saved over the file found, under its own name, nothing to keep";
        EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), "BBS = Current\r\n");
        EXPECT_EQ(entries(t.dir), 1u);
    }
}

TEST(CommandLine, ADirectoryWithoutTheFileReadsFromPathAndSavesIntoIt)
{
    NEED_TMUX();
    placedir_t p, far;
    ASSERT_TRUE(putfile(far.dir / "KOLP.CFG", "BBS = Far\r\n"));
    tmuxrun_t t;
    runopts_t o;
    o.args = {p.dir.string()};
    // far.dir comes first in PATH, and p.dir holds no file of its own, so "Far" on the screen can
    // only have come through PATH.
    o.path = far.dir.string() + ":/usr/bin:/bin";
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitrow(t, 4, "Far")) << screen(t);
    sendkeys(t, {"F10"});
    endswith(t, "Saved " + (p.dir / "KOLP.CFG").string());
    // The one line read comes back as the full set of default lines with the BBS line replaced,
    // while the file it was read from keeps its short form.
    EXPECT_EQ(readfile(p.dir / "KOLP.CFG"), defaultswith({{1, "BBS = Far"}}));
    EXPECT_EQ(readfile(far.dir / "KOLP.CFG"), "BBS = Far\r\n");
    EXPECT_EQ(entries(t.dir), 0u);
}

TEST(CommandLine, AFileIsReadAndSavedUnderItsOwnName)
{
    NEED_TMUX();
    placedir_t p;
    ASSERT_TRUE(putfile(p.dir / "node2.cfg", defaultswith({{1, "BBS = Node Two"}})));
    // A decoy: naming a file must not fall back to the KOLP.CFG beside it.
    ASSERT_TRUE(putfile(p.dir / "KOLP.CFG", "BBS = Not this one\r\n"));
    tmuxrun_t t;
    runopts_t o;
    o.args = {(p.dir / "node2.cfg").string()};
    ASSERT_TRUE(start(t, o)) << t.err;
    ASSERT_TRUE(waitrow(t, 4, "Node Two")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
    // Typed without clearing the field first, so it is added to the old name: "Node Two" becomes
    // "Node Two B".
    sendtext(t, " B");
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitrow(t, 4, "Node Two B")) << screen(t);
    sendkeys(t, {"F10"});
    endswith(t, "Saved " + (p.dir / "node2.cfg").string());
    EXPECT_EQ(readfile(p.dir / "node2.cfg"), defaultswith({{1, "BBS = Node Two B"}}));
    EXPECT_EQ(readfile(p.dir / "KOLP.CFG"), "BBS = Not this one\r\n");
    // The two files put there at the start; node2.cfg was in saved form, so no copy joins them.
    EXPECT_EQ(entries(p.dir), 2u);
    EXPECT_EQ(entries(t.dir), 0u);
}

TEST(CommandLine, ABadFileGivenByItsPathIsKeptBesideIt)
{
    NEED_TMUX();
    placedir_t p;
    ASSERT_TRUE(putfile(p.dir / "node2.cfg", BADFIFTH));
    tmuxrun_t t;
    runopts_t o;
    o.args = {(p.dir / "node2.cfg").string()};
    ASSERT_TRUE(start(t, o)) << t.err;
    // The message names KOLP.CFG even though the file being read is node2.cfg.
    ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"Enter"});
    ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    sendkeys(t, {"F10"});
    endswith(t, "Saved " + (p.dir / "node2.cfg").string());
    EXPECT_EQ(readfile(p.dir / "node2.cfg"), badfifthsaved());
    // The copy takes the file's own stem in capitals: node2.cfg gives NODE2.BAK.
    EXPECT_EQ(readfile(p.dir / "NODE2.BAK"), BADFIFTH) << "its own series, not KOLP.CFG's";
    EXPECT_EQ(entries(p.dir), 2u);
    EXPECT_EQ(entries(t.dir), 0u) << "nothing lands in the directory it was started in";
}

TEST(CommandLine, AMissingPlaceLeavesTheTerminalAlone)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.args = {"/nonexistent/KOLP.CFG"};
    // The program ends with an error before it draws a screen, so there is no start to wait for.
    o.waitstart = false;
    ASSERT_TRUE(start(t, o)) << t.err;
    // endswith() expects status 0, so its checks of the terminal are made separately here for
    // status 2.
    ASSERT_EQ(waitexit(t), 2) << screen(t);
    EXPECT_TRUE(waitfor(t, "zavuzed: /nonexistent/KOLP.CFG: No such file or directory")) << screen(t);
    EXPECT_FALSE(termflags(t).alternate);
    std::string why;
    EXPECT_TRUE(restored(t, &why)) << why;
    EXPECT_EQ(entries(t.dir), 0u);
}

} // namespace
