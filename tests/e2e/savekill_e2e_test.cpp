// The real program killed right after each step of its save, one step
// after another, for each kind of save: a file as the save writes it, one
// with comments, one with a bad line, another program's change saved over,
// a bad line with such a change, the fallback where no names are
// exchanged, and a file written into by a program that held it open after
// the save replaced it (then a copy is kept late). After each kill an ordinary save runs
// in the same directory; then every version the program promised to keep
// is there byte for byte under a name the sysop sees, KOLP.CFG is a whole
// file at every moment, and no temporary file is left.
#include "app/cfgtexts.h"
#include "common/files.h"
#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "e2e/fault/fault.h"
#include "e2e/tmuxrun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string THEIRS = "BBS = Their Board\r\nRecurse\r\n";

struct killplan_t {
    const char *name;
    std::optional<std::string> before; // KOLP.CFG at start
    bool badline = false;              // the start message names a bad line
    bool change = false;               // another program writes THEIRS before F10
    const char *faults = "";           // more of the fault library's, after the kill
};

std::string sample()
{
    return testcommon::readfile(fs::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
}

const killplan_t plans[] = {
    {"a file as the save writes it", defaultswith({{1, "BBS = Plain"}})},
    {"the sample with its comments", sample()},
    {"a file with a bad line", BADFIFTH, true},
    {"another program's change saved over", defaultswith({{1, "BBS = Plain"}}), false, true},
    {"a bad line and another program's change", BADFIFTH, true, true},
    {"the sample where no names are exchanged", sample(), false, false, ";noswap"},
    {"another program's change where no names are exchanged", defaultswith({{1, "BBS = Plain"}}), false, true,
     ";noswap"},
    {"a file written into after it was replaced", defaultswith({{1, "BBS = Plain"}}), false, false, ";latewrite"},
};

// Whether `text` is a whole text the save writes.
bool canonical(const std::string &text)
{
    cleardata();
    return readconfigtext(text) == RD_OK && configtext() == text;
}

// The regular files of `dir` that the sysop sees (no temporary ones), by name.
std::vector<std::pair<std::string, std::string>> visible(const fs::path &dir)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().front() != '.')
            out.emplace_back(e.path().filename().string(), testcommon::readfile(e.path()).value_or(""));
    return out;
}

std::vector<std::string> hidden(const fs::path &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().front() == '.')
            out.push_back(e.path().filename().string());
    return out;
}

// Every version in `promised` stands in `dir` under a visible name.
void expectkept(const fs::path &dir, const std::vector<std::string> &promised, const std::string &when)
{
    std::vector<std::pair<std::string, std::string>> files = visible(dir);
    for (const std::string &p : promised) {
        bool found = false;
        for (const auto &[name, bytes] : files)
            found = found || bytes == p;
        std::string names;
        for (const auto &[name, bytes] : files)
            names += name + " ";
        EXPECT_TRUE(found) << when << ": a promised version of " << p.size() << " bytes is gone; there are " << names;
    }
}

// Starts the program in `dir` as it stands, as a sysop would from there.
bool startin(tmuxrun_t &t, const fs::path &dir, const std::vector<std::string> &env = {})
{
    runopts_t o;
    o.bin = "/bin/sh";
    o.args = {"-c", "cd '" + dir.string() + "' && exec '" ZAVUZED_BIN "'"};
    o.env = env;
    o.waitstart = false;
    return start(t, o);
}

// Dismisses a start message, if any, and waits for the main screen.
void tomain(tmuxrun_t &t, bool message)
{
    if (message) {
        ASSERT_TRUE(waitfor(t, "Reading KOLP.CFG")) << screen(t);
        sendkeys(t, {"Enter"});
        ASSERT_TRUE(waitgone(t, "Reading KOLP.CFG")) << screen(t);
    }
    ASSERT_TRUE(waitrow(t, 24, "[F10]:Save/Exit")) << screen(t);
}

void PrintTo(const killplan_t &p, std::ostream *os) { *os << p.name; }

struct SaveKill : testing::TestWithParam<killplan_t> {};

TEST_P(SaveKill, AKillAfterAnyStepLosesNoVersionAndTheNextSaveKeepsThemAll)
{
    NEED_TMUX();
    const killplan_t &plan = GetParam();
    ASSERT_TRUE(plan.before && !plan.before->empty());
    std::vector<std::string> promised;
    if (!canonical(*plan.before))
        promised.push_back(*plan.before);
    if (plan.change)
        promised.push_back(THEIRS);

    int kills = 0;
    for (int n = 1; n < 20; ++n) {
        SCOPED_TRACE("killed after name call " + std::to_string(n));
        tmuxrun_t t;
        runopts_t o;
        o.cfg = plan.before;
        o.env = withfault("killafter:" + std::to_string(n) + plan.faults);
        o.waitstart = false;
        ASSERT_TRUE(start(t, o)) << t.err;
        tomain(t, plan.badline);
        sendkeys(t, {"Enter"});
        ASSERT_TRUE(waitrow(t, 24, "Edit BBS name")) << screen(t);
        sendtext(t, " Killed");
        sendkeys(t, {"Enter"});
        ASSERT_TRUE(waitrow(t, 24, "[F10]:Save/Exit")) << screen(t);
        const fs::path cfg = t.dir / "KOLP.CFG";
        if (plan.change) {
            ASSERT_TRUE(putfile(cfg, THEIRS));
        }
        sendkeys(t, {"F10"});
        if (plan.change) {
            ASSERT_TRUE(waitfor(t, "KOLP.CFG changed") || ended(t)) << screen(t);
            if (!ended(t))
                sendkeys(t, {"F10"});
        }
        // A save that met a late write says so in a window, once.
        if (std::string(plan.faults).find("latewrite") != std::string::npos &&
            waituntil(t, [&](const std::vector<std::string> &r) {
                return ended(t) || flat(r).find("Press [Enter] when ready") != std::string::npos;
            }) &&
            !ended(t))
            sendkeys(t, {"Enter"});
        std::optional<int> status = waitexit(t);
        ASSERT_TRUE(status) << screen(t);
        if (*status == 0)
            break; // the save made fewer calls than n: every step has been cut after
        ASSERT_EQ(*status, 128 + SIGKILL) << screen(t);
        ++kills;

        std::string now = readfile(cfg).value_or("");
        EXPECT_TRUE(now == *plan.before || now == THEIRS || canonical(now))
            << "KOLP.CFG is no whole version: " << now.size() << " bytes";
        expectkept(t.dir, promised, "right after the kill");

        tmuxrun_t next;
        ASSERT_TRUE(startin(next, t.dir)) << next.err;
        tomain(next, now == BADFIFTH);
        sendkeys(next, {"F10"});
        ASSERT_EQ(waitexit(next), 0) << screen(next);
        EXPECT_TRUE(canonical(readfile(cfg).value_or(""))) << "the ordinary save wrote a whole text";
        expectkept(t.dir, promised, "after the next save");
        EXPECT_EQ(hidden(t.dir), std::vector<std::string>{}) << "the next save swept the temporary file";
    }
    EXPECT_GE(kills, 2) << "the save was never cut after one of its steps";
    std::printf("%s: killed after each of %d calls that change a name\n", plan.name, kills);
}

INSTANTIATE_TEST_SUITE_P(EachPlan, SaveKill, testing::ValuesIn(plans), [](const auto &info) {
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
});

} // namespace
