// F1 on every entry of every screen: the entry's help window, whole and
// within 80 x 24, and once any key has closed it every cell and the
// focus as they were, the key spent on the window.
#include "screens/sheettest.h"

#include "config/data.h"
#include "config/explain.h"
#include "config/table.h"
#include "platform/headless.h"
#include "platform/wraptext.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screen/screentest.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sheettest;

namespace {

// A record with something to say on most entries: values set and unset,
// and warnings of several kinds, three of them on one protocol line.
void busyrecord()
{
    cleardata();
    data.bbs = "The Board";
    data.temppath = "C:\\TEMP\\DIRECTORYNAME";
    data.ansi = 1;
    data.detectwait = 999;
    data.color[KW_OPTIONCOLOR - KW_ARROWCOLOR] = data.color[KW_COMMENTCOLOR - KW_ARROWCOLOR];
    data.color[0] = 7; // Grey
    data.ignore[0] = "Gif";
    data.ignore[1] = "Gif";
    data.ignore[3] = "Jpeg";
    data.protocol[0].protocol = "DSZ port [PORT] sz [FILE]";
    data.protocol[1].protocol = "HSLINK -P[PORT]";
    data.protocol[2].protocol = "DSZ port";
    data.protocol[3].protocol = "DSZ port";
    data.protocols = 4;
    for (int i = 0; i < 3; ++i) {
        arc_t &a = data.arcdata[static_cast<std::size_t>(i)];
        a.arctag = i == 2 ? "Zip" : std::string(i ? "Arj" : "Zip");
        a.descr = "PKZip/PKUnzip";
        for (cmd_t *c : {&a.arccmd, &a.unarccmd, &a.testcmd, &a.commentcmd})
            *c = {4, {"C:\\DOS\\PROG one", "two", "three", "four"}};
    }
    data.arcdata[1].createsext = "Lzh";
    data.archives = 3;
}

void onmain() { mainscr(); }
void onarceditor()
{
    drawarcscreen();
    drawarcdata(1);
    editarc(1);
}

// An entry: the screen, the keys that bring the bar to it, and its help.
struct entry_t {
    std::string what;
    void (*open)();
    std::string keys;
    std::string help;
};

// The setting on row `r` of an archiver's panel.
int16_t panelkey(int r)
{
    if (r == 0)
        return KW_ARCCOMMENT;
    if (r == 1)
        return KW_IDENT;
    if (r == 18)
        return KW_CREATES;
    return COMMANDVIEW[static_cast<std::size_t>((r - 2) / 4)];
}

std::vector<entry_t> everyentry()
{
    busyrecord();
    std::vector<entry_t> out;
    for (int e = 0; e < 14; ++e)
        out.push_back({"main entry " + std::to_string(e), onmain, times(DOWN, e),
                       e < 10 ? explaintext(MAINVIEW[static_cast<std::size_t>(e)], 0)
                              : explainscreen(DOORS[static_cast<std::size_t>(e - 10)].screen)});
    for (int e = 0; e < MAX_COLORSLOTS; ++e)
        out.push_back({"colour line " + std::to_string(e), colorscr, times(DOWN, e),
                       explaintext(COLORVIEW[static_cast<std::size_t>(e)], 0)});
    for (int e = 0; e <= data.archives; ++e)
        out.push_back({"archiver row " + std::to_string(e), arcscr, times(DOWN, e),
                       explaintext(KW_DEFINEARC, static_cast<int16_t>(e))});
    for (int r = 0; r < 19; ++r)
        out.push_back({"definition row " + std::to_string(r), onarceditor, times(DOWN, r), explaintext(panelkey(r), 1)});
    for (int e = 0; e < MAX_IGNORES; ++e)
        out.push_back({"ignore slot " + std::to_string(e), ignorescr, times(DOWN, e),
                       explaintext(KW_IGNOREFILE, static_cast<int16_t>(e))});
    for (int e = 0; e < MAX_PROTOS; ++e)
        out.push_back({"protocol line " + std::to_string(e), protocolscr,
                       (e < 18 ? std::string() : PGDN) + times(DOWN, e % 18),
                       explaintext(KW_DEFINEPROTOCOL, static_cast<int16_t>(e))});
    return out;
}

struct shown_t {
    std::vector<uint8_t> cells;
    cursor_t cursor;
};

// The entry's screen from a fresh start, run on `keys` until they run out.
shown_t runto(const entry_t &e, const std::string &keys)
{
    headless_start();
    busyrecord();
    setcursortype(CURSOR_NONE);
    pushtext(keys);
    EXPECT_TRUE(runtokeysout(e.open));
    return {screenshot(), getcursor()};
}

// Every cell of the help window for `help`, where msgwin's rules put it:
// the frame, the title in its top edge, each paragraph wrapped, the
// prompt in its bottom edge, all black on cyan.
void expectwindow(const std::string &help)
{
    std::vector<std::string> paras;
    for (std::string_view p : splitlines(help))
        paras.emplace_back(p);
    const std::string title = paras.front();
    const std::string prompt = "Press any key when ready";
    std::vector<std::string> lines;
    for (std::size_t p = 1; p < paras.size(); ++p)
        for (const std::string &l : wraptext(paras[p], HELPTEXTW))
            lines.push_back(l);
    ASSERT_LE(lines.size(), WINLINES) << "the whole help fits the window";
    std::size_t textw = std::max(title.size(), prompt.size()) + 2;
    for (const std::string &l : lines)
        textw = std::max(textw, l.size());
    const int width = static_cast<int>(textw) + 4, height = static_cast<int>(lines.size()) + 4;
    const int top = std::min((25 - height) / 2, 23 - height), left = (80 - width) / 2;
    const int bottom = top + height - 1, right = left + width - 1;
    ASSERT_GE(top, 0);
    ASSERT_LE(bottom, 22) << "row 23 is not on a 24-row terminal";
    ASSERT_LE(right, 79);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            ASSERT_EQ(cellattr(static_cast<int16_t>(r), static_cast<int16_t>(c)), AT_HELPWIN) << r << "," << c;
    EXPECT_EQ(cellchar(static_cast<int16_t>(top), static_cast<int16_t>(left)), BOX_TL);
    EXPECT_EQ(cellchar(static_cast<int16_t>(bottom), static_cast<int16_t>(right)), BOX_BR);
    EXPECT_EQ(celltext(static_cast<int16_t>(top), static_cast<int16_t>(left + 3), static_cast<int16_t>(title.size())), title);
    EXPECT_EQ(celltext(static_cast<int16_t>(bottom), static_cast<int16_t>(right - 2 - prompt.size()),
                       static_cast<int16_t>(prompt.size())),
              prompt);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(celltext(static_cast<int16_t>(top + 2 + i), static_cast<int16_t>(left + 2), static_cast<int16_t>(textw)),
                  padded(lines[i], textw));
    EXPECT_EQ(helptext(), padded(HELPWINBAR, 79));
}

using EntryHelp = ScreenFixture;

TEST_F(EntryHelp, FOneOnEveryEntryShowsItsHelpAndAnyKeyGivesTheScreenBack)
{
    for (const entry_t &e : everyentry()) {
        SCOPED_TRACE(e.what);
        const shown_t before = runto(e, e.keys);
        runto(e, e.keys + F1);
        expectwindow(e.help);
        // Down would move the bar, were it not spent on closing the window.
        const shown_t after = runto(e, e.keys + F1 + DOWN);
        EXPECT_EQ(after.cells, before.cells) << "every cell back";
        EXPECT_EQ(after.cursor.x, before.cursor.x) << "the focus back";
        EXPECT_EQ(after.cursor.y, before.cursor.y);
        EXPECT_EQ(after.cursor.shape, before.cursor.shape);
    }
}

TEST_F(EntryHelp, EveryEntryHasAHelpText)
{
    for (const setting_t &st : SETTINGS) {
        SCOPED_TRACE(st.keyword);
        EXPECT_FALSE(st.help.empty());
        EXPECT_FALSE(st.example.empty());
    }
    // A door's help is titled as the main screen labels it.
    drawmain();
    for (const door_t &d : DOORS) {
        SCOPED_TRACE(d.label);
        EXPECT_FALSE(d.help.empty());
        const int16_t len = static_cast<int16_t>(d.label.size());
        EXPECT_EQ(celltext(d.row, static_cast<int16_t>(27 - len), len), d.label);
        EXPECT_EQ(explainscreen(d.screen).substr(0, d.label.size() + 1), std::string(d.label) + "\n");
    }
}

// A click closes it too; a step of the wheel or a paste does not.
TEST_F(EntryHelp, AClickClosesTheWindowAndTheWheelDoesNot)
{
    entry_t e{"main", onmain, "", ""};
    const shown_t before = runto(e, "");
    e.help = explaintext(KW_BBS, 0);
    headless_start();
    busyrecord();
    setcursortype(CURSOR_NONE);
    pushtext(F1);
    pushwheel(MB_WHEELDOWN);
    pushpaste("x");
    ASSERT_TRUE(runtokeysout(onmain));
    expectwindow(e.help);
    headless_start();
    busyrecord();
    setcursortype(CURSOR_NONE);
    pushtext(F1);
    pushclick(12, 40);
    ASSERT_TRUE(runtokeysout(onmain));
    EXPECT_EQ(screenshot(), before.cells);
    EXPECT_EQ(data.bbs, "The Board");
}

} // namespace
