// The key decoder: what getch gives for the bytes each terminal sends,
// lone Esc against escape sequences, sequences no table knows, Alt keys,
// control characters and typed UTF-8; mouse reports and bracketed pastes.
#include "platform/keydecode.h"
#include "platform/platform.h"
#include "common/shell.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

using codes_t = std::vector<int>;

codes_t drain(keydecoder_t &kd)
{
    codes_t r;
    for (int k; (k = keynext(kd)) >= 0;)
        r.push_back(k);
    return r;
}

void feed(keydecoder_t &kd, std::string_view bytes)
{
    for (char c : bytes)
        keyfeed(kd, static_cast<uint8_t>(c));
}

// Feeds each chunk and lets the Esc delay pass after it.
codes_t decode(std::initializer_list<std::string_view> chunks, int charset = CS_UTF8)
{
    keydecoder_t kd;
    keyinit(kd, charset);
    for (std::string_view c : chunks) {
        feed(kd, c);
        keytimeout(kd);
    }
    return drain(kd);
}

// Feeds the bytes with no pause at all.
codes_t burst(std::string_view bytes, bool &waiting)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, bytes);
    waiting = keywaiting(kd);
    return drain(kd);
}

// The getch result of `key` with `mods` held.
codes_t key(int16_t key, int16_t mods = 0) { return {keywith(key, mods)}; }

// The terminals the program is made for, as terminfo names them.
const char *const TERMS[] = {"xterm",      "xterm-256color", "xterm-r6", "vte-256color", "gnome-256color",
                             "konsole",    "rxvt",           "rxvt-unicode-256color",    "screen",
                             "screen-256color", "tmux-256color", "putty", "putty-256color", "putty-vt100", "linux"};

// The key capabilities of terminfo the screens take, and what getch gives.
struct capkey_t {
    const char *cap;
    codes_t codes;
};
const capkey_t CAPKEYS[] = {
    {"kf1", key(KEY_F1)},     {"kf2", key(KEY_F2)},     {"kf3", key(KEY_F3)},    {"kf4", key(KEY_F4)},
    {"kf5", key(KEY_F5)},     {"kf6", key(KEY_F6)},     {"kf7", key(KEY_F7)},    {"kf8", key(KEY_F8)},
    {"kf9", key(KEY_F9)},     {"kf10", key(KEY_F10)},   {"kf11", key(KEY_F11)},  {"kf12", key(KEY_F12)},
    {"kcuu1", key(KEY_UP)},   {"kcud1", key(KEY_DOWN)}, {"kcub1", key(KEY_LEFT)}, {"kcuf1", key(KEY_RIGHT)},
    {"khome", key(KEY_HOME)}, {"kend", key(KEY_END)},   {"kich1", key(KEY_INS)}, {"kdch1", key(KEY_DEL)},
    {"kpp", key(KEY_PGUP)},   {"knp", key(KEY_PGDN)},   {"kcbt", key(KEY_BACKTAB)},
    // Not kb2: where terminfo gives the keypad's centre in application mode
    // (\EOu, \EOr), the built-in keypad table has it type its digit.
};

// Every key string terminfo gives these terminals arrives as its getch
// code at once, from the built-in tables alone: the terminal's own strings
// are added at start as well, but a sysop's terminal may say another TERM
// than the one it is.
TEST(KeyDecode, EveryTerminalsTerminfoKeysArriveFromTheBuiltInTables)
{
    int terms = 0, keys = 0;
    for (const char *term : TERMS) {
        SCOPED_TRACE(term);
        if (testcommon::runshell(std::string("infocmp ") + term + " >/dev/null 2>&1 && echo yes") != "yes\n") {
            std::printf("terminfo has no %s here: its keys are not checked\n", term);
            continue;
        }
        ++terms;
        for (const capkey_t &k : CAPKEYS) {
            std::string seq = testcommon::runshell(std::string("tput -T ") + term + " " + k.cap + " 2>/dev/null");
            if (seq.size() < 2 || seq[0] != '\033')
                continue; // not there, or a control key (Backspace) the decoder takes as it is
            ++keys;
            bool waiting = true;
            EXPECT_EQ(burst(seq, waiting), k.codes) << k.cap << " = " << testing::PrintToString(seq);
            EXPECT_FALSE(waiting) << k.cap << ": waits after " << testing::PrintToString(seq);
        }
    }
    EXPECT_GE(terms, 5) << "too few terminal descriptions to check against";
    std::printf("key strings of %d terminals checked against terminfo: %d\n", terms, keys);
}

