// One table of save situations through both callers of the one save: the
// editor in a terminal (F10, then Esc where a window offers to leave, F10
// where it asks about another program's change) and --set (with --force),
// a full disk among them, in a mount namespace of its own. Both come to the same outcome, keep the same copies under the
// same names for the same reasons, and where the editor shows a window,
// it says what --set says, word for word.
#include "app/cfgtexts.h"
#include "app/runprog.h"
#include "config/cfgtest.h"
#include "e2e/fault/fault.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string SAMPLE =
    testcommon::readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
const std::string PLAIN = defaultswith({{1, "BBS = Plain Board"}});
constexpr uid_t NOBODY = 65534;

struct situation_t {
    const char *name;
    std::string cfg;
    std::function<void(const fs::path &dir)> more = {}; // what else the directory holds
    std::string fault = "";                              // for the fault library
    bool badline = false;                                // the editor names a bad line at start: Enter
    bool unprivileged = false;                           // run as nobody (needs root)
    bool saved = true;                                   // the file holds the new settings after
    const char *window = "";                             // the editor's window after F10, if any
    bool change = false; // another program rewrites the file after it was read: the editor asks, --force saves
    bool fulldisk = false; // the directory a full file system of its own (a tmpfs in a mount namespace)
};

void fullseries(const fs::path &dir)
{
    for (int n = 0; n < 100; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, n ? "KOLP.B%02d" : "KOLP.BAK", n);
        testcommon::spit(dir / name, "an old copy\r\n");
    }
}

