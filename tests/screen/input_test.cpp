// Mouse reports, pastes, Home and End in the toolkit: what inkey hands
// on, which key a click on the help bar names, a paste into a field, and
// clicks in the field editor and the windows.
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screentest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With the defaults this is a plain press. The fixed row 3 and column 7 are what the test below
// expects back from lastmouse.
mouse_t report(int16_t button, bool release = false, bool motion = false)
{
    mouse_t m;
    m.button = button;
    m.release = release;
    m.motion = motion;
    m.row = 3;
    m.col = 7;
    return m;
}

TEST(InputEvents, InkeyHandsOnLeftClicksTheWheelAndPastesOnly)
{
    headless_start();
    // Seven reports that inkey must swallow: a left release, right and middle presses, a left
    // drag, bare motion, an unknown button and a wheel release. One that got through would put the
    // sequence of results below out of step.
    for (const mouse_t &m : {report(MB_LEFT, true), report(MB_RIGHT), report(MB_MIDDLE), report(MB_LEFT, false, true),
                             report(MB_NONE, true, true), report(MB_OTHER), report(MB_WHEELUP, true)})
        pushmouse(m);
    mouse_t click = report(MB_LEFT);
    // Ctrl held down does not disqualify a left press: this is the click the first inkey must
    // return.
    click.mods = MM_CTRL;
    pushmouse(click);
    pushwheel(MB_WHEELUP);
    pushwheel(MB_WHEELDOWN);
    pushpaste("a b");
    pushtext("x");

    EXPECT_EQ(inkey(), KEY_MOUSE);
    EXPECT_EQ(lastmouse().button, MB_LEFT);
    EXPECT_EQ(lastmouse().row, 3);
    EXPECT_EQ(lastmouse().col, 7);
    EXPECT_EQ(inkey(), KEY_MOUSE);
    EXPECT_EQ(lastmouse().button, MB_WHEELUP);
    EXPECT_EQ(inkey(), KEY_MOUSE);
    EXPECT_EQ(lastmouse().button, MB_WHEELDOWN);
    EXPECT_EQ(inkey(), KEY_PASTE);
    EXPECT_EQ(lastpaste(), "a b");
    EXPECT_EQ(inkey(), 'x');
    EXPECT_EQ(keysleft(), 0u);
}

// Every column of `legend` in the help text `help` gives `key`, and the
// columns either side of it give nothing.
void expectlegend(const std::string &help, const std::string &legend, int16_t key)
{
    // An ASSERT in a helper leaves only the helper, so the caller goes on with its next legend.
    std::size_t at = help.find(legend);
    ASSERT_NE(at, std::string::npos) << legend;
    // In the first help text "[Arrows]:Move" and two blanks take offsets 0 to 14, so
    // "[Enter]:Change/Select" is found at 15 and covers columns 16 to 36. Columns 15 and 37 must
    // then give 0.
    int first = static_cast<int>(at) + 1; // the help text starts at column 1
    for (int c = first; c < first + static_cast<int>(legend.size()); ++c)
        EXPECT_EQ(helpbarkey(static_cast<int16_t>(c)), key) << legend << " at column " << c;
    EXPECT_EQ(helpbarkey(static_cast<int16_t>(first - 1)), 0) << "before " << legend;
    EXPECT_EQ(helpbarkey(static_cast<int16_t>(first + legend.size())), 0) << "after " << legend;
}

