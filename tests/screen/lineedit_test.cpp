#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screentest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int16_t ROW = 8, COL = 10;

// One edit on a busy screen with the value shown as the screens show it.
// The buffer is exactly BUFFLEN bytes on the heap, so the sanitizer sees
// any write past it.
struct edit_t {
    std::string value;     // buff after the edit
    std::string cells;     // the field's len cells
    std::string strays;    // cells changed outside the field
    bool ended = false;    // returned (Enter) rather than ran out of keys
    std::vector<uint8_t> attrs;
    cursor_t cursor;
};

edit_t runedit(int16_t type, int16_t len, const std::string &initial, const std::string &keys)
{
    headless_start();
    fillpattern();
    printf_at(ROW, COL, "%-*s", len, fitfield(initial, len));
    auto before = screenshot();
    for (int i = 0; i < len; ++i) // the field itself may change
        before[(ROW * 80 + COL + i) * 2] = vidmem[(ROW * 80 + COL + i) * 2],
        before[(ROW * 80 + COL + i) * 2 + 1] = vidmem[(ROW * 80 + COL + i) * 2 + 1];

    auto buff = std::make_unique<char[]>(BUFFLEN);
    std::memset(buff.get(), 'J', BUFFLEN); // junk past the terminator must not leak in
    std::memcpy(buff.get(), initial.c_str(), initial.size() + 1);
    setcursortype(CURSOR_NONE);
    gotoxy(1, 1);
    pushtext(keys);

    edit_t e;
    try {
        lineedit(buff.get(), ROW, COL, len, type);
        e.ended = true;
        e.value = buff.get();
    } catch (const keysout_t &) {
    }
    e.cells = celltext(ROW, COL, len);
    e.strays = strays(before, ROW, COL, COL + len - 1);
    for (int i = 0; i < len; ++i)
        e.attrs.push_back(cellattr(ROW, COL + i));
    e.cursor = getcursor();
    return e;
}

// The field as it must look showing `s`: padded with blanks, or cut like
// every screen cuts a value too long for its field.
std::string padded(const std::string &s, int len)
{
    if (s.size() > static_cast<std::size_t>(len))
        return *fitfield(s, static_cast<int16_t>(len));
    return s + std::string(len - s.size(), ' ');
}

struct case_t {
    const char *name;
    int16_t type;
    int16_t len;
    std::string initial;
    std::string keys; // Enter is added
    std::string value;
};

// Runs each case to Enter and checks what every edit must leave: the value,
// the field showing it padded with blanks in 0x0E, nothing touched outside
// the field, the cursor hidden, every key read.
void runcases(const std::vector<case_t> &cases)
{
    for (const auto &c : cases) {
        edit_t e = runedit(c.type, c.len, c.initial, c.keys + ENTER);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.cells, padded(c.value, c.len));
        EXPECT_EQ(e.attrs, std::vector<uint8_t>(c.len, AT_VALUE));
        EXPECT_EQ(e.strays, "");
        EXPECT_EQ(e.cursor.shape, CURSOR_NONE);
        EXPECT_EQ(keysleft(), 0u);
    }
}

