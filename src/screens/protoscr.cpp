// The protocol screen: the 36 external protocol command lines on two pages
// of 18, each edited in place.

#include "screens/listimages.h"
#include "screens/screens.h"

#include "config/data.h"
#include "screen/screen.h"

namespace {

constexpr const char *PROTOHELP = "[Arrows/PgUp/PgDn]:Move  [Enter]:Edit protocol defintion  [F10]:Quit";
constexpr const char *PROTOEDITHELP = "Edit protocol command line and press [Enter]  [F1]:Help";

constexpr int16_t PROTOTOP = 4;   // screen row of a page's first line
constexpr int16_t PAGELINES = 18; // lines per page
constexpr int16_t PAGES = MAX_PROTOS / PAGELINES;
constexpr int16_t CMDCOL = 3;
constexpr int16_t CMDLEN = 76;

} // namespace

constexpr image_t protoimage = makeimage(
    {
        {0, 0, 79, AT_TITLE},
        {2, 0, 22, AT_RULE},
        {2, 54, 79, AT_RULE},
        {4, 1, 1, AT_LABEL},
        {4, 2, 79, AT_RULE},
        {5, 1, 1, AT_LABEL},
        {5, 2, 79, AT_RULE},
        {6, 1, 1, AT_LABEL},
        {6, 2, 79, AT_RULE},
        {7, 1, 1, AT_LABEL},
        {7, 2, 79, AT_RULE},
        {8, 0, 1, AT_LABEL},
        {8, 2, 79, AT_RULE},
        {9, 0, 0, AT_RULE},
        {9, 1, 1, AT_LABEL},
        {9, 2, 79, AT_RULE},
        {10, 1, 1, AT_LABEL},
        {10, 2, 79, AT_RULE},
        {11, 1, 1, AT_LABEL},
        {11, 2, 79, AT_RULE},
        {12, 0, 0, AT_RULE},
        {12, 1, 1, AT_LABEL},
        {12, 2, 79, AT_RULE},
        {13, 0, 1, AT_LABEL},
        {13, 2, 79, AT_RULE},
        {14, 0, 1, AT_LABEL},
        {14, 2, 79, AT_RULE},
        {15, 0, 1, AT_LABEL},
        {15, 2, 79, AT_RULE},
        {16, 0, 1, AT_LABEL},
        {16, 2, 79, AT_RULE},
        {17, 0, 1, AT_LABEL},
        {17, 2, 79, AT_RULE},
        {18, 0, 1, AT_LABEL},
        {18, 2, 79, AT_RULE},
        {19, 0, 1, AT_LABEL},
        {19, 2, 79, AT_RULE},
        {20, 0, 1, AT_LABEL},
        {20, 2, 79, AT_RULE},
        {21, 0, 1, AT_LABEL},
        {21, 2, 79, AT_RULE},
        {22, 0, 1, AT_LABEL},
        {22, 3, 79, AT_RULE},
        {24, 0, 79, AT_TITLE},
    },
    {
        {0, 3, "ZAVUZED - KOLP Installation  Version 1.00\xE1"},
        {2, 24, "Protocol Configuration Screen"},
        {4, 2, "\xBF"},
        {21, 2, "\xD9"},
    },
    {
        {2, 0, 23, 0xC4},
        {2, 54, 26, 0xC4},
        {5, 2, 1, 0xB4},
        {6, 2, 1, 0xB4},
        {7, 2, 1, 0xB4},
        {8, 2, 1, 0xB4},
        {9, 2, 1, 0xB4},
        {10, 2, 1, 0xB4},
        {11, 2, 1, 0xB4},
        {12, 2, 1, 0xB4},
        {13, 2, 1, 0xB4},
        {14, 2, 1, 0xB4},
        {15, 2, 1, 0xB4},
        {16, 2, 1, 0xB4},
        {17, 2, 1, 0xB4},
        {18, 2, 1, 0xB4},
        {19, 2, 1, 0xB4},
        {20, 2, 1, 0xB4},
    });

void drawprotoscreen(int16_t page)
{
    showimage(protoimage);
    for (int16_t r = 0; r < PAGELINES; ++r) {
        int e = PAGELINES * page + r;
        printf_at(PROTOTOP + r, 0, "%2d", e + 1);
        drawbar(PROTOTOP + r, 0, 2, AT_LABEL);
        printf_at(PROTOTOP + r, CMDCOL, "%-76s", fitfield(data.protocol[e].protocol, CMDLEN));
    }
}

namespace {

// Puts the bar on entry `e`, turning to its page when it is on the other one.
void gotoentry(int16_t &page, int16_t &row, int e)
{
    auto p = static_cast<int16_t>(e / PAGELINES);
    row = static_cast<int16_t>(e % PAGELINES);
    if (p != page) {
        page = p;
        drawprotoscreen(page);
        helpbar(PROTOHELP);
    }
}

} // namespace

void protocolscr()
{
    int16_t page = 0;
    drawprotoscreen(page);
    int16_t row = 0;
    helpbar(PROTOHELP);
    int16_t key;
    do {
        drawbar(PROTOTOP + row, 0, 2, AT_BAR);
        key = inkey();
        drawbar(PROTOTOP + row, 0, 2, AT_LABEL);
        if (key == KEY_MOUSE) {
            mouse_t m = lastmouse();
            if (m.button == MB_WHEELUP || m.button == MB_WHEELDOWN) {
                // The wheel runs on over the page's edge into the other page.
                int e = ringstep(static_cast<int16_t>(PAGELINES * page + row), m.button == MB_WHEELUP ? -1 : 1,
                                 MAX_PROTOS);
                gotoentry(page, row, e);
                continue;
            }
            key = listmouse(row, lineat(m, PROTOTOP, PAGELINES));
        }
        switch (key) {
        case KEY_UP:
        case KEY_LEFT:
            row = ringstep(row, -1, PAGELINES);
            break;
        case KEY_DOWN:
        case KEY_RIGHT:
            row = ringstep(row, 1, PAGELINES);
            break;
        case KEY_PGUP:
        case KEY_PGDN:
            // With two pages, either key turns to the other one.
            page = ringstep(page, key == KEY_PGUP ? -1 : 1, PAGES);
            drawprotoscreen(page);
            helpbar(PROTOHELP);
            break;
        case KEY_HOME:
            gotoentry(page, row, 0);
            break;
        case KEY_END:
            gotoentry(page, row, MAX_PROTOS - 1);
            break;
        case KEY_ENTER: {
            helpbar(PROTOEDITHELP);
            editfield(data.protocol[PAGELINES * page + row].protocol, PROTOTOP + row, CMDCOL, CMDLEN, GL_PROTOCMD);
            helpbar(PROTOHELP);
            break;
        }
        default:
            break;
        }
    } while (key != KEY_F10);
}