struct keycase_t {
    const char *term;
    std::string_view seq;
    codes_t codes;
};

// What terminfo does not describe: the keys with Shift, Ctrl and Alt as
// xterm, tmux and rxvt mark them, the VT220's F13 and up for Shift-F1 and
// on, and the keypad in application mode.
const keycase_t terminalkeys[] = {
    // Shift-arrows act as arrows, as the PC's grey arrows do with Shift
    {"rxvt", "\033[a", key(KEY_UP)},    {"rxvt", "\033[b", key(KEY_DOWN)},  {"rxvt", "\033[c", key(KEY_RIGHT)},
    {"rxvt", "\033[d", key(KEY_LEFT)},  {"rxvt", "\033Oa", key(KEY_UP, KEY_CTRL)},       {"rxvt", "\033Ob", key(KEY_DOWN, KEY_CTRL)},
    {"rxvt", "\033Oc", key(KEY_RIGHT, KEY_CTRL)},       {"rxvt", "\033Od", key(KEY_LEFT, KEY_CTRL)},       {"rxvt", "\033[25~", key(KEY_F3, KEY_SHIFT)},
    {"rxvt", "\033[34~", key(KEY_F10, KEY_SHIFT)},     {"rxvt", "\033[2$", key(KEY_INS)},  {"rxvt", "\033[5^", key(KEY_PGUP, KEY_CTRL)},
    {"rxvt", "\033[11^", key(KEY_F1, KEY_CTRL)},     {"rxvt", "\033[3@", key(KEY_DEL, KEY_CTRL)},      {"rxvt", "\033[7$", key(KEY_HOME)},
    {"tmux", "\033[1;5A", key(KEY_UP, KEY_CTRL)},    {"tmux", "\033[1;2B", key(KEY_DOWN)}, {"tmux", "\033[3;5~", key(KEY_DEL, KEY_CTRL)},
    {"linux", "\033[25~", key(KEY_F3, KEY_SHIFT)},

    // xterm's modifiers: Shift leaves the grey keys as they are and marks
    // the function keys, Ctrl and Alt mark every key, Meta counts as Alt.
    {"xterm-mod", "\033[1;5A", key(KEY_UP, KEY_CTRL)}, {"xterm-mod", "\033[1;2B", key(KEY_DOWN)},
    {"xterm-mod", "\033[1;3C", key(KEY_RIGHT, KEY_ALT)}, {"xterm-mod", "\033[1;5D", key(KEY_LEFT, KEY_CTRL)},
    {"xterm-mod", "\033[1;5H", key(KEY_HOME, KEY_CTRL)}, {"xterm-mod", "\033[1;5F", key(KEY_END, KEY_CTRL)},
    {"xterm-mod", "\033[2;5~", key(KEY_INS, KEY_CTRL)}, {"xterm-mod", "\033[3;2~", key(KEY_DEL)},
    {"xterm-mod", "\033[5;5~", key(KEY_PGUP, KEY_CTRL)}, {"xterm-mod", "\033[6;3~", key(KEY_PGDN, KEY_ALT)},
    {"xterm-mod", "\033[1;2P", key(KEY_F1, KEY_SHIFT)}, {"xterm-mod", "\033[1;5Q", key(KEY_F2, KEY_CTRL)},
    {"xterm-mod", "\033[1;3R", key(KEY_F3, KEY_ALT)}, {"xterm-mod", "\033[15;2~", key(KEY_F5, KEY_SHIFT)},
    {"xterm-mod", "\033[21;5~", key(KEY_F10, KEY_CTRL)}, {"xterm-mod", "\033[24;3~", key(KEY_F12, KEY_ALT)},
    {"xterm-mod", "\033[23;2~", key(KEY_F11, KEY_SHIFT)}, {"xterm-mod", "\033O2P", key(KEY_F1, KEY_SHIFT)},
    {"xterm-mod", "\033O5A", key(KEY_UP, KEY_CTRL)},   {"xterm-mod", "\033[1;6A", key(KEY_UP, KEY_CTRL)},
    {"xterm-mod", "\033[1;9A", key(KEY_UP, KEY_ALT)}, {"xterm-mod", "\033[1;7A", key(KEY_UP, KEY_ALT | KEY_CTRL)},

    {"keypad", "\033Op", {'0'}},         {"keypad", "\033Oy", {'9'}},         {"keypad", "\033Ok", {'+'}},
    {"keypad", "\033Om", {'-'}},         {"keypad", "\033On", {'.'}},         {"keypad", "\033OM", {13}},
};

