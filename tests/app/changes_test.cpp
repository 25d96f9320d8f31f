// The changes since the file was read, in-process: found by walking the
// table over two records, each taken back alone, and the window that
// lists them (its place, its scrolling, the screen it gives back).
#include "app/changes.h"
#include "app/settings.h"

#include "common/files.h"
#include "config/data.h"
#include "config/readcfg.h"
#include "config/table.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screen/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using edits_t = std::vector<std::pair<const char *, setvalue_t>>;

data_t readsample()
{
    const auto bytes = testcommon::readfile(std::filesystem::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG");
    EXPECT_TRUE(bytes.has_value());
    cleardata();
    EXPECT_EQ(readconfigtext(*bytes), RD_OK);
    return data;
}

void apply(const edits_t &edits)
{
    for (const auto &[name, value] : edits) {
        std::string why;
        ASSERT_EQ(applysetting(name, value, why), SET_OK) << name << ": " << why;
    }
}

std::vector<std::string> linesof(const std::vector<pending_t> &all)
{
    std::vector<std::string> out;
    for (const pending_t &c : all)
        out.push_back(c.line);
    return out;
}

// Each set of edits gives the lines listed; taking the changes back one at
// a time, from either end, leaves one fewer each time and ends at the
// record read, member by member.
TEST(Changes, EachTakenBackAloneEndsAtTheRecordRead)
{
    struct editcase_t {
        const char *name;
        edits_t edits;
        std::vector<std::string> lines;
    };
    const editcase_t cases[] = {
        {"main screen", {{"Bbs", "X"}, {"Detectwait", "5"}, {"Recurse", "yes"}, {"Ansimenu", std::nullopt}},
         {"BBS Name: \"The Dusty Modem BBS\" \x1A \"X\"", "Custom ANSI Menu Filename: \"D:\\Bbs\\Kolp\\Kolp.Ans\" \x1A (none)",
          "Method Input Timeout: 30 \x1A 5", "Rearchive Recursively?: No \x1A Yes"}},
        {"colours", {{"FilenameColor", std::nullopt}, {"LineColor", "Red"}},
         {"Line Color: Blue \x1A Red", "Filename Color: Yellow \x1A Blue"}},
        {"archivers", {{"Arc.Arj", std::nullopt}, {"Arc.Zip.Creates", "ZZZ"}, {"Arc.Lzh.Testcmd", "A | B"}},
         {"Archiver Zip Creates: \"Zip\" \x1A \"Zzz\"", "Archiver Arj removed",
          "Archiver Lzh Test command: \"LHA t [FILE].[EXT]\" \x1A \"A | B\""}},
        {"an archiver added and one renamed", {{"Arc.4", "RAR"}, {"Arc.1", "ZOO"}},
         {"Archiver Zip removed", "Archiver Zoo added", "Archiver Rar added"}},
        {"lists", {{"Ignore.1", std::nullopt}, {"Ignore.6", "Arc"}, {"Protocol.3", "X"}, {"Protocol.36", "Y"}},
         {"Download Files to Ignore 1 removed: Gif", "Download Files to Ignore 6 added: Arc",
          "Protocol 3: \"CLINK /p[PORT] /s [FILE]\" \x1A \"X\"", "Protocol 36 added: Y"}},
    };
    for (const editcase_t &c : cases) {
        for (bool fromback : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromback ? ", from the last" : ", from the first"));
            const data_t was = readsample();
            apply(c.edits);
            std::vector<pending_t> all = changes(was, data);
            EXPECT_EQ(linesof(all), c.lines);
            while (!all.empty()) {
                const std::size_t before = all.size();
                ASSERT_TRUE(takeback(was, fromback ? all.back() : all.front()));
                all = changes(was, data);
                ASSERT_EQ(all.size(), before - 1);
            }
            EXPECT_TRUE(data == was);
        }
    }
}

// An edit undone by hand is no change; an emptied text is one (the writer
// writes it otherwise than an absent one), shown as such.
TEST(Changes, NoneExactlyWhereTheRecordsAgree)
{
    const data_t was = readsample();
    apply({{"Bbs", "X"}, {"Bbs", "The Dusty Modem BBS"}, {"Useansi", "no"}, {"Useansi", "yes"}});
    EXPECT_TRUE(changes(was, data).empty());
    EXPECT_TRUE(data == was);
    data.sysop = "";
    EXPECT_EQ(linesof(changes(was, data)), std::vector<std::string>{"SysOp Name: \"Dave Kowalczyk\" \x1A \"\""});
}

// An archiver removed cannot come back while the list is full.
TEST(Changes, AnArchiverRemovedWaitsForRoom)
{
    const data_t was = readsample();
    apply({{"Arc.Zip", std::nullopt}});
    for (int a = data.archives; a < MAX_ARCS; ++a)
        insertarc(static_cast<int16_t>(a));
    std::vector<pending_t> all = changes(was, data);
    ASSERT_EQ(all.front().line, "Archiver Zip removed");
    const data_t full = data;
    EXPECT_FALSE(takeback(was, all.front()));
    EXPECT_TRUE(data == full);
}