TEST(InputEvents, HelpBarLegendsNameTheirKeys)
{
    struct legend_t {
        std::string text;
        int16_t key;
    };
    struct helpcase_t {
        std::string help;
        std::vector<legend_t> legends;
    };
    // A key of 0 marks text that must name no key: the arrows, which stand for several, and the
    // prompt whose [ENTER] sits at the end of a sentence.
    const helpcase_t cases[] = {
        {"[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit",
         {{"[Arrows]:Move", 0}, {"[Enter]:Change/Select", KEY_ENTER}, {"[F10]:Save/Exit", KEY_F10},
          {"[Esc]:Abort/Exit", KEY_ESC}}},
        {"[Arrows]:Move  [Enter]:Edit defintion  [Ins]:Insert  [Del]:Delete  [F10]:Quit",
         {{"[Enter]:Edit defintion", KEY_ENTER}, {"[Ins]:Insert", KEY_INS}, {"[Del]:Delete", KEY_DEL},
          {"[F10]:Quit", KEY_F10}}},
        {"[Arrows]:Move  [Enter]:Change color  [F10]:Quit", {{"[Enter]:Change color", KEY_ENTER}}},
        {"[Arrows]:Move  [Enter]:Edit field  [F10]:Done", {{"[F10]:Done", KEY_F10}}},
        {"Edit seconds before input time-out (0 = disabled) and press [ENTER]",
         {{"Edit seconds before input time-out (0 = disabled) and press [ENTER]", 0}}},
    };
    for (const helpcase_t &c : cases) {
        SCOPED_TRACE(c.help);
        headless_start();
        helpbar(c.help.c_str());
        for (const legend_t &l : c.legends)
            expectlegend(c.help, l.text, l.key);
        // Columns off the text: the one before it starts, a negative one, and 80, one past the
        // last column of the screen.
        EXPECT_EQ(helpbarkey(0), 0);
        EXPECT_EQ(helpbarkey(-1), 0);
        EXPECT_EQ(helpbarkey(80), 0);
    }

    // Several keys in one bracket: each name is its own key.
    headless_start();
    const std::string proto = "[Arrows/PgUp/PgDn]:Move  [Enter]:Edit protocol defintion  [F10]:Quit";
    helpbar(proto.c_str());
    expectlegend(proto, "[Enter]:Edit protocol defintion", KEY_ENTER);
    std::string keys;
    // The 24 columns are the 23 of "[Arrows/PgUp/PgDn]:Move" and the blank after it. A name owns
    // the separator that follows it, so columns 9 to 13 (PgUp and its slash) give PgUp and 14 to
    // 18 (PgDn and the bracket) give PgDn. The label ":Move" gives nothing, as it belongs to no
    // single key.
    for (int c = 1; c <= 24; ++c) {
        int16_t k = helpbarkey(static_cast<int16_t>(c));
        keys += k == KEY_PGUP ? 'U' : k == KEY_PGDN ? 'D' : '.';
    }
    EXPECT_EQ(keys, "........UUUUUDDDDD......");
    //               [Arrows/PgUp/PgDn]:Move
}

// The field holds `initial` when the edit starts, and `value` is what must be in the buffer after
// the paste and an Enter.
struct pastecase_t {
    const char *what;
    int16_t type, len;
    std::string initial, paste, value;
};

TEST(InputEvents, APasteIsTypedUnderTheFieldsRules)
{
    // Case and length rules take the text already in the field into account: "A" plus ".b" gives
    // "A.B", and "ab" plus "cdefgh" in 5 cells stops at "abcde". In the control key case \x10 is
    // Ctrl-P, which inserts [PORT] when typed in such a field; pasted, it is dropped like the rest
    // and just the blank after it stays.
    const pastecase_t cases[] = {
        {"as typed", GL_TEXT, 32, "", "My BBS", "My BBS"},
        {"after the text there", GL_TEXT, 32, "My", " BBS", "My BBS"},
        {"upper case", GL_UPPER, 32, "", "c:\\bbs\\work", "C:\\BBS\\WORK"},
        {"proper case", GL_PROPER, 3, "", "zIP", "Zip"},
        {"proper case after the text", GL_PROPER, 3, "A", ".b", "A.B"},
        {"digits only", GL_DIGITS, 3, "", "12a34", "123"},
        {"cut at the field's length", GL_TEXT, 5, "ab", "cdefgh", "abcde"},
        {"a full field takes nothing", GL_TEXT, 2, "ab", "c", "ab"},
        {"no control keys", GL_PROTOCMD, 76, "", "DSZ\r\x10 \x06port\x08\x7f\x1b", "DSZ port"},
        {"tokens go in as text", GL_ARCCMD, 60, "", "PKZIP -a [FILE].[EXT]", "PKZIP -a [FILE].[EXT]"},
        {"characters that share codes with special keys", GL_TEXT, 32, "", "\x82\x87\x81", "\x82\x87\x81"},
    };
    for (const pastecase_t &c : cases) {
        SCOPED_TRACE(c.what);
        headless_start();
        printf_at(8, 10, "%-*s", c.len, c.initial.c_str());
        char buff[BUFFLEN];
        std::snprintf(buff, sizeof buff, "%s", c.initial.c_str());
        pushpaste(c.paste);
        pushtext("\r");
        lineedit(buff, 8, 10, c.len, c.type);
        EXPECT_EQ(std::string(buff), c.value);
        EXPECT_EQ(celltext(8, 10, static_cast<int16_t>(c.value.size())), c.value);
        // Had the pasted \r been taken for Enter, the typed one would still be queued here.
        EXPECT_EQ(keysleft(), 0u) << "the paste ended the edit";
    }
}

