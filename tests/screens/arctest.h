// Helpers the archiver screen tests share: definitions to start from, and
// reading back where the list and editor cursors stand.
#pragma once

#include "config/data.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>

namespace arctest {

inline std::string tagof(int i) { return "T" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1); }

// Fills slots 0..n-1 with definitions whose every text names the slot
// ("T01", "descr T01", ...), so a moved record is recognised by any field.
inline void define(int n)
{
    for (int i = 0; i < n; ++i) {
        arc_t &a = data.arcdata[i];
        std::string t = tagof(i);
        a.arctag = t;
        a.descr = "descr " + t;
        a.ident = "ident " + t;
        a.arccmd = {1, {"add " + t, {}, {}, {}}};
        a.unarccmd = {2, {"extract " + t, "del " + t, {}, {}}};
        a.testcmd = {1, {"test " + t, {}, {}, {}}};
        a.commentcmd = {0, {}};
        a.createsext = t;
    }
    data.archives = static_cast<int16_t>(n);
}

// A fresh screen and record holding `defs` definitions.
inline void restart(int defs)
{
    headless_start();
    cleardata();
    define(defs);
}

inline void pushkeys(int16_t key, int n)
{
    for (int i = 0; i < n; ++i)
        pushkey(key);
}

inline bool isempty(const arc_t &a)
{
    if (a.arctag || a.descr || a.ident || a.createsext)
        return false;
    for (const cmd_t *c : {&a.arccmd, &a.unarccmd, &a.testcmd, &a.commentcmd}) {
        if (c->lines != 0)
            return false;
        for (const text_t &l : c->cmd)
            if (l)
                return false;
    }
    return true;
}

// The single row r in [first, last] whose cell at `col` carries the
// highlight, or -1 (also when more than one does).
inline int barrow(int first, int last, int col)
{
    int found = -1;
    for (int r = first; r <= last; ++r)
        if (cellattr(static_cast<int16_t>(r), static_cast<int16_t>(col)) == AT_BAR) {
            if (found >= 0)
                return -1;
            found = r;
        }
    return found;
}

// The slot the list cursor stands on while the screen waits for a key.
inline int listcursor() { return barrow(0, 24, 0) < 0 ? -1 : barrow(0, 24, 0) - 4; }
// The editor row the definition editor's highlight stands on.
inline int editcursor() { return barrow(0, 24, 9) < 0 ? -1 : barrow(0, 24, 9) - 4; }

// Runs `f` until the key script runs out; false if it returned instead.
template <class F> bool rununtilkeysout(F f)
{
    try {
        f();
    } catch (const keysout_t &) {
        return true;
    }
    return false;
}

inline std::string rowstring(int row) { return rowtext(static_cast<int16_t>(row)); }
inline std::string helptext() { return rowstring(24).substr(1); }
inline std::string padded(const std::string &s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

constexpr const char *LISTHELP = "[Arrows]:Move  [Enter]:Edit defintion  [Ins]:Insert  [Del]:Delete  [F10]:Quit";
constexpr const char *EDITHELP = "[Arrows]:Move  [Enter]:Edit field  [F10]:Done";

struct ArcFixture : ::testing::Test {
    void SetUp() override
    {
        headless_start();
        cleardata();
    }
};

} // namespace arctest
