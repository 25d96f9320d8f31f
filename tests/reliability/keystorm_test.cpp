// Random key storms over every screen through the headless backend. After
// each key the record's invariants must hold; after each save the text
// read back must hold every setting the screens held. A failing run names
// its seed; ZAVUZED_STORM_SEED=<seed> replays that run alone, and
// ZAVUZED_STORM_KEYS=<n> sets the total number of keys.
#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "reliability/relcheck.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using relcheck::brokeninvariant;
using relcheck::settingsdiff;

// One storm key: its getch result, then the details of a mouse report or a paste.
using key_t = std::vector<int16_t>;

// Kinds of key and how often each comes. Enter is frequent so that the
// storm reaches the sub-screens and the field editor; F10 and Esc are
// rare so that it stays there for a while.
enum keykind_t { KK_ARROW, KK_PAGE, KK_INSDEL, KK_ENTER, KK_F1, KK_F10, KK_PRINT, KK_HIGH, KK_LOWHIGH,
                 KK_CONTROL, KK_TOKEN, KK_ESC, KK_OTHERSCAN, KK_MOUSE, KK_PASTE, KK_COUNT };
constexpr std::array<int, KK_COUNT> weights = {30, 4, 5, 16, 2, 4, 20, 3, 2, 4, 3, 1, 1, 6, 1};

// A mouse report is {KEY_MOUSE, button, release, row, col}, a paste
// {KEY_PASTE, its characters...}: one getch result, the rest its details.
key_t randomevent(std::mt19937 &rng, bool paste)
{
    auto any = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    if (paste) {
        key_t k = {KEY_PASTE};
        for (int n = any(0, 3) ? any(0, 12) : any(0, 200); n > 0; --n)
            k.push_back(any(1, 255));
        return k;
    }
    constexpr int16_t buttons[] = {MB_LEFT, MB_LEFT, MB_LEFT, MB_WHEELUP, MB_WHEELDOWN, MB_RIGHT};
    return {KEY_MOUSE, buttons[any(0, 5)], any(0, 3) == 0, any(-1, 24), any(0, 79)};
}

void pushstormkey(const key_t &k)
{
    if (k[0] == KEY_MOUSE)
        pushmouse({k[1], k[2] != 0, false, 0, k[3], k[4]});
    else if (k[0] == KEY_PASTE)
        pushpaste(std::string(k.begin() + 1, k.end()));
    else
        pushraw({k[0]});
}

