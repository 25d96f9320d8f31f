// The ignore-files screen: the eight download extensions KOLP skips, edited
// slot by slot. Slots are independent, so a gap between them stays a gap.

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

constexpr const char *IGNOREHELP = "[Arrows]:Move  [Enter]:Edit defintion  [F10]:Quit";

constexpr const setting_t &SLOT = settingof(KW_IGNOREFILE);
// The picture has the digits 1 to 8 fixed on rows 4 to 11, so the values stand beside their
// numbers only while the table gives row 4.
constexpr int16_t IGNORETOP = SLOT.row; // screen row of slot 0
constexpr int16_t NUMCOL = 19;          // the slot number the highlight sits on
constexpr uint8_t AT_BOX = 0x30;
// AT_BOX with the blink bit of a text-mode attribute set: 0x30 + 0x80 = 0xB0.
constexpr uint8_t AT_BOXBLINK = 0xB0;
constexpr uint8_t AT_DARK = 0x00;

} // namespace

// Where runs overlap, the narrower follows the wider: row 16 has 0..79, then the box at 11..65,
// then ALL at 12..14. A fill gives a count, so 53 cells from column 12 end at 64, just inside the
// corner at 65. The text of row 16 is split after its first character because the A of ALL would
// otherwise be read as a hex digit of the escape.
constexpr image_t ignoreimage = makeimage(
    {
        {0, 0, 79, AT_TITLE},
        {2, 0, 20, AT_RULE},
        {2, 56, 79, AT_RULE},
        {4, 19, 19, AT_LABEL},
        {4, 20, 20, AT_RULE},
        {4, 73, 79, AT_LABEL},
        {5, 17, 19, AT_LABEL},
        {5, 20, 20, AT_RULE},
        {5, 73, 79, AT_LABEL},
        {6, 11, 19, AT_LABEL},
        {6, 20, 20, AT_RULE},
        {6, 73, 79, AT_LABEL},
        {7, 19, 19, AT_LABEL},
        {7, 20, 20, AT_RULE},
        {7, 73, 79, AT_LABEL},
        {8, 0, 79, AT_LABEL},
        {8, 20, 20, AT_RULE},
        {9, 0, 79, AT_LABEL},
        {9, 20, 20, AT_RULE},
        {10, 0, 79, AT_LABEL},
        {10, 20, 20, AT_RULE},
        {11, 0, 79, AT_LABEL},
        {11, 20, 20, AT_RULE},
        {12, 0, 79, AT_LABEL},
        {13, 0, 79, AT_LABEL},
        {14, 0, 79, AT_LABEL},
        {14, 11, 65, AT_BOX},
        {15, 0, 79, AT_LABEL},
        {15, 11, 65, AT_BOX},
        {16, 0, 79, AT_LABEL},
        {16, 11, 65, AT_BOX},
        {16, 12, 14, AT_BOXBLINK},
        {17, 0, 79, AT_LABEL},
        {17, 11, 65, AT_BOX},
        {18, 0, 79, AT_LABEL},
        {18, 11, 65, AT_BOX},
        {19, 0, 79, AT_DARK},
        {19, 11, 65, AT_BOX},
        {20, 0, 79, AT_DARK},
        {21, 0, 79, AT_DARK},
        {22, 0, 79, AT_DARK},
        {23, 0, 79, AT_DARK},
        {24, 0, 79, AT_TITLE},
    },
    {
        {0, 3, "ZAVUZED - KOLP Installation  Version 1.00\xE1"},
        {2, 22, "Ignore Files Configuration Screen"},
        {4, 19, "1\xBF"},
        {5, 19, "2\xB4"},
        {6, 19, "3\xB4"},
        {7, 19, "4\xB4"},
        {8, 19, "5\xB4"},
        {9, 19, "6\xB4"},
        {10, 19, "7\xB4"},
        {11, 19, "8\xD9"},
        {14, 11, "\xDA"},
        {14, 65, "\xBF"},
        {15, 11, "\xB3 The above are files that will be skipped by KOLP. If"},
        {16, 11, "\xB3"
                 "ALL of the files requested for download match any of"},
        {17, 11, "\xB3these file extensions, then KOLP will do nothing and"},
        {18, 11, "\xB3will jump directly to the external protocol."},
        {15, 65, "\xB3"},
        {16, 65, "\xB3"},
        {17, 65, "\xB3"},
        {18, 65, "\xB3"},
        {19, 11, "\xC0"},
        {19, 65, "\xD9"},
    },
    {
        {2, 0, 21, 0xC4},
        {2, 56, 24, 0xC4},
        {14, 12, 53, 0xC4},
        {19, 12, 53, 0xC4},
    });

// Painting also changes the data, and it must drop empty slots before the values are drawn from
// them.
void drawignorescreen()
{
    // A slot emptied in an earlier visit counts as unset from now on.
    for (auto &slot : data.ignore)
        if (slot && slot->empty())
            slot.reset();
    showimage(ignoreimage);
    for (int16_t i = 0; i < MAX_IGNORES; ++i)
        drawvalue(ignoreimage, static_cast<int16_t>(IGNORETOP + i), SLOT.col, SLOT.rule.len, data.ignore[i]);
}

void ignorescr()
{
    drawignorescreen();
    helpbar(IGNOREHELP);
    list_t l;
    l.count = MAX_IGNORES;
    l.screen = ON_IGNORE;
    l.row = [](int16_t e) { return static_cast<int16_t>(IGNORETOP + e); };
    l.barcol = NUMCOL;
    // An unset slot and an empty one both give the empty string here.
    l.typed = [](int16_t e) { return data.ignore[e].value_or(""); };
    l.act = [](list_t &, int16_t key, int16_t &e) {
        if (key == KEY_ENTER) {
            helpbar(std::string(SLOT.edithelp).c_str());
            editfield(data.ignore[e], static_cast<int16_t>(IGNORETOP + e), SLOT.col, SLOT.rule.len, SLOT.rule.type,
                      fieldroom(ignoreimage, static_cast<int16_t>(IGNORETOP + e), SLOT.col, SLOT.rule.len));
            helpbar(IGNOREHELP);
        } else if (key == KEY_F1) {
            // The default is restored only after Del closed the help, and the repaint follows only
            // if backtodefault reports success.
            if (helpwin(explaintext(KW_IGNOREFILE, e)) == KEY_DEL && backtodefault(KW_IGNOREFILE, e)) {
                drawignorescreen();
                helpbar(IGNOREHELP);
            }
        }
        // False keeps the list running; no key handled here ends it.
        return false;
    };
    l.redraw = [](list_t &, int16_t &) {
        drawignorescreen();
        helpbar(IGNOREHELP);
        return false;
    };
    listloop(l);
}