TEST(KeyDecode, ModifiedKeysAndTheKeypadArriveAsGetchCodesAtOnce)
{
    for (const keycase_t &k : terminalkeys) {
        bool waiting = true;
        EXPECT_EQ(burst(k.seq, waiting), k.codes) << k.term << " " << testing::PrintToString(std::string(k.seq));
        EXPECT_FALSE(waiting) << k.term << ": waits after " << testing::PrintToString(std::string(k.seq));
    }
}

TEST(KeyDecode, KeysInARowStayApart)
{
    bool waiting = true;
    EXPECT_EQ(burst("\033[A\033OB\033[[Aq\033[21~", waiting),
              (codes_t{KEY_UP, KEY_DOWN, KEY_F1, 'q', KEY_F10}));
    EXPECT_FALSE(waiting);
}

TEST(KeyDecode, BuiltInTablesAgreeAndNeedNoDelay)
{
    std::map<std::string, keyseq_t> seen;
    for (const keytable_t &t : keytables)
        for (const keyseq_t &k : t.keys) {
            std::string s(k.seq);
            auto [it, fresh] = seen.emplace(s, k);
            if (!fresh) {
                EXPECT_TRUE(it->second.code == k.code)
                    << t.name << " gives " << testing::PrintToString(s) << " another meaning";
            }
            bool waiting = true;
            codes_t want = {k.code};
            EXPECT_EQ(burst(k.seq, waiting), want) << t.name << " " << testing::PrintToString(s);
            EXPECT_FALSE(waiting);
        }
}

struct timedcase_t {
    const char *what;
    std::vector<std::string> chunks; // the Esc delay passes after each
    codes_t codes;
};

const std::string runaway = "\033[" + std::string(40, '1');

const timedcase_t timedcases[] = {
    {"lone Esc", {"\033"}, {27}},
    {"Esc, then a key later", {"\033", "x"}, {27, 'x'}},
    {"Esc, then an arrow later", {"\033", "\033[A"}, {27, KEY_UP}},
    {"two lone Escs", {"\033", "\033"}, {27, 27}},
    {"Esc and a letter", {"\033x"}, {27, 'x'}},
    {"Esc and two letters", {"\033xy"}, {27, 'x', 'y'}},
    {"Esc and Enter", {"\033\r"}, {27, 13}},
    {"Esc and Backspace", {"\033\x7f"}, {27, 8}},
    {"Esc Esc", {"\033\033"}, {27, 27}},
    {"Esc and an arrow", {"\033\033[A"}, {27, KEY_UP}},
    {"Esc [ cut short: a sequence begun", {"\033["}, {}},
    {"Esc O cut short: a sequence begun", {"\033O"}, {}},
    {"Esc and a letter beyond ASCII", {"\033\xC3\xA9", "a"}, {27, KEY_CHAR | 0x82, 'a'}},
    {"a sequence cut short", {"\033[1;5"}, {}},
    {"an unknown tilde key", {"\033[99~"}, {}},
    {"an unknown key, then a known one", {"\033[99~\033[A"}, {KEY_UP}},
    {"an unknown SS3 key", {"\033Oz"}, {}},
    {"an unknown Linux-style key", {"\033[[Z"}, {}},
    {"a terminal's answer", {"\033[?1;2c"}, {}},
    {"a mouse report", {"\033[<0;10;5M"}, {KEY_MOUSE}},
    {"Esc and a click in the same read", {"\033\033[<0;5;6M"}, {27, KEY_MOUSE}},
    {"Esc and an old-style click in the same read", {"\033\033[M !!"}, {27, KEY_MOUSE}},
    {"a modifier on a key that has none", {"\033[1;5M"}, {}},
    {"a modifier out of range", {"\033[1;99A"}, {}},
    {"pasted text in brackets", {"\033[200~hi\033[201~"}, {KEY_PASTE}},
    {"a control character breaks a sequence", {"\033[1\x03"}, {3}},
    {"Esc breaks a sequence", {"\033[\033[B"}, {KEY_DOWN}},
    {"a runaway sequence is dropped to its end", {runaway + "Az"}, {'z'}},
    {"a runaway sequence cut short", {runaway, "z"}, {'z'}},
};