void readonly(const fs::path &dir)
{
    ASSERT_EQ(::chown(dir.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chown((dir / "KOLP.CFG").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod((dir / "KOLP.CFG").c_str(), 0444), 0);
}

// A file system of 64 KiB over `dir`, holding a file as the writer writes
// it and filled up to its last byte.
void fillup(const fs::path &dir)
{
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0) << std::strerror(errno);
    testcommon::spit(dir / "KOLP.CFG", PLAIN);
    std::ofstream(dir / "filler", std::ios::binary) << std::string(1 << 20, 'x');
}

const situation_t situations[] = {
    {"a file as the writer writes it", PLAIN},
    {"a file with comments", SAMPLE},
    {"a file with a bad line", BADFIFTH, {}, "", true},
    {"a read-only file", PLAIN, readonly, "", false, true, false, "Save failed"},
    {"a full series", PLAIN, fullseries, "", false, false, false, "Save failed"},
    {"a directory that cannot be synced", PLAIN, {}, "dirsync:1", false, false, true, "Save not confirmed"},
    {"a file another program changed since it was read", PLAIN, {}, "", false, false, true, "", true},
    {"a full disk", PLAIN, fillup, "", false, false, false, "Save failed", false, true},
};

const std::string THEIRS = defaultswith({{1, "BBS = Their Board"}});

struct outcome_t {
    bool saved = false;
    std::vector<std::string> told; // the save's sentences
    std::vector<std::string> end;  // the lines after the end, the directory named <dir>
};

std::string placed(std::string line, const fs::path &dir)
{
    for (std::size_t p; (p = line.find(dir.string())) != std::string::npos;)
        line.replace(p, dir.string().size(), "<dir>");
    return line;
}

// The text inside the message window's sides, on one line.
std::string windowtext(const std::vector<std::string> &rows)
{
    const std::string side = "│";
    std::vector<std::string> inside;
    for (const std::string &row : rows) {
        const std::size_t a = row.find(side), b = row.rfind(side);
        if (a != std::string::npos && b > a)
            inside.push_back(row.substr(a + side.size(), b - a - side.size()));
    }
    return e2e::flat(inside);
}

// A fresh directory set up for `s`.
fs::path prepare(const situation_t &s)
{
    std::string tmpl = (fs::temp_directory_path() / "zavuzed-both.XXXXXX").string();
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = fs::canonical(tmpl);
    ::chmod(dir.c_str(), 0755);
    testcommon::spit(dir / "KOLP.CFG", s.cfg);
    if (s.more)
        s.more(dir);
    return dir;
}

bool newsettings(const fs::path &dir)
{
    return testcommon::readfile(dir / "KOLP.CFG").value_or("").find("BBS = Table Board\r\n") != std::string::npos;
}

outcome_t byset(const situation_t &s)
{
    const fs::path dir = prepare(s);
    std::vector<std::string> args = {ZAVUZED_BIN, "--force", "--set", "Bbs=Table Board", dir.string()};
    if (s.unprivileged)
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    std::string faults = s.fault;
    std::thread other;
    if (s.change) {
        // Once the new text is written, before it goes in; with no exchange
        // the save looks again, finds the change, and --force saves over it.
        const std::string mark = (dir / "held").string();
        faults = "holdsync:" + mark + ";noswap";
        other = std::thread([mark, dir] {
            for (int i = 0; i < 500 && ::access(mark.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            testcommon::spit(dir / "KOLP.CFG", THEIRS);
            ::unlink(mark.c_str());
        });
    }
    const testcommon::ran_t r = testcommon::runprog(
        {args, dir, "/usr/bin:/bin", "", faults.empty() ? std::vector<std::string>{} : e2e::withfault(faults)});
    if (other.joinable())
        other.join();
    outcome_t o;
    o.saved = newsettings(dir);
    EXPECT_EQ(r.status, s.saved && s.window[0] == '\0' ? 0 : 1) << testcommon::lines(r);
    std::istringstream in(r.err);
    for (std::string l; std::getline(in, l);) {
        if (l.find("/KOLP.CFG:5: ") != std::string::npos || l.find("(--force)") != std::string::npos)
            continue; // what the editor's start message says in its own words
        if (l.starts_with("zavuzed: "))
            o.told.push_back(placed(l.substr(9), dir));
        else
            o.end.push_back(placed(l, dir));
    }
    std::error_code ec;
    ::umount2(dir.c_str(), MNT_DETACH);
    fs::remove_all(dir, ec);
    return o;
}

outcome_t byeditor(const situation_t &s, std::string &window)
{
    using namespace e2e;
    const fs::path dir = prepare(s);
    tmuxrun_t t;
    runopts_t o;
    o.args = {dir.string()};
    if (!s.fault.empty())
        o.env = withfault(s.fault);
    if (s.unprivileged)
        o.runas = "nobody";
    o.waitstart = !s.badline;
    o.cols = 200; // the lines after the end whole, one a row
    outcome_t out;
    EXPECT_TRUE(start(t, o)) << t.err;
    if (s.badline) {
        EXPECT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
        sendkeys(t, {"Enter"});
        EXPECT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    }
    EXPECT_TRUE(waitrow(t, 24, "[F10]:Save/Exit")) << screen(t);
    sendkeys(t, {"Enter"});
    EXPECT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
    backspaces(t, 40);
    sendtext(t, "Table Board");
    sendkeys(t, {"Enter"});
    EXPECT_TRUE(waitrow(t, 4, "Table Board")) << screen(t);
    if (s.change)
        testcommon::spit(dir / "KOLP.CFG", THEIRS);
    sendkeys(t, {"F10"});
    if (s.change) {
        EXPECT_TRUE(waitfor(t, "KOLP.CFG changed")) << screen(t);
        sendkeys(t, {"F10"});
    }
    if (s.window[0]) {
        EXPECT_TRUE(waitfor(t, s.window)) << screen(t);
        window = placed(windowtext(rows(t)), dir);
        sendkeys(t, {"Escape"});
    }
    EXPECT_EQ(waitexit(t), 0) << screen(t);
    EXPECT_TRUE(waituntil(t, [](const std::vector<std::string> &rows) {
        return flat(rows).find("aved") != std::string::npos;
    })) << screen(t);
    for (const std::string &row : rows(t)) {
        std::string line = row.substr(0, row.find_last_not_of(' ') + 1);
        if (line.starts_with("Saved ") || line.starts_with("Not saved") || line.find(" kept (") != std::string::npos ||
            line.find(" warning") != std::string::npos)
            out.end.push_back(placed(line, dir));
    }
    out.saved = newsettings(dir);
    std::error_code ec;
    ::umount2(dir.c_str(), MNT_DETACH);
    fs::remove_all(dir, ec);
    return out;
}

// Where the two callers part for `s`, in words; "" where they agree.
std::string parting(const situation_t &s)
{
    const outcome_t set = byset(s);
    std::string window;
    const outcome_t editor = byeditor(s, window);
    std::string out;
    if (set.saved != s.saved || editor.saved != s.saved)
        out += "saved: --set " + std::to_string(set.saved) + ", the editor " + std::to_string(editor.saved) + "\n";
    const auto joined = [](const std::vector<std::string> &lines) {
        std::string all;
        for (const std::string &l : lines)
            all += "  " + l + "\n";
        return all;
    };
    if (editor.end != set.end || set.end.empty())
        out += "the lines after the end: --set\n" + joined(set.end) + "the editor\n" + joined(editor.end);
    if (set.told.empty() != (s.window[0] == '\0'))
        out += "--set said\n" + joined(set.told);
    for (const std::string &sentence : set.told)
        if (window.find(sentence) == std::string::npos)
            out += sentence + "\nnot in the window\n" + window + "\n";
    return out;
}

TEST(BothCallers, OneSaveOneOutcomeTheSameCopiesAndTheSameWords)
{
    NEED_TMUX();
    for (const situation_t &s : situations) {
        SCOPED_TRACE(s.name);
        if ((s.unprivileged || s.fulldisk) && ::geteuid() != 0)
            continue; // needs root to play an unprivileged sysop, or to mount
        if (!s.fulldisk) {
            EXPECT_EQ(parting(s), "");
            continue;
        }
        const std::string got = cfgtest::inchild([&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "SKIP";
            return parting(s);
        });
        if (got != "SKIP") {
            EXPECT_EQ(got, "");
        }
    }
}

} // namespace
