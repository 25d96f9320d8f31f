// The protocol screen: the 36 external protocol command lines on two pages
// of 18, each edited in place.

#include "screens/listimages.h"
#include "screens/screens.h"

#include "config/data.h"
#include "config/defaults.h"
#include "config/explain.h"
#include "config/table.h"
#include "screen/listloop.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <string>

namespace {

// Shows one page of data.protocol at a time while listloop runs over the entries of both pages.
// The local variable page ties the callbacks together: row places an entry by it, moved changes it
// when the bar lands on the other page, and redraw paints it again. Edits go straight into
// data.protocol. As the picture fills the screen, the help bar is written again after each page is
// drawn.
constexpr const char *PROTOHELP = "[Arrows/PgUp/PgDn]:Move  [Enter]:Edit protocol defintion  [F10]:Quit";

constexpr const setting_t &LINE = settingof(KW_DEFINEPROTOCOL);
constexpr int16_t PROTOTOP = LINE.row; // screen row of a page's first line
// Matches the connectors in the picture, which run from row 4 to row 21.
constexpr int16_t PAGELINES = 18;      // lines per page
constexpr int16_t CMDCOL = LINE.col;
constexpr int16_t CMDLEN = LINE.rule.len;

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

// The page must be 0 or 1, as it is used unchecked to index data.protocol.
void drawprotoscreen(int16_t page)
{
    showimage(protoimage);
    for (int16_t r = 0; r < PAGELINES; ++r) {
        int e = PAGELINES * page + r;
        printf_at(PROTOTOP + r, 0, "%2d", e + 1);
        // The picture gives column 0 the label colour on some rows only, so both digit columns are
        // coloured here; the connector in column 2 is left alone.
        drawbar(PROTOTOP + r, 0, 2, AT_LABEL);
        // Column 79 stays blank: a longer line (only from a hand-edited file)
        // is cut at the field's end.
        printf_at(PROTOTOP + r, CMDCOL, "%-*s", CMDLEN, fitfield(data.protocol[e].protocol, CMDLEN));
    }
}

void protocolscr()
{
    // The page shown; the bar's entry is on it, or the page turns to it.
    int16_t page = 0;
    drawprotoscreen(page);
    helpbar(PROTOHELP);
    list_t l;
    l.count = MAX_PROTOS;
    l.screen = ON_PROTOCOLS;
    // Entry 20 is on page 1, at PROTOTOP + 2; while page 0 is shown it has no row, which -1 tells
    // the list.
    l.row = [&page](int16_t e) { return e / PAGELINES == page ? static_cast<int16_t>(PROTOTOP + e % PAGELINES) : int16_t{-1}; };
    l.barlen = 2;
    l.typed = [](int16_t e) { return data.protocol[e].protocol.value_or(""); };
    // The arrows ring within the page; the wheel runs on over its edges.
    l.step = [](int16_t e, int16_t dir) {
        // The page's first entry is kept and only the line within it steps: down from 17 leads to
        // 0, and down from 35 to 18.
        return static_cast<int16_t>(e - e % PAGELINES + ringstep(static_cast<int16_t>(e % PAGELINES), dir, PAGELINES));
    };
    // Rings over all entries instead, so a step down from 17 gives 18, and moved then turns the
    // page.
    l.wheelstep = [](int16_t e, int16_t dir) { return ringstep(e, dir, MAX_PROTOS); };
    // A move within the page returns early and costs no repaint. Otherwise page must be set before
    // anything asks for a row, since row answers by it.
    l.moved = [&page](int16_t e) {
        if (e / PAGELINES == page)
            return;
        page = static_cast<int16_t>(e / PAGELINES);
        drawprotoscreen(page);
        helpbar(PROTOHELP);
    };
    l.act = [](list_t &, int16_t key, int16_t &e) {
        // Only the entry changes here, for example 20 to (20 + 18) % 36 = 2; setting page and
        // drawing it are left to moved.
        if (key == KEY_PGUP || key == KEY_PGDN) {
            // With two pages, either key turns to the other one, the bar on the same line.
            e = static_cast<int16_t>((e + PAGELINES) % MAX_PROTOS);
        } else if (key == KEY_ENTER) {
            helpbar(std::string(LINE.edithelp).c_str());
            const auto row = static_cast<int16_t>(PROTOTOP + e % PAGELINES);
            editfield(data.protocol[e].protocol, row, CMDCOL, CMDLEN, LINE.rule.type);
            helpbar(PROTOHELP);
        } else if (key == KEY_F1) {
            if (helpwin(explaintext(KW_DEFINEPROTOCOL, e)) == KEY_DEL && backtodefault(KW_DEFINEPROTOCOL, e)) {
                // This callback does not capture page, so it works the page out from the entry,
                // which is on the page being shown.
                drawprotoscreen(static_cast<int16_t>(e / PAGELINES));
                helpbar(PROTOHELP);
            }
        }
        return false;
    };
    l.redraw = [&page](list_t &, int16_t &) {
        drawprotoscreen(page);
        helpbar(PROTOHELP);
        return false;
    };
    // The callbacks hold page by reference, which is valid because the list ends before this
    // function returns.
    listloop(l);
}