TEST(KeyDecode, EscTimingUnknownSequencesAndEscWithAKey)
{
    for (const timedcase_t &t : timedcases) {
        keydecoder_t kd;
        keyinit(kd, CS_UTF8);
        for (const std::string &c : t.chunks) {
            feed(kd, c);
            keytimeout(kd);
        }
        EXPECT_EQ(drain(kd), t.codes) << t.what;
        EXPECT_FALSE(keywaiting(kd)) << t.what;
    }
}

TEST(KeyDecode, LoneEscWaitsForTheDelay)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    keyfeed(kd, 0x1B);
    EXPECT_TRUE(keywaiting(kd));
    EXPECT_EQ(keynext(kd), -1);
    keytimeout(kd);
    EXPECT_EQ(keynext(kd), 27);
    EXPECT_FALSE(keywaiting(kd));
}

// Esc and a key that begins no sequence, typed within any Esc wait: the
// Esc and then the key at once, in order, with nothing left waiting but a
// second Esc, which may begin a sequence of its own.
TEST(KeyDecode, EscAndAKeyThatBeginsNoSequenceAreTwoKeysAtOnce)
{
    struct burstcase_t {
        const char *what;
        std::string_view bytes;
        codes_t codes;
        bool waiting;
    } const cases[] = {
        {"Esc and a letter", "\033a", {27, 'a'}, false},
        {"Esc and Enter", "\033\r", {27, 13}, false},
        {"Esc and Down", "\033\033[B", {27, KEY_DOWN}, false},
        {"Esc and a click", "\033\033[<0;5;6M", {27, KEY_MOUSE}, false},
        {"Esc Esc", "\033\033", {27}, true},
        {"Esc and Tab, the Linux console's Shift-Tab", "\033\t", {KEY_BACKTAB}, false},
        {"Esc and a digit", "\0333", {KEY_F3}, false},
        {"Esc and a paste", "\033\033[200~x\033[201~", {27, KEY_PASTE}, false},
    };
    for (const burstcase_t &c : cases) {
        SCOPED_TRACE(c.what);
        bool waiting = false;
        EXPECT_EQ(burst(c.bytes, waiting), c.codes);
        EXPECT_EQ(waiting, c.waiting);
    }
}

struct plaincase_t {
    const char *what;
    std::string_view bytes;
    codes_t codes;
};

const plaincase_t plaincases[] = {
    {"Enter", "\r", {13}},
    {"Enter as telnet sends it", "\r\n", {13}},
    {"Enter as telnet sends it, with NUL", std::string_view("\r\0", 2), {13}},
    {"Ctrl-J", "\n", {10}},
    {"Ctrl-@", std::string_view("\0", 1), {KEY_NUL}},
    {"Backspace as DEL", "\x7f", {8}},
    {"Backspace as BS", "\b", {8}},
    {"Ctrl-C, Ctrl-E, Ctrl-F, Ctrl-P", "\x03\x05\x06\x10", {3, 5, 6, 16}},
    {"Tab, Ctrl-Z, Ctrl-backslash", "\t\x1a\x1c", {9, 26, 28}},
    {"ASCII", "aZ~ ", {'a', 'Z', '~', ' '}},
    {"UTF-8 letters, é marked as no key", "é ß ½", {KEY_CHAR | 0x82, ' ', 0xE1, ' ', 0xAB}},
    {"no-break space", "\u00A0", {0xFF}},
    {"box drawing typed", "─", {0xC4}},
    {"characters CP437 lacks", "a€b😀cő", {'a', 'b', 'c'}},
    {"a PC glyph of a control code", "♣⌂", {}},
    {"overlong form", "\xC0\xAF", {}},
    {"surrogate", "\xED\xA0\x80x", {'x'}},
    {"past U+10FFFF", "\xF4\x90\x80\x80y", {'y'}},
    {"stray continuation and bad bytes", "\x80\xBF\xFEz", {'z'}},
    {"a character cut by another", "\xC3x", {'x'}},
};

TEST(KeyDecode, OrdinaryBytesAndUtf8)
{
    for (const plaincase_t &p : plaincases)
        EXPECT_EQ(decode({p.bytes}), p.codes) << p.what;
    EXPECT_EQ(decode({"\xC3"}), codes_t{}) << "half a character, then nothing";
    EXPECT_EQ(decode({"\xE2\x94", "\x80"}), codes_t{}) << "a character split by a pause";
}