TEST(InputEvents, APasteGoesOnFromTheCursorAndNeverEndsTheEdit)
{
    headless_start();
    char buff[BUFFLEN] = "";
    // The line end in the paste is dropped and the edit goes on, so the typed dash lands right
    // after "one" and the second paste right after the dash.
    pushpaste("one\r\n");
    pushtext("-");
    pushpaste("two");
    pushtext("\r");
    lineedit(buff, 8, 10, 32, GL_TEXT);
    EXPECT_EQ(std::string(buff), "one-two");
    EXPECT_EQ(getcursor().shape, CURSOR_NONE);
}

TEST(InputEvents, TheFieldEditorIgnoresClicksTheWheelHomeAndEnd)
{
    headless_start();
    fillpattern();
    printf_at(8, 10, "%-10s", "init");
    auto before = screenshot();
    char buff[BUFFLEN] = "init";
    // One click inside the field, which spans columns 10 to 19 of row 8, and one on the bottom
    // row. Neither may move the cursor, so the x still goes in after "init".
    pushclick(8, 12);
    pushclick(24, 30);
    pushwheel(MB_WHEELUP);
    pushtext(HOME + END + "x\r");
    lineedit(buff, 8, 10, 10, GL_TEXT);
    EXPECT_EQ(std::string(buff), "initx");
    EXPECT_EQ(strays(before, 8, 10, 19), "");
}

TEST(InputEvents, AClickAnywhereClosesAMessageWindow)
{
    headless_start();
    vidseg = getvidseg();
    fillpattern();
    auto before = screenshot();
    // None of these three may close the window, not even a pasted \r. If one did, the events after
    // it would stay queued and the count below would be more than 1.
    pushwheel(MB_WHEELDOWN);
    pushmouse(report(MB_RIGHT));
    pushpaste("\r");
    pushclick(0, 0); // far outside the window
    msgwin("KOLP.CFG", {"Line 5: unknown keyword."});
    // pushclick queues a press and a release. The window goes on the press, and inkey drops a left
    // release by itself, so the leftover cannot act as a second click.
    EXPECT_EQ(keysleft(), 1u) << "the click's release is not read";
    EXPECT_EQ(screenshot(), before);
}

TEST(InputEvents, AClickClosesAHelpWindowAndNothingElseDoes)
{
    headless_start();
    vidseg = getvidseg();
    fillpattern();
    auto before = screenshot();
    pushwheel(MB_WHEELDOWN);
    // A release without its press must leave the window up.
    pushmouse(report(MB_LEFT, true));
    pushpaste("\r");
    pushclick(10, 40);
    pushtext("z");
    archelp();
    // The two left are the release of the click and the z.
    EXPECT_EQ(keysleft(), 2u) << "closed on the press";
    EXPECT_EQ(screenshot(), before);
}

} // namespace
