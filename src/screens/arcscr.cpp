// The archiver list screen: the tag column of the 15 slots on the left,
// the panel of the slot under the cursor on the right.
#include "screens/arcscr.h"
#include "screens/screens.h"

#include "config/explain.h"
#include "config/table.h"
#include "screen/listloop.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// One row of the list and label columns, rows 4..22: the slot number with
// its connector, and the panel label with its connector.
struct arcrow_t {
    std::string_view num; // slot number, right-aligned in columns 0..1
    uint8_t left;         // connector at column 2 (0: none)
    uint8_t right; // connector at column 17; the label left of it is its setting's
};

constexpr arcrow_t arcrows[] = {
    {"1", 0xBF, 0xBF},  {"2", 0xB4, 0xB4},  {"3", 0xB4, 0xB4},  {"4", 0xB4, 0xB3},  {"5", 0xB4, 0xB3},
    {"6", 0xB4, 0xC3},  {"7", 0xB4, 0xB4},  {"8", 0xB4, 0xB3},  {"9", 0xB4, 0xB3},  {"10", 0xB4, 0xC3},
    {"11", 0xB4, 0xB4}, {"12", 0xB4, 0xB3}, {"13", 0xB4, 0xB3}, {"14", 0xB4, 0xC3}, {"15", 0xB4, 0xB4},
    {"16", 0xD9, 0xB3}, {"", 0, 0xB3},      {"", 0, 0xC3},      {"", 0, 0xD9},
};

constexpr image_t buildarcimage()
{
    image_t img = makeimage({{0, 0, 79, AT_TITLE}, {2, 0, 24, AT_RULE}, {2, 55, 79, AT_RULE}, {24, 0, 79, AT_TITLE}},
                            {{0, 3, "ZAVUZED - KOLP Installation  Version 1.00\xE1"},
                             {2, 25, "Archiver Configuration Screen"}},
                            {{2, 0, 24, 0xC4}, {2, 55, 25, 0xC4}});
    auto put = [&img](int row, int col, uint8_t ch, uint8_t attr) {
        img[(row * 80 + col) * 2] = ch;
        img[(row * 80 + col) * 2 + 1] = attr;
    };
    int row = ARCROW0;
    for (const arcrow_t &r : arcrows) {
        if (!r.num.empty()) {
            // A one-digit number leaves column 0 blank but in the rule colour.
            int col = 2 - static_cast<int>(r.num.size());
            if (col == 1)
                put(row, 0, ' ', AT_RULE);
            for (char c : r.num)
                put(row, col++, static_cast<uint8_t>(c), AT_LABEL);
            put(row, 2, r.left, AT_RULE);
        }
        put(row, 17, r.right, AT_RULE);
        ++row;
    }
    for (keyid_t k : PANELVIEW) {
        const setting_t &st = settingof(k);
        int col = 17 - static_cast<int>(st.label.size());
        for (char c : st.label)
            put(st.row, col++, static_cast<uint8_t>(c), AT_LABEL);
    }
    return img;
}

constexpr image_t arcimage = buildarcimage();

constexpr const setting_t &TAG = settingof(KW_DEFINEARC);
constexpr int16_t LISTEND = 8; // the list's columns: number, connector, tag, up to the panel's labels

} // namespace

int16_t panelroom(int16_t r)
{
    return fieldroom(arcimage, static_cast<int16_t>(ARCROW0 + r), ARCVALCOL, ARCVALLEN);
}

text_t &arcfield(arc_t &a, int16_t r)
{
    if (r == 0)
        return a.descr;
    if (r == 1)
        return a.ident;
    if (r == ARCCREATESROW)
        return a.createsext;
    return arccommand(a, (r - ARCCMDROW) / MAX_LINES).cmd[(r - ARCCMDROW) % MAX_LINES];
}

void drawarcscreen()
{
    showimage(arcimage);
    for (int16_t i = 0; i < MAX_ARCS; ++i)
        drawvalue(arcimage, static_cast<int16_t>(TAG.row + i), TAG.col, TAG.rule.len, data.arcdata[i].*TAG.arctext);
}

void drawarcdata(int16_t row)
{
    arc_t &a = data.arcdata[row];
    for (int16_t r = 0; r < ARCFIELDS; ++r)
        drawvalue(arcimage, static_cast<int16_t>(ARCROW0 + r), ARCVALCOL, ARCVALLEN, arcfield(a, r));
}

void arcscr()
{
    drawarcscreen();
    drawarcdata(0);
    helpbar(ARCLISTHELP);
    list_t l;
    // The rows the bar reaches: every definition and, while there is room, the free row.
    auto reach = [] { return static_cast<int16_t>(std::min<int>(data.archives + 1, MAX_ARCS)); };
    l.count = reach();
    l.row = [](int16_t e) { return static_cast<int16_t>(ARCROW0 + e); };
    l.barlen = 2;
    l.hitc2 = LISTEND;
    l.moved = drawarcdata;
    l.typed = [](int16_t e) { return data.arcdata[e].arctag.value_or(""); };
    l.screen = ON_ARCLIST;
    // A jump to a definition opens its editor, the bar on its tag.
    l.onjump = [&reach](list_t &list, int16_t &e) {
        jump_t &j = sharedkeys.jump;
        if (j.screen != ON_ARCPANEL)
            return false;
        if (j.arc < 0 || j.arc >= data.archives) {
            j = {};
            return true;
        }
        e = j.arc;
        drawarcdata(e);
        editarc(e);
        helpbar(ARCLISTHELP);
        list.count = reach();
        return true;
    };
    l.act = [&reach](list_t &list, int16_t key, int16_t &e) {
        if ((key == KEY_INS || key == KEY_DEL) && e < data.archives && !(key == KEY_INS && data.archives >= MAX_ARCS)) {
            if (key == KEY_INS)
                insertarc(e);
            else
                deletearc(e);
            drawarcscreen();
            drawarcdata(e);
            helpbar(ARCLISTHELP);
        } else if (key == KEY_ENTER) {
            helpbar(std::string(TAG.edithelp).c_str());
            editfield(data.arcdata[e].*TAG.arctext, static_cast<int16_t>(TAG.row + e), TAG.col, TAG.rule.len, TAG.rule.type,
                      fieldroom(arcimage, static_cast<int16_t>(TAG.row + e), TAG.col, TAG.rule.len));
            if (e == data.archives)
                ++data.archives;
            editarc(e);
            helpbar(ARCLISTHELP);
        } else if (key == KEY_F1) {
            helpwin(explaintext(KW_DEFINEARC, e));
        }
        list.count = reach();
        // A change taken back in the editor may have removed definitions.
        e = std::min<int16_t>(e, static_cast<int16_t>(list.count - 1));
        return false;
    };
    l.redraw = [&reach](list_t &list, int16_t &e) {
        list.count = reach();
        e = std::min<int16_t>(e, static_cast<int16_t>(list.count - 1));
        drawarcscreen();
        drawarcdata(e);
        helpbar(ARCLISTHELP);
        return false;
    };
    listloop(l);
}