key_t randomkey(std::mt19937 &rng)
{
    static std::discrete_distribution<int> pick(weights.begin(), weights.end());
    auto any = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    constexpr int16_t arrows[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
    constexpr int16_t tokens[] = {5, 6, 16};
    constexpr int16_t otherkeys[] = {KEY_F2,   KEY_F3,  KEY_F4,  KEY_F5,      KEY_F6,
                                     KEY_F7,   KEY_F8,  KEY_F9,  KEY_HOME,    KEY_END,
                                     KEY_F11,  KEY_F12, KEY_NUL, keywith(KEY_UP, KEY_CTRL)};
    switch (pick(rng)) {
    case KK_ARROW:
        return {arrows[any(0, 3)]};
    case KK_PAGE:
        return {any(0, 1) ? KEY_PGUP : KEY_PGDN};
    case KK_INSDEL:
        return {any(0, 1) ? KEY_INS : KEY_DEL};
    case KK_ENTER:
        return {13};
    case KK_F1:
        return {KEY_F1};
    case KK_F10:
        return {KEY_F10};
    case KK_PRINT:
        return {any(32, 126)};
    case KK_HIGH:
        return {any(138, 255)};
    case KK_LOWHIGH:
        return {static_cast<int16_t>(KEY_CHAR | any(128, 137))}; // typed characters that share codes with special keys
    case KK_CONTROL:
        return {any(1, 31)};
    case KK_TOKEN:
        return {tokens[any(0, 2)]};
    case KK_ESC:
        return {27};
    case KK_MOUSE:
        return randomevent(rng, false);
    case KK_PASTE:
        return randomevent(rng, true);
    default:
        return {otherkeys[any(0, 13)]};
    }
}

std::string keyname(const key_t &k)
{
    static const std::map<int16_t, const char *> keys = {
        {KEY_UP, "Up"},     {KEY_DOWN, "Down"}, {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"},
        {KEY_PGUP, "PgUp"}, {KEY_PGDN, "PgDn"}, {KEY_INS, "Ins"},   {KEY_DEL, "Del"},
        {KEY_F1, "F1"},     {KEY_F10, "F10"},   {KEY_MOUSE, "mouse"}, {KEY_PASTE, "paste"}};
    if (auto it = keys.find(k[0]); it != keys.end())
        return it->second;
    if (k[0] > 0xFF)
        return "key" + std::to_string(k[0]);
    if (k[0] == 13)
        return "Enter";
    if (k[0] == 27)
        return "Esc";
    if (k[0] > 32 && k[0] < 127)
        return std::string(1, static_cast<char>(k[0]));
    return "#" + std::to_string(k[0]);
}

struct stormfail_t {
    std::string what;
};

// Where the storm stands: shared with the key hook.
struct storm_t {
    std::vector<key_t> keys;
    std::vector<std::size_t> ends; // getch count at the end of each key
    std::map<std::string, long> perscreen;
    long editing = 0;
    long saves = 0;
    long escapes = 0;
};
storm_t *storm = nullptr;

// The key most recently handed out, and the ones before it.
std::string recentkeys()
{
    std::size_t read = keysread();
    std::size_t k = 0;
    while (k < storm->ends.size() && storm->ends[k] <= read)
        ++k;
    std::string s = "after key " + std::to_string(k) + "; the last keys:";
    for (std::size_t i = k > 40 ? k - 40 : 0; i < k; ++i)
        s += " " + keyname(storm->keys[i]);
    return s;
}

std::string screenname()
{
    std::string rule = rowtext(2);
    for (const char *name : {"Main", "Color", "Archiver", "Ignore", "Protocol"})
        if (rule.find(name) != std::string::npos) {
            if (std::string(name) == "Archiver" && rowtext(24).find("Edit field") != std::string::npos)
                return "Archiver definition";
            return name;
        }
    return "other";
}

// Row 23 is left out on a 24-row terminal, so nothing may ever show there:
// every cell a blank on black.
std::string row23problem()
{
    for (int16_t c = 0; c < SCR_COLS; ++c) {
        uint8_t ch = cellchar(23, c), attr = cellattr(23, c);
        if ((ch != ' ' && ch != 0 && ch != 0xFF) || (attr & 0x70) != 0)
            return "row 23, column " + std::to_string(c) + " shows character " + std::to_string(ch) +
                   " in attribute " + std::to_string(attr);
    }
    return "";
}

void checkkey()
{
    if (std::string broken = brokeninvariant(data, true); !broken.empty())
        throw stormfail_t{broken + ", " + recentkeys()};
    if (std::string shown = row23problem(); !shown.empty())
        throw stormfail_t{shown + ", " + recentkeys()};
    // Tally where each key falls, once per key, not per getch call.
    std::size_t read = keysread();
    if (read == storm->ends.back() || (read != 0 && !std::binary_search(storm->ends.begin(), storm->ends.end(), read)))
        return; // inside a key, or the script is done
    ++storm->perscreen[screenname()];
    storm->editing += getcursor().shape != CURSOR_NONE;
}

// Lines from..to (1-based) of a saved text, quoted.
std::string textlines(const std::string &text, int from, int to)
{
    std::string out;
    int line = 1;
    for (std::size_t at = 0; at < text.size() && line <= to; ++line) {
        std::size_t end = std::min(text.find("\r\n", at), text.size());
        if (line >= from)
            out += "[" + text.substr(at, end - at) + "]";
        at = end + 2;
    }
    return out;
}

// The save the driver makes on F10, done in memory: the canonical text,
// read back into a fresh record. The next run starts from what was read.
void checksave()
{
    if (std::string broken = brokeninvariant(data, false); !broken.empty())
        throw stormfail_t{"at the save: " + broken + ", " + recentkeys()};
    data_t held = data;
    std::string text = configtext();
    cleardata();
    readinfo_t info;
    int16_t result = readconfigtext(text, &info);
    if (result != RD_OK)
        throw stormfail_t{"the saved text stops reading at line " + std::to_string(info.line) + " (" +
                          readerror(result) + "): " + textlines(text, info.line - 1, info.line) + ", " +
                          recentkeys()};
    if (std::string diff = settingsdiff(held, data); !diff.empty())
        throw stormfail_t{"the save lost a setting: " + diff + ", " + recentkeys()};
    data_t reread = data;
    std::string again = configtext();
    cleardata();
    readconfigtext(again);
    if (configtext() != again)
        throw stormfail_t{"a second save of the same settings differs, " + recentkeys()};
    data = reread;
    ++storm->saves;
}

struct startrec_t {
    const char *name;
    data_t (*make)();
};
data_t defaults()
{
    cleardata();
    return data;
}
const startrec_t starts[] = {
    {"defaults", defaults},
    {"full record", relcheck::fullrecord},
    {"mixed record", relcheck::mixedrecord},
};

// One seeded run of `count` keys, started from the record the seed picks.
// Esc ends the program: the next run starts from the last save.
std::string runstorm(uint32_t seed, long count, storm_t &st)
{
    std::mt19937 rng(seed);
    headless_start();
    data = starts[seed % std::size(starts)].make();
    vidseg = getvidseg();
    st.keys.clear();
    st.ends.clear();
    std::size_t total = 0;
    for (long i = 0; i < count; ++i) {
        key_t k = randomkey(rng);
        pushstormkey(k);
        ++total; // one getch result each
        st.keys.push_back(std::move(k));
        st.ends.push_back(total);
    }
    storm = &st;
    headless_onkey(checkkey);
    data_t ondisk = data;
    std::string failure;
    try {
        for (;;) {
            try {
                setcursortype(CURSOR_NONE);
                mainscr();
                checksave();
                ondisk = data;
            } catch (const progexit_t &) {
                ++st.escapes;
                data = ondisk;
            }
        }
    } catch (const keysout_t &) {
    } catch (const stormfail_t &f) {
        failure = f.what;
    }
    headless_onkey(nullptr);
    storm = nullptr;
    return failure;
}

TEST(KeyStorm, EveryKeyKeepsTheRecordSoundAndEverySaveReadsBack)
{
    constexpr long PERRUN = 10000;
    long total = relcheck::workload("ZAVUZED_STORM_KEYS", 1000000);
    std::vector<uint32_t> seeds;
    if (const char *s = std::getenv("ZAVUZED_STORM_SEED"); s && *s)
        seeds.push_back(static_cast<uint32_t>(std::strtoul(s, nullptr, 10)));
    else
        for (long i = 0; i * PERRUN < total; ++i)
            seeds.push_back(static_cast<uint32_t>(1000 + i));

    storm_t st;
    long keys = 0, runs = 0;
    int failed = 0;
    for (uint32_t seed : seeds) {
        std::string failure = runstorm(seed, PERRUN, st);
        keys += PERRUN;
        ++runs;
        if (!failure.empty()) {
            ADD_FAILURE() << "storm seed " << seed << " (start: " << starts[seed % std::size(starts)].name
                          << "; replay with ZAVUZED_STORM_SEED=" << seed << "): " << failure;
            if (++failed >= 5)
                break;
        }
    }
    std::printf("key storm: %ld keys in %ld runs, %ld saves read back, %ld Esc restarts, %ld keys in the field editor\n",
                keys, runs, st.saves, st.escapes, st.editing);
    for (const auto &[name, n] : st.perscreen)
        std::printf("  %-20s %ld keys\n", name.c_str(), n);
    RecordProperty("keys", static_cast<int>(keys));
    RecordProperty("saves", static_cast<int>(st.saves));
    // A storm that never leaves the main screen would prove little; one
    // replayed seed alone need not reach every screen.
    if (seeds.size() > 1) {
        for (const char *name : {"Main", "Color", "Archiver", "Archiver definition", "Ignore", "Protocol"})
            EXPECT_GT(st.perscreen[name], 0) << name;
    }
    EXPECT_GT(st.saves, 0);
}

} // namespace
