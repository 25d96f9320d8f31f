// The main configuration screen: the general settings, the three switches,
// the input time-out, and the doors to the four sub-screens.

#include "screens/fields.h"
#include "screens/screens.h"

#include "config/data.h"
#include "platform/platform.h"
#include "screen/listloop.h"
#include "screen/screen.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *MAINHELP = "[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit";

constexpr int16_t VALCOL = 28;   // values start here, right of the connectors
constexpr int16_t LABELRUN = 27; // columns 0..26 take the highlight bar
constexpr int16_t TEXTLEN = RULE_NAME.len; // every text entry is as wide
constexpr int16_t WAITLEN = RULE_WAIT.len;

constexpr uint8_t ARROW = 0x10;

// Attribute runs first, then the texts, then the box-drawing fills.
constexpr image_t mainimage = makeimage(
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
        {4, 19, "BBS Name"},
        {5, 17, "SysOp Name"},
        {8, 0, "Temporary Holding Directory"},
        {9, 2, "Reachiving Work Directory"},
        {11, 18, "Use ANSI?"},
        {12, 2, "Custom ANSI Menu Filename"},
        {13, 2, "Custom Text Menu Filename"},
        {15, 3, "Clear screen Upon Entry?"},
        {16, 7, "Method Input Timeout"},
        {17, 5, "Rearchive Recursively?"},
        {19, 4, "Colors for Default Menu"},
        {19, 39, "(Color Configuration Screen)"},
        {20, 10, "Archiver Programs"},
        {20, 41, "(Archiver Configuration Screen)"},
        {21, 3, "Download Files to Ignore"},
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

enum entrykind_t : int16_t { EK_TEXT, EK_SWITCH, EK_WAIT, EK_SCREEN };

// One entry of the screen, in screen order.
struct mainentry_t {
    int16_t row;
    int16_t len; // width of the value; read for the text entries only
    entrykind_t kind;
    int16_t type;     // field type of a text entry
    const char *help; // help bar while it is edited
    text_t data_t::*text = nullptr;
    int16_t data_t::*flag = nullptr;
    void (*screen)() = nullptr;
};

constexpr int16_t ENTRIES = 14;

constexpr std::array<mainentry_t, ENTRIES> entries = {{
    {4, TEXTLEN, EK_TEXT, RULE_NAME.type, "Edit BBS name and press [Enter]", &data_t::bbs},
    {5, TEXTLEN, EK_TEXT, RULE_NAME.type, "Edit SysOp name and press [Enter]", &data_t::sysop},
    {8, TEXTLEN, EK_TEXT, RULE_PATH.type, "Edit temporary holding path and press [Enter]", &data_t::temppath},
    {9, TEXTLEN, EK_TEXT, RULE_PATH.type, "Edit temporary work path and press [Enter]", &data_t::workpath},
    {11, 3, EK_SWITCH, 0, nullptr, nullptr, &data_t::ansi},
    {12, TEXTLEN, EK_TEXT, RULE_PATH.type, "Edit path and filename of custom ANSI menu and press [Enter]",
     &data_t::ansimenu},
    {13, TEXTLEN, EK_TEXT, RULE_PATH.type, "Edit path and filename of custom ASCII menu and press [Enter]",
     &data_t::txtmenu},
    {15, 3, EK_SWITCH, 0, nullptr, nullptr, &data_t::clearscreen},
    {16, 3, EK_WAIT, GL_DIGITS, "Edit seconds before input time-out (0 = disabled) and press [ENTER]"},
    {17, 3, EK_SWITCH, 0, nullptr, nullptr, &data_t::recurse},
    {19, 1, EK_SCREEN, 0, nullptr, nullptr, nullptr, colorscr},
    {20, 1, EK_SCREEN, 0, nullptr, nullptr, nullptr, arcscr},
    {21, 1, EK_SCREEN, 0, nullptr, nullptr, nullptr, ignorescr},
    {22, 1, EK_SCREEN, 0, nullptr, nullptr, nullptr, protocolscr},
}};

void editwait(const mainentry_t &e)
{
    helpbar(e.help);
    char buff[BUFFLEN];
    std::snprintf(buff, sizeof buff, "%d", data.detectwait);
    // The screen shows the whole number, and the editor shows a longer one
    // by its last three digits: the rest would stand stale beside them.
    if (int more = static_cast<int>(std::strlen(buff)) - WAITLEN; more > 0)
        printf_at(e.row, VALCOL + WAITLEN, "%*s", more, "");
    getline(buff, e.row, VALCOL, WAITLEN, RULE_WAIT.type);
    // The editor takes only digits and at most three more, so the value
    // always fits; an emptied field is 0.
    data.detectwait = static_cast<int16_t>(std::strtol(buff, nullptr, 10));
}

void act(const mainentry_t &e)
{
    switch (e.kind) {
    case EK_TEXT:
        helpbar(e.help);
        editfield(data.*e.text, e.row, VALCOL, e.len, e.type);
        helpbar(MAINHELP);
        return; // the field shows what the editor left there
    case EK_SWITCH:
        data.*e.flag = static_cast<int16_t>((data.*e.flag + 1) & 1);
        break;
    case EK_WAIT:
        editwait(e);
        break;
    case EK_SCREEN:
        e.screen();
        break;
    }
    drawmain();
    helpbar(MAINHELP);
}

} // namespace

bool (*mainedited)() = nullptr;

void drawmain()
{
    showimage(mainimage);
    for (const mainentry_t &e : entries) {
        switch (e.kind) {
        case EK_TEXT:
            printf_at(e.row, VALCOL, "%-32s", fitfield(data.*e.text, TEXTLEN));
            break;
        case EK_SWITCH:
            printf_at(e.row, VALCOL, "%-3s", data.*e.flag ? "Yes" : "No");
            break;
        case EK_WAIT:
            printf_at(e.row, VALCOL, "%d", data.detectwait);
            break;
        case EK_SCREEN:
            break;
        }
    }
}

void mainscr()
{
    drawmain();
    helpbar(MAINHELP);
    list_t l;
    l.count = ENTRIES;
    l.row = [](int16_t e) { return entries[e].row; };
    l.barlen = LABELRUN;
    // Esc leaves without saving: where that throws edits away it must be
    // sure it is no key whose bytes a slow link holds up.
    l.escwait = [] { return mainedited && mainedited() ? ESC_SURE : ESC_QUICK; };
    l.act = [](list_t &, int16_t key, int16_t &e) {
        if (key == KEY_ENTER)
            act(entries[e]);
        if (key != KEY_ESC)
            return false;
        clrscr();
        setcursortype(CURSOR_NORMAL);
        progexit(0);
    };
    listloop(l);
}