TEST(Lineedit, CaseRules)
{
    runcases({
        {"proper zip", GL_PROPER, 3, "", "zip", "Zip"},
        {"proper ZIP", GL_PROPER, 3, "", "ZIP", "Zip"},
        {"proper a.b", GL_PROPER, 3, "", "a.b", "A.B"},
        {"proper my bbs", GL_PROPER, 10, "", "my bbs", "My Bbs"},
        {"proper looks at the kept text", GL_PROPER, 5, "Zi", "P", "Zip"},
        {"proper after a digit", GL_PROPER, 5, "", "7zIP", "7Zip"},
        {"proper after Backspace", GL_PROPER, 5, "", "ab" + BS + "C", "Ac"},
        {"proper leaves other characters", GL_PROPER, 5, "", "\x80\x81\x82" "a", "\x80\x81\x82" "A"},
        {"upper", GL_UPPER, 20, "", "c:\\temp\\", "C:\\TEMP\\"},
        {"upper keeps non-letters", GL_UPPER, 20, "", "a\x82z{}", "A\x82Z{}"},
        {"text as typed", GL_TEXT, 20, "", "MiXeD cAse 1!~", "MiXeD cAse 1!~"},
        {"arccmd as typed", GL_ARCCMD, 20, "", "pkzip -a", "pkzip -a"},
        {"protocmd as typed", GL_PROTOCMD, 20, "", "dsz Port", "dsz Port"},
        {"digits drop letters and overflow", GL_DIGITS, 3, "", "12a34", "123"},
        {"digits drop everything else", GL_DIGITS, 5, "", " -+.\x82" + UP + CTRLE + "9", "9"},
        {"digits Backspace", GL_DIGITS, 3, "45", BS + "6", "46"},
    });
}

TEST(Lineedit, TokensGoInOnlyWhole)
{
    const std::string s54(54, 'a'), s55(55, 'a'), s56(56, 'a');
    runcases({
        {"Ctrl-E fills the field exactly", GL_ARCCMD, 60, "", s55 + CTRLE, s55 + "[EXT]"},
        {"Ctrl-E one short", GL_ARCCMD, 60, "", s56 + CTRLE, s56},
        {"Ctrl-F at 54", GL_ARCCMD, 60, "", s54 + CTRLF, s54 + "[FILE]"},
        {"Ctrl-F at 55", GL_ARCCMD, 60, "", s55 + CTRLF, s55},
        {"then the field is full", GL_ARCCMD, 60, "", s55 + CTRLE + "x" + CTRLE, s55 + "[EXT]"},
        {"arccmd tokens", GL_ARCCMD, 60, "", "pkzip -a " + CTRLF + "." + CTRLE, "pkzip -a [FILE].[EXT]"},
        {"Ctrl-P is no token in arccmd", GL_ARCCMD, 60, "", "x" + CTRLP, "x"},
        {"protocmd tokens", GL_PROTOCMD, 60, "", "dsz port " + CTRLP + " " + CTRLF, "dsz port [PORT] [FILE]"},
        {"Ctrl-E is no token in protocmd", GL_PROTOCMD, 60, "", "x" + CTRLE, "x"},
        {"Ctrl-P needs six cells", GL_PROTOCMD, 10, "", "abcde" + CTRLP, "abcde"},
        {"Ctrl-P in six cells", GL_PROTOCMD, 10, "", "abcd" + CTRLP, "abcd[PORT]"},
        {"no tokens in text", GL_TEXT, 20, "", CTRLE + CTRLF + CTRLP, ""},
        {"no tokens in upper", GL_UPPER, 20, "", CTRLE + CTRLF + CTRLP, ""},
        {"no tokens in proper", GL_PROPER, 20, "", CTRLE + CTRLF + CTRLP, ""},
        {"Backspace eats a token one character at a time", GL_ARCCMD, 20, "", CTRLF + BS + BS, "[FIL"},
    });
}

TEST(Lineedit, BackspaceAndLeft)
{
    runcases({
        {"empty value, Enter at once", GL_TEXT, 10, "", "", ""},
        {"Backspace at the start does nothing", GL_TEXT, 10, "", BS + LEFT + "a", "a"},
        {"Left and Backspace alike", GL_TEXT, 10, "hello", BS + LEFT + "p!", "help!"},
        {"erase everything", GL_UPPER, 5, "ABCDE", BS + BS + BS + BS + BS + BS + BS, ""},
        {"full field drops characters", GL_TEXT, 3, "", "abcd", "abc"},
        {"full field then Backspace", GL_TEXT, 3, "abc", "d" + BS + "x", "abx"},
    });
}

