// The archiver definition editor: a highlight over the label column of the
// archiver screen, and the field editor on the value beside it.
#include "screens/arcscr.h"
#include "screens/screens.h"

#include "config/defaults.h"

#include "config/explain.h"
#include "config/table.h"
#include "screen/listloop.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr const char *EDITHELP = "[Arrows]:Move  [Enter]:Edit field  [F10]:Done";

constexpr int16_t LABELCOL = 9;
constexpr int16_t LABELLEN = 8;

bool incommand(int16_t row) { return row >= ARCCMDROW && row < ARCCREATESROW; }
int16_t blockof(int16_t row) { return (row - ARCCMDROW) / MAX_LINES; }
int16_t firstrow(int16_t block) { return ARCCMDROW + block * MAX_LINES; }

// The setting edited on panel row `row`: the last of the panel's settings
// that starts at or above it.
const setting_t &editof(int16_t row)
{
    const setting_t *at = &settingof(PANELVIEW[0]);
    for (keyid_t k : PANELVIEW)
        if (settingof(k).row <= ARCROW0 + row)
            at = &settingof(k);
    return *at;
}

// A command's stops are its lines in use and, while it has room, the
// first free line, so a command grows one line at a time.
int16_t laststop(arc_t &a, int16_t block)
{
    return firstrow(block) + std::min<int16_t>(arccommand(a, block).lines, MAX_LINES - 1);
}

int16_t moveup(arc_t &a, int16_t row)
{
    if (--row < 0)
        row = ARCCREATESROW;
    if (incommand(row) && row == firstrow(blockof(row)) + MAX_LINES - 1)
        row = laststop(a, blockof(row));
    return row;
}

int16_t movedown(arc_t &a, int16_t row)
{
    if (++row > ARCCREATESROW)
        row = 0;
    if (incommand(row) && row > laststop(a, blockof(row))) {
        int16_t b = blockof(row);
        row = b + 1 < 4 ? firstrow(b + 1) : ARCCREATESROW;
    }
    return row;
}

// Whether the cursor can stop on editor row `row`.
bool isstop(arc_t &a, int16_t row) { return !incommand(row) || row <= laststop(a, blockof(row)); }


} // namespace

void adjarc(int16_t num)
{
    tidyarc(data.arcdata[num]);
    drawarcdata(num);
}

void editarc(int16_t num)
{
    arc_t &a = data.arcdata[num];
    helpbar(EDITHELP);
    retellscreen(); // to a reader, the editor is a screen of its own
    list_t l;
    l.count = ARCFIELDS;
    l.screen = ON_ARCPANEL;
    l.arc = num;
    l.row = [](int16_t e) { return static_cast<int16_t>(ARCROW0 + e); };
    l.barcol = LABELCOL;
    l.barlen = LABELLEN;
    l.hitc1 = LABELCOL;
    l.step = [&a](int16_t e, int16_t dir) { return dir < 0 ? moveup(a, e) : movedown(a, e); };
    l.stop = [&a](int16_t e) { return isstop(a, e); };
    l.act = [&a, num](list_t &, int16_t key, int16_t &e) {
        if (key == KEY_ENTER) {
            const setting_t &f = editof(e);
            helpbar(std::string(f.edithelp).c_str());
            editfield(arcfield(a, e), static_cast<int16_t>(ARCROW0 + e), f.col, f.rule.len, f.rule.type, panelroom(e));
            adjarc(num);
            helpbar(EDITHELP);
        } else if (key == KEY_F1) {
            if (helpwin(explaintext(editof(e).key, num)) == KEY_DEL && backtodefault(editof(e).key, num)) {
                adjarc(num);
                if (!isstop(a, e))
                    e = firstrow(blockof(e));
            }
        }
        return false;
    };
    // A change taken back may have removed this definition (or one before
    // it, moving it up): the editor then ends, the list shows what is left.
    const arc_t before = a;
    l.redraw = [&a, &before, num](list_t &list, int16_t &e) {
        if (num >= data.archives || !(a.arctag == before.arctag))
            return true;
        drawarcscreen();
        drawarcdata(num);
        helpbar(EDITHELP);
        if (!list.stop(e))
            e = 0;
        return false;
    };
    listloop(l);
    drawarcscreen();
    drawarcdata(num);
    retellscreen();
}
