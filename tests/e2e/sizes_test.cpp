// The program in terminals of other sizes than 80 x 25. At 80 x 24 every
// screen and window is the 80 x 25 picture less row 23, cell for cell
// (checked against a twin run at 80 x 25 given the same keys), and saves
// the same file; larger, the picture stands in the top-left corner; too
// small, a message waits that Ctrl-C leaves; and resizing in the middle of
// an edit changes nothing of what the sysop sees or saves.
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace e2e;

namespace {

const std::string CFG = "BBS = Sized Board\r\nSysop = Some One\r\nUseAnsi\r\n"
                        "DefineArc = Zip\r\n  ArcCmd = pkzip -a [FILE]\r\n"
                        "DefineProtocol = DSZ port [PORT] sz [FILE]\r\n";
const std::string BADCFG = "BBS = Sized Board\r\nNoSuchKeyword = 1\r\n";

std::string cellname(const cell_t &c)
{
    return "'" + c.ch + "' fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg) + (c.bold ? " bold" : "") +
           (c.reverse ? " reverse" : "") + (c.blink ? " blink" : "");
}

// Two cells look alike: the same character in the same colours, or both
// blank on the same background (a blank's foreground shows nothing). A
// blank in the default colours is one tmux's capture gives for a cell
// cleared rather than written, whatever its background: it matches any
// blank.
bool samecell(const cell_t &a, const cell_t &b)
{
    auto cleared = [](const cell_t &c) { return c.ch == " " && c.fg == -1 && c.bg == -1 && !c.reverse; };
    if (a.ch == " " && b.ch == " ")
        return cleared(a) || cleared(b) || (pcattr(a) & 0x70) == (pcattr(b) & 0x70);
    return a.ch == b.ch && pcattr(a) == pcattr(b);
}

// What the 80 x 24 run shows otherwise than the 80 x 25 run less its row
// 23 (its row 24 on the last row), cursor included; empty when nothing.
std::string shortdiff(tmuxrun_t &t24, tmuxrun_t &t25)
{
    grid_t g24 = cells(t24), g25 = cells(t25);
    for (int r = 0; r < 24; ++r) {
        int r25 = r < 23 ? r : 24;
        for (int c = 0; c < 80; ++c) {
            const cell_t &a = g24[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const cell_t &b = g25[static_cast<std::size_t>(r25)][static_cast<std::size_t>(c)];
            if (!samecell(a, b))
                return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": " + cellname(a) +
                       " where 80 x 25 shows " + cellname(b);
        }
    }
    termflags_t f24 = termflags(t24), f25 = termflags(t25);
    if (f24.cursor != f25.cursor)
        return std::string("the cursor is ") + (f24.cursor ? "shown" : "hidden");
    if (f25.cursor && (f24.x != f25.x || f24.y != (f25.y < 23 ? f25.y : f25.y - 1)))
        return "the cursor is at " + std::to_string(f24.x) + "," + std::to_string(f24.y) + " against " +
               std::to_string(f25.x) + "," + std::to_string(f25.y);
    return "";
}

// The same for two runs of the same size: cell for cell and the cursor.
std::string samediff(tmuxrun_t &a, tmuxrun_t &b)
{
    grid_t ga = cells(a), gb = cells(b);
    for (std::size_t r = 0; r < ga.size(); ++r)
        for (std::size_t c = 0; c < ga[r].size(); ++c)
            if (!samecell(ga[r][c], gb[r][c]))
                return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": " + cellname(ga[r][c]) +
                       " against " + cellname(gb[r][c]);
    termflags_t fa = termflags(a), fb = termflags(b);
    if (fa.cursor != fb.cursor || (fa.cursor && (fa.x != fb.x || fa.y != fb.y)))
        return "the cursors differ";
    return "";
}

// Waits until `diff` finds nothing; its last finding otherwise.
template <class D> std::string agree(D diff, ms timeout = 5000ms)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    std::string why;
    while (!(why = diff()).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(30ms);
    return why;
}

// The words on the screen, one blank between them.
std::string words(tmuxrun_t &t)
{
    std::istringstream in(screen(t));
    std::string out;
    for (std::string w; in >> w;)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

struct view_t {
    const char *name;
    const std::string *cfg;
    std::vector<std::string> keys; // from the first screen
    const char *shows;             // what the view shows when it is there
    bool shared = false;           // KOLP.CFG in a directory both runs are given, so that they name the same files
};

const std::vector<view_t> views = {
    {"the main screen", &CFG, {}, "Main Configuration Screen"},
    {"the colour screen", &CFG, {"Up", "Up", "Up", "Up", "Enter"}, "Color Configuration Screen"},
    {"the archiver list", &CFG, {"Up", "Up", "Up", "Enter"}, "Archiver Configuration Screen"},
    {"the archiver definition", &CFG, {"Up", "Up", "Up", "Enter", "Enter", "Enter"}, "[Enter]:Edit field"},
    {"the ignore screen", &CFG, {"Up", "Up", "Enter"}, "Ignore Files Configuration Screen"},
    {"the protocol screen", &CFG, {"Up", "Enter"}, "Protocol Configuration Screen"},
    {"the field editor", &CFG, {"Enter", "x"}, "Edit BBS name"},
    {"a message window", &BADCFG, {}, "when ready", true},
    {"the archive command help", &CFG, {"Up", "Up", "Up", "Enter", "Enter", "Enter", "Down", "Down", "Enter", "F1"},
     "Archive Command Help"},
    {"the protocol definition help", &CFG, {"Up", "Enter", "Enter", "F1"}, "Protocol Definition Help"},
};

// A directory both runs of a view are given as the place of KOLP.CFG.
struct shareddir_t {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zavuzed-sizes-" + std::to_string(::getpid()));
    shareddir_t() { std::filesystem::create_directories(dir); }
    ~shareddir_t()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Starts a run of `rows` rows for `v` and brings it there.
void reach(tmuxrun_t &t, const view_t &v, int rows)
{
    static shareddir_t shared;
    runopts_t o;
    if (v.shared) {
        ASSERT_TRUE(putfile(shared.dir / "KOLP.CFG", *v.cfg));
        o.args = {shared.dir.string()};
    } else {
        o.cfg = *v.cfg;
    }
    o.rows = rows;
    ASSERT_TRUE(start(t, o)) << t.err;
    sendkeys(t, v.keys);
    ASSERT_TRUE(waitfor(t, v.shows)) << screen(t);
}

TEST(Sizes, At80x24EveryViewIsThe80x25PictureLessRow23)
{
    NEED_TMUX();
    for (const view_t &v : views) {
        SCOPED_TRACE(v.name);
        tmuxrun_t t24, t25;
        ASSERT_NO_FATAL_FAILURE(reach(t24, v, 24));
        ASSERT_NO_FATAL_FAILURE(reach(t25, v, 25));
        std::string why = agree([&] { return shortdiff(t24, t25); });
        EXPECT_EQ(why, "") << "at 80 x 24:\n" << screen(t24) << "at 80 x 25:\n" << screen(t25);
    }
}

// An edit on the main screen, the archiver definition and the protocol
// screen, then F10 until the program saves and ends.
void editandsave(tmuxrun_t &t)
{
    auto step = [&](std::initializer_list<std::string> keys, const char *shows) {
        sendkeys(t, keys);
        ASSERT_TRUE(waitfor(t, shows)) << screen(t);
    };
    step({"Enter"}, "Edit BBS name");
    sendtext(t, " Two");
    step({"Enter"}, "Sized Board Two");
    step({"Up", "Up", "Up", "Enter", "Enter", "Enter"}, "[Enter]:Edit field");
    step({"Down", "Down", "Enter"}, "[F1]:Help");
    sendtext(t, " -ex");
    step({"Enter"}, "-ex");
    step({"F10", "F10"}, "Main Configuration Screen");
    step({"Down", "Down", "Enter", "Enter"}, "Edit protocol command line"); // from Archiver Programs
    sendtext(t, " -y");
    step({"Enter"}, "-y");
    step({"F10"}, "Main Configuration Screen");
    sendkeys(t, {"F10"});
}

TEST(Sizes, At80x24AnEditSavesTheSameFileAsAt80x25)
{
    NEED_TMUX();
    tmuxrun_t t24, t25;
    runopts_t o;
    o.cfg = CFG;
    o.rows = 24;
    ASSERT_TRUE(start(t24, o)) << t24.err;
    o.rows = 25;
    ASSERT_TRUE(start(t25, o)) << t25.err;
    ASSERT_NO_FATAL_FAILURE(editandsave(t24));
    ASSERT_NO_FATAL_FAILURE(editandsave(t25));
    ASSERT_EQ(waitexit(t24), 0) << screen(t24);
    ASSERT_EQ(waitexit(t25), 0) << screen(t25);
    std::string why;
    EXPECT_TRUE(restored(t24, &why)) << why;
    auto saved = readfile(t25.dir / "KOLP.CFG");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("BBS = Sized Board Two\r\n"), std::string::npos) << *saved;
    EXPECT_NE(saved->find("-ex"), std::string::npos) << *saved;
    EXPECT_NE(saved->find("-y"), std::string::npos) << *saved;
    EXPECT_EQ(readfile(t24.dir / "KOLP.CFG"), saved);
}

TEST(Sizes, At100x30ThePictureStandsTopLeftAndNothingIsBesideIt)
{
    NEED_TMUX();
    tmuxrun_t big, t25;
    runopts_t o;
    o.cfg = CFG;
    o.rows = 30;
    o.cols = 100;
    ASSERT_TRUE(start(big, o)) << big.err;
    o.rows = 25;
    o.cols = 80;
    ASSERT_TRUE(start(t25, o)) << t25.err;
    std::string why = agree([&] {
        grid_t g = cells(big), want = cells(t25);
        for (std::size_t r = 0; r < 30; ++r)
            for (std::size_t c = 0; c < 100; ++c) {
                const cell_t &a = g[r][c];
                if (r < 25 && c < 80 ? !samecell(a, want[r][c]) : a.ch != " ")
                    return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": " + cellname(a);
            }
        return std::string();
    });
    EXPECT_EQ(why, "") << screen(big);
    // The colours beyond the picture, which tmux's capture does not give
    // for cleared cells, are checked through a terminal emulator in
    // tests/platform/vterm_test.cpp.
}

TEST(Sizes, TooSmallTheMessageFitsAndCtrlCLeavesWith130)
{
    NEED_TMUX();
    tmuxrun_t t;
    runopts_t o;
    o.cfg = CFG;
    o.rows = 20;
    o.cols = 60;
    o.waitstart = false;
    ASSERT_TRUE(start(t, o)) << t.err;
    const std::string want = "ZAVUZED needs a terminal of at least 80 x 24; this one is 60 x 20. "
                             "Enlarge it to go on, or press Ctrl-C to leave without saving.";
    ASSERT_TRUE(waituntil(t, [&](const auto &) { return words(t) == want; })) << screen(t);
    for (const auto &row : rows(t))
        EXPECT_EQ(row.size(), 60u);
    sendkeys(t, {"Escape", "F10", "q", "Enter"});
    std::this_thread::sleep_for(200ms); // time for a key to act, if one did
    EXPECT_FALSE(ended(t)) << "only Ctrl-C leaves";
    sendkeys(t, {"C-c"});
    ASSERT_EQ(waitexit(t), 130) << screen(t);
    std::string why;
    EXPECT_TRUE(restored(t, &why)) << why;
    EXPECT_EQ(readfile(t.dir / "KOLP.CFG"), CFG) << "nothing written";
}

// Resizes and waits for the program to show the new size: the picture at
// 24 rows or more, the message below.
void resizeto(tmuxrun_t &t, int cols, int rows)
{
    resize(t, cols, rows);
    bool small = cols < 80 || rows < 24;
    ASSERT_TRUE(waituntil(t, [&](const auto &r) {
        return small == (r[0].find("needs a terminal") != std::string::npos) &&
               (small || r[0].find("KOLP Installation") != std::string::npos);
    })) << cols << " x " << rows << ":\n" << screen(t);
}

TEST(Sizes, ResizingDuringAnEditChangesNothingOfTheScreenOrTheFile)
{
    NEED_TMUX();
    tmuxrun_t sized, still;
    runopts_t o;
    o.cfg = CFG;
    ASSERT_TRUE(start(sized, o)) << sized.err;
    ASSERT_TRUE(start(still, o)) << still.err;
    for (tmuxrun_t *t : {&sized, &still}) {
        sendkeys(*t, {"Enter"});
        ASSERT_TRUE(waitfor(*t, "Edit BBS name")) << screen(*t);
        sendtext(*t, " Re");
        ASSERT_TRUE(waitfor(*t, "Sized Board Re")) << screen(*t);
    }
    const std::pair<int, int> steps[] = {{80, 24}, {70, 20}, {80, 24}, {80, 25}};
    for (auto [cols, rows] : steps) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        ASSERT_NO_FATAL_FAILURE(resizeto(sized, cols, rows));
        if (rows == 24) {
            EXPECT_EQ(agree([&] { return shortdiff(sized, still); }), "");
        }
        if (cols < 80) {
            sendtext(sized, "zz"); // not acted on while the message waits
            std::this_thread::sleep_for(200ms);
        }
    }
    EXPECT_EQ(agree([&] { return samediff(sized, still); }), "") << screen(sized);
    for (tmuxrun_t *t : {&sized, &still}) {
        sendtext(*t, "size");
        sendkeys(*t, {"Enter"});
        ASSERT_TRUE(waitfor(*t, "Sized Board Resize")) << screen(*t);
    }
    EXPECT_EQ(agree([&] { return samediff(sized, still); }), "") << screen(sized);
    sendkeys(sized, {"F10"});
    sendkeys(still, {"F10"});
    ASSERT_EQ(waitexit(sized), 0);
    ASSERT_EQ(waitexit(still), 0);
    EXPECT_EQ(readfile(sized.dir / "KOLP.CFG"), readfile(still.dir / "KOLP.CFG"));
    EXPECT_NE(readfile(sized.dir / "KOLP.CFG").value_or("").find("BBS = Sized Board Resize\r\n"), std::string::npos);
}

TEST(Sizes, Between24And25RowsEachStepShowsTheWindowOrEditInProgress)
{
    NEED_TMUX();
    for (const view_t &v : views) {
        std::string name = v.name;
        if (name != "the field editor" && name != "a message window" && name != "the archive command help" &&
            name != "the protocol definition help")
            continue;
        SCOPED_TRACE(v.name);
        tmuxrun_t sized, still;
        ASSERT_NO_FATAL_FAILURE(reach(sized, v, 25));
        ASSERT_NO_FATAL_FAILURE(reach(still, v, 25));
        for (int rows : {24, 25, 24, 25}) {
            SCOPED_TRACE(std::to_string(rows) + " rows");
            ASSERT_NO_FATAL_FAILURE(resizeto(sized, 80, rows));
            std::string why = rows == 24 ? agree([&] { return shortdiff(sized, still); })
                                         : agree([&] { return samediff(sized, still); });
            EXPECT_EQ(why, "") << screen(sized);
        }
    }
}

} // namespace