TEST(KeyDecode, Cp437AndOther8BitTerminals)
{
    EXPECT_EQ(decode({"\x82\x9B\xFF\xC4"}, CS_CP437), (codes_t{KEY_CHAR | 0x82, 0x9B, 0xFF, 0xC4}));
    EXPECT_EQ(decode({"\033\x82", "a"}, CS_CP437), (codes_t{27, KEY_CHAR | 0x82, 'a'})) << "Esc and é";
    EXPECT_EQ(decode({"\033[A\x7f"}, CS_CP437), (codes_t{KEY_UP, 8}));

    keydecoder_t kd;
    keyinit(kd, CS_OTHER);
    kd.high[0xE9 - 0x80] = 0x82; // Latin-1 é
    feed(kd, "\xE9\xA4x");       // ¤ has no CP437 code
    EXPECT_EQ(drain(kd), (codes_t{KEY_CHAR | 0x82, 'x'}));
}

TEST(KeyDecode, TerminfoKeysOverrideAndNeverTakeControlKeys)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    keyadd(kd, "\033[11~", KEY_F5); // this terminal's own meaning wins
    keyadd(kd, "\005", KEY_UP);     // a key string that is Ctrl-E
    keyadd(kd, "\033[9~", 8);       // a Backspace that sends a sequence
    keyadd(kd, "\033[1~X", KEY_F2); // a key that begins with another one
    feed(kd, "\033[11~\005\033[9~\033[1~X");
    EXPECT_EQ(drain(kd), (codes_t{KEY_F5, 5, 8, KEY_F2}));
    feed(kd, "\033[1~");
    EXPECT_TRUE(keywaiting(kd));
    keytimeout(kd);
    EXPECT_EQ(drain(kd), key(KEY_HOME));
}

TEST(KeyDecode, ResetDropsEverything)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, "ab\033[");
    keyreset(kd);
    EXPECT_FALSE(keywaiting(kd));
    feed(kd, "A");
    EXPECT_EQ(drain(kd), codes_t{'A'});
}

// What came out: every getch result, and the details of each mouse
// report and paste in the order they were handed out.
struct events_t {
    codes_t codes;
    std::vector<mouse_t> mice;
    std::vector<std::string> pastes;
};

events_t drainevents(keydecoder_t &kd)
{
    events_t e;
    for (int k; (k = keynext(kd)) >= 0;) {
        e.codes.push_back(k);
        if (kd.lastevent == KE_MOUSE)
            e.mice.push_back(kd.mouse);
        else if (kd.lastevent == KE_PASTE)
            e.pastes.push_back(kd.pasted);
    }
    return e;
}

events_t events(std::string_view bytes, int charset = CS_UTF8)
{
    keydecoder_t kd;
    keyinit(kd, charset);
    feed(kd, bytes);
    EXPECT_FALSE(keywaiting(kd)) << testing::PrintToString(std::string(bytes));
    return drainevents(kd);
}

struct mousecase_t {
    const char *what;
    std::string_view bytes;
    int16_t button;
    bool release, motion;
    int16_t mods;
    int row, col; // 0-based terminal cell
};

const mousecase_t mousecases[] = {
    {"left press", "\033[<0;10;5M", MB_LEFT, false, false, 0, 4, 9},
    {"left release", "\033[<0;10;5m", MB_LEFT, true, false, 0, 4, 9},
    {"middle", "\033[<1;1;1M", MB_MIDDLE, false, false, 0, 0, 0},
    {"right", "\033[<2;80;25M", MB_RIGHT, false, false, 0, 24, 79},
    {"wheel up", "\033[<64;40;12M", MB_WHEELUP, false, false, 0, 11, 39},
    {"wheel down", "\033[<65;40;12M", MB_WHEELDOWN, false, false, 0, 11, 39},
    {"wheel sideways", "\033[<66;40;12M", MB_OTHER, false, false, 0, 11, 39},
    {"an extra button", "\033[<128;3;3M", MB_OTHER, false, false, 0, 2, 2},
    {"Shift", "\033[<4;2;3M", MB_LEFT, false, false, MM_SHIFT, 2, 1},
    {"Alt", "\033[<8;2;3M", MB_LEFT, false, false, MM_ALT, 2, 1},
    {"Ctrl", "\033[<16;2;3M", MB_LEFT, false, false, MM_CTRL, 2, 1},
    {"Ctrl-Shift wheel", "\033[<85;2;3M", MB_WHEELDOWN, false, false, MM_SHIFT | MM_CTRL, 2, 1},
    {"a drag", "\033[<32;7;8M", MB_LEFT, false, true, 0, 7, 6},
    {"motion without a button", "\033[<35;7;8M", MB_NONE, true, true, 0, 7, 6},
    {"past column 223", "\033[<0;300;250M", MB_LEFT, false, false, 0, 249, 299},
    {"far past it", "\033[<0;65000;40000m", MB_LEFT, true, false, 0, 39999, 64999},
    {"a cell the terminal cannot tell", "\033[<0;0;0M", MB_LEFT, false, false, 0, -1, -1},
    {"the old form", "\033[M *%", MB_LEFT, false, false, 0, 4, 9},
    {"the old form's release", "\033[M#*%", MB_NONE, true, false, 0, 4, 9},
    {"the old form's wheel", "\033[Ma!!", MB_WHEELDOWN, false, false, 0, 0, 0},
    {"the old form past column 95", "\033[M \xFF\x21", MB_LEFT, false, false, 0, 0, 222},
};