TEST(Lineedit, KeysWithoutAMeaningAreDropped)
{
    const std::string junk = UP + DOWN + RIGHT + INS + DEL + PGUP + PGDN + F10 + F5 + HOME +
                             "\x1b\t\x01\x03\x0a\x1a\x1f" + std::string(1, '\0') + CTRLUP;
    for (int16_t type : {GL_TEXT, GL_UPPER, GL_PROPER, GL_ARCCMD, GL_PROTOCMD})
    {
        bool command = type == GL_ARCCMD || type == GL_PROTOCMD;
        runcases({{"junk between two letters", type, 10, "", "A" + junk + (command ? "" : F1) + "B",
                   type == GL_PROPER ? "Ab" : "AB"}});
    }
}

TEST(Lineedit, HelpOnlyInTheCommandFields)
{
    // F1 elsewhere opens nothing: the Enter after it ends the edit.
    for (int16_t type : {GL_TEXT, GL_UPPER, GL_PROPER, GL_DIGITS})
        runcases({{"F1 outside the command fields", type, 10, "", "1" + F1, "1"}});
}

TEST(Lineedit, TypedCharactersOfTheSpecialRange)
{
    // 0x80..0x89 share their codes with the special keys; typed, they are
    // characters. é (0x82) must not rub out like Left.
    runcases({
        {"café", GL_TEXT, 10, "", "caf\x82", "caf\x82"},
        {"all ten", GL_TEXT, 10, "", "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89",
         "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89"},
        {"above the range", GL_ARCCMD, 10, "", "\x8a\xe1\xff", "\x8a\xe1\xff"},
        {"in a full field", GL_TEXT, 2, "ab", "\x82", "ab"},
    });
}

TEST(Lineedit, CursorAndHighlightWhileEditing)
{
    struct {
        const char *name;
        std::string initial, keys;
        int16_t at; // cursor column, 0-based
        std::string cells;
    } cases[] = {
        {"empty value starts at the field", "", "", COL, padded("", 10)},
        {"after the shown value", "abc", "", COL + 3, padded("abc", 10)},
        {"typing moves it", "abc", "de", COL + 5, padded("abcde", 10)},
        {"Backspace moves it back", "abc", BS + BS, COL + 1, padded("a", 10)},
        {"full field", "", "0123456789xy", COL + 10, "0123456789"},
    };
    for (const auto &c : cases) {
        edit_t e = runedit(GL_TEXT, 10, c.initial, c.keys);
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(e.ended);
        EXPECT_EQ(e.cells, c.cells);
        EXPECT_EQ(e.attrs, std::vector<uint8_t>(10, AT_BAR));
        EXPECT_EQ(e.cursor.shape, CURSOR_NORMAL);
        EXPECT_EQ(e.cursor.x, c.at + 1);
        EXPECT_EQ(e.cursor.y, ROW + 1);
        EXPECT_EQ(e.strays, "");
    }
}

TEST(Lineedit, ValueLongerThanTheField)
{
    // Only a hand-edited file gives such a value. The field shows its tail
    // and nothing is written outside the field's cells.
    const std::string v = "ABCDEFGHIJKLMNO"; // 15 in a field of 10
    struct {
        const char *name;
        int16_t type;
        std::string keys;
        std::string cells;
        int16_t at;
    } cases[] = {
        {"shown from its tail", GL_TEXT, "", "FGHIJKLMNO", COL + 10},
        {"characters dropped", GL_TEXT, "xyz\x82", "FGHIJKLMNO", COL + 10},
        {"tokens dropped", GL_ARCCMD, CTRLE + CTRLF, "FGHIJKLMNO", COL + 10},
        {"Backspace scrolls back", GL_TEXT, BS + BS, "DEFGHIJKLM", COL + 10},
        {"down to the field's width", GL_TEXT, BS + BS + BS + BS + BS, "ABCDEFGHIJ", COL + 10},
        {"then the plain editor", GL_TEXT, BS + BS + BS + BS + BS + BS, "ABCDEFGHI ", COL + 9},
        {"typing works again", GL_TEXT, BS + BS + BS + BS + BS + BS + "z", "ABCDEFGHIz", COL + 10},
    };
    for (const auto &c : cases) {
        edit_t e = runedit(c.type, 10, v, c.keys);
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(e.ended);
        EXPECT_EQ(e.cells, c.cells);
        EXPECT_EQ(e.cursor.x, c.at + 1);
        EXPECT_EQ(e.attrs, std::vector<uint8_t>(10, AT_BAR));
        EXPECT_EQ(e.strays, "");
    }

    runcases({
        {"Enter keeps it as it stands", GL_TEXT, 10, v, BS + BS, "ABCDEFGHIJKLM"},
        {"shortened and retyped", GL_TEXT, 10, v, std::string(8, '\b') + "xyz", "ABCDEFGxyz"},
    });
}

