// The main configuration screen: the general settings, the three switches,
// the input time-out, and the doors to the four sub-screens.

#include "screens/screens.h"

#include "config/data.h"
#include "config/defaults.h"
#include "config/explain.h"
#include "config/table.h"
#include "platform/platform.h"
#include "screen/listloop.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr const char *MAINHELP = "[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit";

constexpr int16_t LABELRUN = 27; // columns 0..26 take the highlight bar

constexpr uint8_t ARROW = 0x10;

// Attribute runs first, then the texts, then the box-drawing fills.
constexpr image_t mainpicture = makeimage(
    {
        {0, 0, 79, AT_TITLE},
        {2, 0, 24, AT_RULE},
        {2, 52, 79, AT_RULE},
        {4, 19, 26, AT_LABEL},
        {4, 27, 27, AT_RULE},
        {5, 17, 26, AT_LABEL},
        {5, 27, 27, AT_RULE},
        {6, 27, 27, AT_RULE},
        {7, 27, 27, AT_RULE},
        {8, 0, 26, AT_LABEL},
        {8, 27, 27, AT_RULE},
        {9, 0, 0, AT_VALUE},
        {9, 1, 26, AT_LABEL},
        {9, 27, 27, AT_RULE},
        {10, 27, 27, AT_RULE},
        {11, 18, 26, AT_LABEL},
        {11, 27, 27, AT_RULE},
        {12, 0, 1, AT_VALUE},
        {12, 2, 26, AT_LABEL},
        {12, 27, 27, AT_RULE},
        {13, 0, 1, AT_VALUE},
        {13, 2, 26, AT_LABEL},
        {13, 27, 27, AT_RULE},
        {14, 27, 27, AT_RULE},
        {15, 0, 2, AT_RULE},
        {15, 3, 26, AT_LABEL},
        {15, 27, 27, AT_RULE},
        {16, 7, 26, AT_LABEL},
        {16, 27, 27, AT_RULE},
        {17, 5, 26, AT_LABEL},
        {17, 27, 27, AT_RULE},
        {18, 27, 27, AT_RULE},
        {19, 0, 3, AT_RULE},
        {19, 4, 26, AT_LABEL},
        {19, 27, 66, AT_RULE},
        {20, 10, 26, AT_LABEL},
        {20, 27, 71, AT_RULE},
        {21, 0, 2, AT_RULE},
        {21, 3, 26, AT_LABEL},
        {21, 27, 77, AT_RULE},
        {22, 10, 26, AT_LABEL},
        {22, 27, 75, AT_RULE},
        {24, 0, 79, AT_TITLE},
    },
    {
        {0, 3, "ZAVUZED - KOLP Installation"},
        {0, 32, "Version 1.01"},
        {2, 26, "Main Configuration Screen"},
        {19, 4, "Colors for Default Menu"},
        {19, 39, "(Color Configuration Screen)"},
        {20, 10, "Archiver Programs"},
        {20, 41, "(Archiver Configuration Screen)"},
        {21, 43, "(Ignore Files Configuration Screen)"},
        {22, 10, "Protocol Programs"},
        {22, 45, "(Protocol Configuration Screen)"},
    },
    {
        {2, 0, 25, BOX_H},
        {2, 52, 28, BOX_H},
        {4, 27, 1, BOX_TR},
        {5, 27, 1, BOX_TEEL},
        {6, 27, 1, BOX_V},
        {7, 27, 1, BOX_V},
        {8, 27, 1, BOX_TEEL},
        {9, 27, 1, BOX_TEEL},
        {10, 27, 1, BOX_V},
        {11, 27, 1, BOX_TEEL},
        {12, 27, 1, BOX_TEEL},
        {13, 27, 1, BOX_TEEL},
        {14, 27, 1, BOX_V},
        {15, 27, 1, BOX_TEEL},
        {16, 27, 1, BOX_TEEL},
        {17, 27, 1, BOX_TEEL},
        {18, 27, 1, BOX_V},
        {19, 27, 1, BOX_CROSS},
        {19, 28, 9, BOX_H},
        {19, 37, 1, ARROW},
        {20, 27, 1, BOX_CROSS},
        {20, 28, 11, BOX_H},
        {20, 39, 1, ARROW},
        {21, 27, 1, BOX_CROSS},
        {21, 28, 13, BOX_H},
        {21, 41, 1, ARROW},
        {22, 27, 1, BOX_TEEUP},
        {22, 28, 15, BOX_H},
        {22, 43, 1, ARROW},
    });

// The door to the ignore list, labelled as its setting is.
constexpr int16_t IGNOREDOOR = 21;

// A label right-aligned to end before the connectors.
constexpr void putlabel(image_t &img, int16_t row, std::string_view label)
{
    const int col = LABELRUN - static_cast<int>(label.size());
    for (std::size_t i = 0; i < label.size(); ++i)
        img[static_cast<std::size_t>((row * 80 + col + static_cast<int>(i)) * 2)] = static_cast<uint8_t>(label[i]);
}

// The picture with the labels of the settings on it.
constexpr image_t withlabels(image_t img)
{
    for (keyid_t k : MAINVIEW)
        putlabel(img, settingof(k).row, settingof(k).label);
    putlabel(img, IGNOREDOOR, settingof(KW_IGNOREFILE).label);
    return img;
}