TEST(KeyDecode, MouseReports)
{
    for (const mousecase_t &c : mousecases) {
        SCOPED_TRACE(c.what);
        events_t e = events(c.bytes);
        EXPECT_EQ(e.codes, key(KEY_MOUSE));
        ASSERT_EQ(e.mice.size(), 1u);
        const mouse_t &m = e.mice[0];
        EXPECT_EQ(m.button, c.button);
        EXPECT_EQ(m.release, c.release);
        EXPECT_EQ(m.motion, c.motion);
        EXPECT_EQ(m.mods, c.mods);
        EXPECT_EQ(m.row, c.row);
        EXPECT_EQ(m.col, c.col);
    }
}

TEST(KeyDecode, MouseReportsAmongKeysKeepTheirOrder)
{
    events_t e = events("a\033[<0;1;2M\033[A\033[<0;3;4m\033[M !!b");
    EXPECT_EQ(e.codes, (codes_t{'a', KEY_MOUSE, KEY_UP, KEY_MOUSE, KEY_MOUSE, 'b'}));
    ASSERT_EQ(e.mice.size(), 3u);
    EXPECT_EQ(e.mice[0].row, 1);
    EXPECT_EQ(e.mice[1].row, 3);
    EXPECT_TRUE(e.mice[1].release);
    EXPECT_EQ(e.mice[2].row, 0);
}

TEST(KeyDecode, BrokenMouseReportsAreDroppedWhole)
{
    const timedcase_t cases[] = {
        {"two numbers", {"\033[<0;10M"}, {}},
        {"four numbers", {"\033[<0;1;2;3M"}, {}},
        {"an empty number", {"\033[<0;;2M"}, {}},
        {"a number too big", {"\033[<0;99999999999;2M"}, {}},
        {"another final byte", {"\033[<0;1;2X"}, {}},
        {"cut short", {"\033[<0;1", "x"}, {'x'}},
        {"the old form cut short", {"\033[M !", "x"}, {'x'}},
    };
    for (const timedcase_t &t : cases) {
        keydecoder_t kd;
        keyinit(kd, CS_UTF8);
        for (const std::string &c : t.chunks) {
            feed(kd, c);
            keytimeout(kd);
        }
        EXPECT_EQ(drain(kd), t.codes) << t.what;
        EXPECT_FALSE(keywaiting(kd)) << t.what;
    }
}

TEST(KeyDecode, TheOldMouseFormTakesItsThreeBytesWhateverTheyAre)
{
    // Bytes that would otherwise begin a sequence or a UTF-8 character.
    events_t e = events("\033[M\x20\x1B\xC3z");
    EXPECT_EQ(e.codes, (codes_t{KEY_MOUSE, 'z'}));
    ASSERT_EQ(e.mice.size(), 1u);
    EXPECT_EQ(e.mice[0].col, -1); // 0x1B is below 33: a cell it cannot tell
    EXPECT_EQ(e.mice[0].row, 0xC3 - 33);
}

struct pastecase_t {
    const char *what;
    std::string bytes;
    std::string text; // CP437
    int charset = CS_UTF8;
};