// Each step noted is taken back alone, the last first, down to the record
// read; with none left nothing happens. A look that finds nothing new is
// no step, and only the last UNDO_MAX steps are kept.
TEST(Undo, StepsComeBackLastFirstToTheRecordRead)
{
    const data_t was = readsample();
    undo_t u;
    undostart(u);
    undonote(u);
    apply({{"Bbs", "A"}, {"Sysop", "B"}}); // one step: nothing looked between them
    undonote(u);
    undonote(u);
    apply({{"Arc.Zip", std::nullopt}});
    undonote(u);
    apply({{"Protocol.9", "P"}}); // not yet looked at: taken back too
    const data_t two = [&] {
        data_t d = data;
        d.protocol[8] = proto_t{};
        return d;
    }();
    ASSERT_TRUE(undolast(u));
    EXPECT_TRUE(data == two);
    ASSERT_TRUE(undolast(u));
    EXPECT_EQ(data.archives, was.archives);
    EXPECT_EQ(*data.bbs, "A");
    ASSERT_TRUE(undolast(u));
    EXPECT_TRUE(data == was);
    EXPECT_FALSE(undolast(u));
    EXPECT_TRUE(data == was);

    for (std::size_t n = 0; n < UNDO_MAX + 5; ++n) {
        data.detectwait = static_cast<int16_t>(n + 1);
        undonote(u);
    }
    std::size_t steps = 0;
    while (undolast(u))
        ++steps;
    EXPECT_EQ(steps, UNDO_MAX);
    EXPECT_EQ(data.detectwait, 5);
}

// What the screen showed each time a key was asked for.
struct look_t {
    std::string text;
    int top = 99, bottom = -1, left = 99, right = -1;
    int16_t focusrow = 0;
};
std::vector<look_t> looks;
std::vector<uint8_t> before; // the screen under the window: a cell that differs is the window's
void takelook()
{
    look_t l;
    const uint8_t *v = vidptr(vidseg);
    for (int16_t r = 0; r < 24; ++r) {
        l.text += rowtext(r) + "\n";
        for (int16_t c = 0; c < 80; ++c)
            if (const std::size_t at = static_cast<std::size_t>(r * 80 + c) * 2;
                before.size() == VIDSIZE && (v[at] != before[at] || v[at + 1] != before[at + 1])) {
                l.top = std::min<int>(l.top, r), l.bottom = std::max<int>(l.bottom, r);
                l.left = std::min<int>(l.left, c), l.right = std::max<int>(l.right, c);
            }
    }
    l.focusrow = static_cast<int16_t>(getcursor().y - 1);
    looks.push_back(std::move(l));
}

class ChangesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_start();
        vidseg = getvidseg();
        looks.clear();
        before.clear();
        was = readsample();
        headless_onkey(takelook);
    }
    void TearDown() override { headless_onkey(nullptr); }
    data_t was;
};

// Thirty-six protocol lines changed: the window keeps to rows 1..22, the
// focus on its first line; End scrolls to the last; Esc gives back every
// cell and the cursor.
TEST_F(ChangesWindow, ALongListScrollsWithinTheRows)
{
    for (int p = 1; p <= MAX_PROTOS; ++p) {
        std::string why;
        ASSERT_EQ(applysetting("Protocol." + std::to_string(p), "P" + std::to_string(p), why), SET_OK);
    }
    fillpattern();
    const std::vector<uint8_t> under(vidptr(vidseg), vidptr(vidseg) + VIDSIZE);
    before = under;
    gotoxy(5, 7);
    pushkey(KEY_END);
    pushkey(KEY_ESC);
    EXPECT_FALSE(changeswin(was));
    ASSERT_EQ(looks.size(), 2u);
    for (const look_t &l : looks) {
        EXPECT_GE(l.top, 1);
        EXPECT_LE(l.bottom, 22);
        EXPECT_GE(l.left, 0);
        EXPECT_LE(l.right, 79);
    }
    const std::string first = looks[0].text, last = looks[1].text;
    EXPECT_NE(first.find("36 changes since the file was read or last saved"), std::string::npos) << first;
    const std::size_t line1 = first.find("Protocol 1: \"DSZ port");
    ASSERT_NE(line1, std::string::npos) << first;
    EXPECT_EQ(looks[0].focusrow, static_cast<int16_t>(line1 / 81)) << "the focus on the first change";
    EXPECT_EQ(first.find("Protocol 36 added"), std::string::npos);
    EXPECT_NE(last.find("Protocol 36 added: P36"), std::string::npos) << last;
    EXPECT_EQ(last.find("Protocol 1:"), std::string::npos);
    EXPECT_EQ(std::vector<uint8_t>(vidptr(vidseg), vidptr(vidseg) + VIDSIZE), under);
    EXPECT_EQ(getcursor().x, 5);
    EXPECT_EQ(getcursor().y, 7);
}

// Enter takes back the line under the bar and the window stays, counting
// one fewer, the bar where it was; with the last taken back it says so.
TEST_F(ChangesWindow, EnterTakesBackTheBarredLineAndTheWindowStays)
{
    apply({{"Bbs", "X"}, {"Sysop", "Y"}});
    pushkey(KEY_DOWN);
    pushkey(KEY_ENTER);
    pushkey(KEY_ENTER);
    pushkey(KEY_F2);
    EXPECT_TRUE(changeswin(was));
    EXPECT_TRUE(data == was);
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_NE(looks[1].text.find("2 changes"), std::string::npos);
    EXPECT_NE(looks[2].text.find("1 change since"), std::string::npos) << looks[2].text;
    EXPECT_NE(looks[2].text.find("BBS Name:"), std::string::npos);
    EXPECT_EQ(looks[2].text.find("SysOp Name:"), std::string::npos);
    EXPECT_NE(looks[3].text.find("No change since"), std::string::npos) << looks[3].text;
}

} // namespace