constexpr image_t mainimage = withlabels(mainpicture);

// One entry of the screen, in screen order: a setting of the table, or a
// door to a sub-screen.
struct mainentry_t {
    int16_t row;
    const setting_t *setting = nullptr;
    void (*screen)() = nullptr;
    screenid_t door = ON_MAIN; // the sub-screen it opens
};

constexpr int16_t ENTRIES = static_cast<int16_t>(MAINVIEW.size() + 4);

constexpr std::array<mainentry_t, ENTRIES> mainentries()
{
    std::array<mainentry_t, ENTRIES> out{};
    std::size_t n = 0;
    for (keyid_t k : MAINVIEW)
        out[n++] = {settingof(k).row, &settingof(k)};
    out[n++] = {19, nullptr, colorscr, ON_COLORS};
    out[n++] = {20, nullptr, arcscr, ON_ARCLIST};
    out[n++] = {IGNOREDOOR, nullptr, ignorescr, ON_IGNORE};
    out[n++] = {22, nullptr, protocolscr, ON_PROTOCOLS};
    return out;
}
constexpr std::array<mainentry_t, ENTRIES> entries = mainentries();

void editwait(const setting_t &st)
{
    helpbar(std::string(st.edithelp).c_str());
    char buff[BUFFLEN];
    std::snprintf(buff, sizeof buff, "%d", data.*st.number);
    // The screen shows the whole number, and the editor shows a longer one
    // by its last three digits: the rest would stand stale beside them.
    if (int more = static_cast<int>(std::strlen(buff)) - st.rule.len; more > 0)
        printf_at(st.row, st.col + st.rule.len, "%*s", more, "");
    lineedit(buff, st.row, st.col, st.rule.len, st.rule.type);
    // The editor takes only digits and at most three more, so the value
    // always fits; an emptied field is 0.
    data.*st.number = static_cast<int16_t>(std::strtol(buff, nullptr, 10));
}

void act(const mainentry_t &e)
{
    const setting_t *st = e.setting;
    if (!st) {
        e.screen();
    } else if (st->kind == VK_FLAG) {
        data.*st->number = static_cast<int16_t>((data.*st->number + 1) & 1);
    } else if (st->kind == VK_WAIT) {
        editwait(*st);
    } else {
        helpbar(std::string(st->edithelp).c_str());
        editfield(data.*st->text, st->row, st->col, st->rule.len, st->rule.type,
                  fieldroom(mainimage, st->row, st->col, st->rule.len));
        helpbar(MAINHELP);
        return; // the field shows what the editor left there
    }
    drawmain();
    helpbar(MAINHELP);
}

// F1 on entry `e`: its help, where Del puts its setting back to the
// default. Whether it did.
bool helpdefault(const mainentry_t &e)
{
    if (!e.setting) {
        helpwin(explainscreen(e.door));
        return false;
    }
    if (helpwin(explaintext(e.setting->key, 0)) != KEY_DEL || !backtodefault(e.setting->key, 0))
        return false;
    drawmain();
    helpbar(MAINHELP);
    return true;
}

} // namespace

void drawmain()
{
    showimage(mainimage);
    for (keyid_t k : MAINVIEW) {
        const setting_t &st = settingof(k);
        if (st.kind == VK_FLAG)
            printf_at(st.row, st.col, "%-3s", data.*st.number ? "Yes" : "No");
        else if (st.kind == VK_WAIT)
            printf_at(st.row, st.col, "%d", data.*st.number);
        else
            drawvalue(mainimage, st.row, st.col, st.rule.len, data.*st.text);
    }
}

int16_t mainscr(const std::function<bool()> &edited)
{
    drawmain();
    helpbar(MAINHELP);
    list_t l;
    l.count = ENTRIES;
    l.row = [](int16_t e) { return entries[e].row; };
    l.barlen = LABELRUN;
    // Esc leaves without saving: where that throws edits away it must be
    // sure it is no key whose bytes a slow link holds up. Whether anything
    // was changed is asked again only after something acted, so that a
    // move costs the same whatever the configuration holds.
    bool changed = edited && edited();
    l.escwait = [&changed] { return changed ? ESC_SURE : ESC_QUICK; };
    l.act = [&changed, &edited](list_t &, int16_t key, int16_t &e) {
        if (key == KEY_ESC)
            return true;
        if (key == KEY_F1 && helpdefault(entries[e]))
            changed = edited && edited();
        if (key == KEY_ENTER) {
            act(entries[e]);
            changed = edited && edited();
        }
        return false;
    };
    l.screen = ON_MAIN;
    // A jump to a sub-screen opens it, the bar on its door.
    l.onjump = [&changed, &edited](list_t &, int16_t &e) {
        const int16_t to = sharedkeys.jump.screen == ON_ARCPANEL ? int16_t{ON_ARCLIST} : sharedkeys.jump.screen;
        for (int16_t n = 0; n < ENTRIES; ++n)
            if (!entries[n].setting && entries[n].door == to) {
                e = n;
                act(entries[e]);
                changed = edited && edited();
                return true;
            }
        sharedkeys.jump = {};
        return true;
    };
    l.redraw = [&changed, &edited](list_t &, int16_t &) {
        drawmain();
        helpbar(MAINHELP);
        changed = edited && edited();
        return false;
    };
    return listloop(l);
}