const pastecase_t pastecases[] = {
    {"plain text", "\033[200~DSZ port [PORT]\033[201~", "DSZ port [PORT]"},
    {"line breaks and tabs dropped", "\033[200~a\r\nb\tc\nd\r\033[201~", "abcd"},
    {"control keys dropped", "\033[200~\x05\x06\x10\x08\x7f\x03x\033[201~", "x"},
    {"UTF-8 as CP437", "\033[200~é½─€\033[201~", "\x82\xAB\xC4"},
    {"an Esc inside", "\033[200~a\033b\033\033[Ac\033[201~", "ab[Ac"},
    {"half a closing bracket", "\033[200~a\033[201x\033[20\033[201~", "a[201x[20"},
    {"an opening bracket inside", "\033[200~a\033[200~b\033[201~", "a[200~b"},
    {"nothing", "\033[200~\033[201~", ""},
    {"broken UTF-8", "\033[200~\xC3x\xE2\x94\033[201~", "x"},
    {"CP437 bytes", "\033[200~\x82\x0d\xC4\033[201~", "\x82\xC4", CS_CP437},
};

TEST(KeyDecode, BracketedPastes)
{
    for (const pastecase_t &c : pastecases) {
        SCOPED_TRACE(c.what);
        events_t e = events(c.bytes, c.charset);
        EXPECT_EQ(e.codes, key(KEY_PASTE));
        ASSERT_EQ(e.pastes.size(), 1u);
        EXPECT_EQ(e.pastes[0], c.text);
    }
}

TEST(KeyDecode, KeysAroundAPasteStayKeys)
{
    events_t e = events("\r\033[200~x\ry\033[201~\r\033[B");
    EXPECT_EQ(e.codes, (codes_t{13, KEY_PASTE, 13, KEY_DOWN}));
    EXPECT_EQ(e.pastes, std::vector<std::string>{"xy"});
}

TEST(KeyDecode, APasteInPiecesWaitsLongerThanAKey)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, "\033[200~ab");
    EXPECT_TRUE(keywaiting(kd));
    EXPECT_EQ(keydelay(kd, 50), PASTEWAITMS);
    EXPECT_EQ(keynext(kd), -1);
    feed(kd, "c\r\033[2");
    feed(kd, "01~");
    EXPECT_FALSE(keywaiting(kd));
    EXPECT_EQ(keydelay(kd, 50), -1);
    EXPECT_EQ(drainevents(kd).pastes, std::vector<std::string>{"abc"});
    feed(kd, "\033");
    EXPECT_EQ(keydelay(kd, 50), 50);
}

TEST(KeyDecode, APasteCutOffByTheEndOfTheInputIsStillAPaste)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, "\033[200~abc\r\033[20");
    keytimeout(kd);
    EXPECT_FALSE(keywaiting(kd));
    events_t e = drainevents(kd);
    EXPECT_EQ(e.codes, key(KEY_PASTE));
    EXPECT_EQ(e.pastes, std::vector<std::string>{"abc"});
    feed(kd, "\r");
    EXPECT_EQ(drain(kd), codes_t{13}) << "typing works again";
}

TEST(KeyDecode, AHugePasteIsReadWholeAndKeptBounded)
{
    std::string body;
    for (int i = 0; body.size() < 100 * 1024; ++i)
        body += "line " + std::to_string(i) + " \033[A\033[201\r\n";
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, "\033[200~" + body + "\033[201~q");
    events_t e = drainevents(kd);
    EXPECT_EQ(e.codes, (codes_t{KEY_PASTE, 'q'}));
    ASSERT_EQ(e.pastes.size(), 1u);
    EXPECT_EQ(e.pastes[0].size(), PASTEMAX);
    EXPECT_EQ(e.pastes[0].substr(0, 16), "line 0 [A[201lin");
    EXPECT_TRUE(kd.pastebuf.empty());
    EXPECT_FALSE(keywaiting(kd));
}

// Begun where input is not acted on (the size message), a paste is
// dropped whole when it ends, however late; a key begun there goes on and
// is one key.
TEST(KeyDecode, APasteMarkedToBeDroppedEndsWithoutAnEvent)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, "\033[200~abc");
    keydroppaste(kd);
    feed(kd, "\rHIJACK\r\033[21~");
    EXPECT_TRUE(drain(kd).empty()) << "the paste's text acted as keys";
    feed(kd, "\033[201~\r");
    EXPECT_EQ(drain(kd), codes_t{13}) << "only what came after the paste";
    feed(kd, "\033[200~x\033[201~");
    EXPECT_EQ(drain(kd), key(KEY_PASTE)) << "the next paste is a paste again";

    keyinit(kd, CS_UTF8);
    feed(kd, "\033[2");
    keydroppaste(kd); // no paste under way: nothing to drop
    feed(kd, "1~");
    EXPECT_EQ(drain(kd), key(KEY_F10));
}