TEST(Lineedit, OverlongValueLeftAsItIsShowsCut)
{
    edit_t e = runedit(GL_TEXT, 10, "ABCDEFGHIJKLMNO", "q" + ENTER);
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.value, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(e.cells, "ABCDEFGHI\xAF");
    EXPECT_EQ(e.attrs, std::vector<uint8_t>(10, AT_VALUE));
    EXPECT_EQ(e.strays, "");
}

TEST(Lineedit, NeverWritesPastTheBuffer)
{
    // No screen has a field this wide; the buffer still bounds the text.
    struct {
        const char *name;
        int16_t type;
        std::string initial, keys, value;
    } wide[] = {
        {"typing", GL_TEXT, "", std::string(170, 'w'), std::string(BUFFLEN - 1, 'w')},
        {"tokens", GL_ARCCMD, std::string(150, 'a'), CTRLF + CTRLE + CTRLF, std::string(150, 'a') + "[FILE]"},
    };
    for (const auto &c : wide) {
        edit_t e = runedit(c.type, 200, c.initial, c.keys + ENTER);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.cells.substr(0, c.value.size()), c.value);
        EXPECT_EQ(e.strays, "");
    }
    runcases({{"a longest value in a short field", GL_TEXT, 10, std::string(BUFFLEN - 1, 'v'), BS + "x",
               std::string(BUFFLEN - 2, 'v')}});
}

// A window over the field; covered cells must come back exactly.
TEST(Lineedit, HelpWindowRestoresEveryCoveredCell)
{
    struct {
        int16_t type;
        const char *title;
    } cases[] = {{GL_ARCCMD, "Archive Command Help"}, {GL_PROTOCMD, "Protocol Definition Help"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Up: the picture covers the highlighted field and the cursor is hidden.
        edit_t up = runedit(c.type, 60, "ab", F1 + "x");
        EXPECT_EQ(celltext(5, 16, static_cast<int16_t>(std::strlen(c.title))), c.title);
        EXPECT_EQ(cellattr(ROW, COL + 3), 0x30);
        EXPECT_EQ(up.cursor.shape, CURSOR_NONE);

        // Closed: the field is back, highlighted, the cursor shown where it was.
        edit_t back = runedit(c.type, 60, "ab", F1 + "x" + F5 + CTRLUP + ENTER + "c");
        EXPECT_EQ(back.cells, padded("abc", 60));
        EXPECT_EQ(back.attrs, std::vector<uint8_t>(60, AT_BAR));
        EXPECT_EQ(back.strays, "");
        EXPECT_EQ(back.cursor.shape, CURSOR_NORMAL);
        EXPECT_EQ(back.cursor.x, COL + 3 + 1);
        EXPECT_EQ(back.cursor.y, ROW + 1);
    }
    runcases({
        {"arccmd goes on after help", GL_ARCCMD, 60, "ab", F1 + "zz" + ENTER + "c" + F1 + ENTER, "abc"},
        {"protocmd goes on after help", GL_PROTOCMD, 60, "ab", F1 + ENTER + CTRLP, "ab[PORT]"},
    });
}

} // namespace