// Only a lone Esc is decided by the Esc delay; the rest of a sequence
// begun, or of a mouse report, may come as late as SEQWAITMS.
TEST(KeyDecode, ASequenceBegunWaitsLongerThanALoneEsc)
{
    struct {
        const char *begun;
        int delay;
    } cases[] = {
        {"", -1}, {"\033", 50}, {"\033[", SEQWAITMS}, {"\033[2", SEQWAITMS}, {"\033[<0;5", SEQWAITMS},
        {"\033[M ", SEQWAITMS}, {"\033[200~ab", PASTEWAITMS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.begun)));
        keydecoder_t kd;
        keyinit(kd, CS_UTF8);
        feed(kd, c.begun);
        EXPECT_EQ(keydelay(kd, 50), c.delay);
    }
}

// Esc and a digit, together as Alt and the digit send them or one after
// the other within the delay, are F1 ... F10: for a terminal that keeps
// F10 (or F1) for itself.
TEST(KeyDecode, EscAndADigitAreAFunctionKey)
{
    const int16_t scans[] = {KEY_F10, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9};
    for (char d = '0'; d <= '9'; ++d) {
        SCOPED_TRACE(d);
        bool waiting = true;
        EXPECT_EQ(burst(std::string("\033") + d, waiting), key(scans[d - '0'])) << "Alt and the digit";
        EXPECT_FALSE(waiting);
        keydecoder_t kd;
        keyinit(kd, CS_UTF8);
        keyfeed(kd, 0x1B);
        EXPECT_EQ(keynext(kd), -1) << "an Esc alone waits";
        keyfeed(kd, static_cast<uint8_t>(d));
        EXPECT_EQ(drain(kd), key(scans[d - '0'])) << "the digit within the delay";
    }
    EXPECT_EQ(decode({"\033", "1"}), (codes_t{27, '1'})) << "a digit after the delay is a digit";
}

// A function key typed as Esc and a digit says so, for a screen reader saw
// the digit; the same key from its own sequence, or a digit, does not.
TEST(KeyDecode, AFunctionKeyTypedAsADigitSaysSo)
{
    struct typed_t {
        const char *bytes;
        int16_t code;
        int event;
    };
    const typed_t cases[] = {
        {"\0330", KEY_F10, KE_DIGIT}, {"\0331", KEY_F1, KE_DIGIT}, {"\033[21~", KEY_F10, KE_NONE},
        {"\033OP", KEY_F1, KE_NONE},   {"0", '0', KE_NONE},
    };
    for (const typed_t &c : cases) {
        SCOPED_TRACE(c.bytes);
        keydecoder_t kd;
        keyinit(kd, CS_UTF8);
        for (const char *b = c.bytes; *b; ++b)
            keyfeed(kd, static_cast<uint8_t>(*b));
        EXPECT_EQ(keynext(kd), c.code);
        EXPECT_EQ(kd.lastevent, c.event);
        EXPECT_EQ(keynext(kd), -1);
        EXPECT_EQ(kd.lastevent, KE_NONE) << "said of that key only";
    }
}

TEST(KeyDecode, ResetDropsAPasteUnderWay)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    feed(kd, "\033[200~abc");
    keyreset(kd);
    EXPECT_FALSE(keywaiting(kd));
    feed(kd, "\r");
    EXPECT_EQ(drain(kd), codes_t{13});
}

TEST(KeyDecode, NoTerminalKeyCanPassForAMouseReportOrAPaste)
{
    keydecoder_t kd;
    keyinit(kd, CS_UTF8);
    keyadd(kd, "\033[99~", KEY_MOUSE);
    keyadd(kd, "\033[98~", KEY_PASTE);
    feed(kd, "\033[99~\033[98~");
    EXPECT_EQ(drain(kd), codes_t{});
}

TEST(KeyDecode, EscDelaySetting)
{
    struct delay_t {
        const char *env;
        int ms;
    };
    static constexpr delay_t delays[] = {
        {nullptr, 50}, {"", 50}, {"25", 25}, {"0", 0},     {"1000", 1000},
        {"abc", 50},   {"-5", 50}, {"100ms", 50}, {"99999", 10000},
    };
    for (const delay_t &d : delays)
        EXPECT_EQ(escdelayms(d.env), d.ms) << (d.env ? d.env : "(unset)");
}

} // namespace
