// The colour configuration screen: the ten colours of KOLP's default menu,
// each shown by name beside a sample of the menu element it paints.

#include "screens/listimages.h"
#include "screens/screens.h"

#include "config/data.h"
#include "config/defaults.h"
#include "config/explain.h"
#include "config/table.h"
#include "screen/listloop.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr const char *COLORHELP = "[Arrows]:Move  [Enter]:Change color  [F10]:Quit";

constexpr int16_t COLORTOP = 4;    // screen row of the first line
constexpr int16_t LABELEND = 17;   // labels are right-aligned to end here
constexpr int16_t SAMPLECOL = 30;  // the area that takes the slot's colour
constexpr int16_t SAMPLELEN = 32;
constexpr int16_t SAMPLETEXT = 32; // where the sample's characters start
constexpr uint8_t AT_SAMPLE = 0x07;

// One line of the list, for the colour setting at its place in COLORVIEW,
// which gives its label.
struct colorline_t {
    uint8_t box;             // connector at column 18
    std::string_view sample; // what the slot paints in the menu
    int16_t samplecells;     // cells of the sample in 0x07 in the image
};

constexpr std::string_view MENURULE = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                                      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

constexpr std::array<colorline_t, MAX_COLORSLOTS> colorlines = {{
    {0xBF, "KOLP  Version 1.00\xE1", 28}, // Banner
    {0xB4, MENURULE, 28}, // Line
    {0xB4, "ZIP", 3}, // Option
    {0xB4, "PKZip/PKUnzip v1.10 ...", 23}, // Comment
    {0xB4, "Option >", 8}, // Prompt
    {0xB4, "Y", 1}, // Input
    {0xB4, "Filename.Zip", 12}, // Filename
    {0xB4, ">\xCD\xCD\xCD>", 5}, // Arrow
    {0xB4, "<Skipped>", 9}, // File message
    {0xD9, "Unarchiving...", 14}, // Command
}};

constexpr image_t buildcolorimage()
{
    image_t img = makeimage(
        {
            {0, 0, 79, AT_TITLE},
            {2, 0, 24, AT_RULE},
            {2, 52, 79, AT_RULE},
            {10, 0, 3, AT_SAMPLE}, // the picture has grey, not white, left of this label
            {24, 0, 79, AT_TITLE},
        },
        {
            {0, 3, "ZAVUZED - KOLP Installation  Version 1.00\xE1"},
            {2, 25, "Color Configuration Screen"},
        },
        {
            {2, 0, 24, 0xC4},
            {2, 52, 28, 0xC4},
        });
    auto put = [&img](int row, int col, uint8_t ch, uint8_t attr) {
        img[(row * 80 + col) * 2] = ch;
        img[(row * 80 + col) * 2 + 1] = attr;
    };
    for (std::size_t n = 0; n < colorlines.size(); ++n) {
        const colorline_t &l = colorlines[n];
        const std::string_view label = settingof(COLORVIEW[n]).label;
        int row = settingof(COLORVIEW[n]).row;
        int start = LABELEND + 1 - static_cast<int>(label.size());
        for (std::size_t i = 0; i < label.size(); ++i)
            put(row, start + static_cast<int>(i), static_cast<uint8_t>(label[i]), AT_LABEL);
        put(row, LABELEND + 1, l.box, AT_RULE);
        for (int i = 0; i < l.samplecells; ++i) {
            uint8_t ch = i < static_cast<int>(l.sample.size()) ? static_cast<uint8_t>(l.sample[i]) : ' ';
            put(row, SAMPLETEXT + i, ch, AT_SAMPLE);
        }
    }
    return img;
}

} // namespace

constexpr image_t colorimage = buildcolorimage();

namespace {

// Shows the colour of list line `n`: the sample area in the colour and its name.
void paintcolorline(int16_t n)
{
    const setting_t &st = settingof(COLORVIEW[n]);
    int16_t c = data.color[st.slot];
    drawbar(st.row, SAMPLECOL, SAMPLELEN, attribs[c]);
    std::string name(colors[c]);
    printf_at(st.row, st.col, "%-10s", name.c_str());
}

} // namespace

void drawcolorscreen()
{
    showimage(colorimage);
    for (int16_t n = 0; n < MAX_COLORSLOTS; ++n)
        paintcolorline(n);
}

void colorscr()
{
    drawcolorscreen();
    helpbar(COLORHELP);
    list_t l;
    l.count = MAX_COLORSLOTS;
    l.screen = ON_COLORS;
    l.row = [](int16_t e) { return static_cast<int16_t>(COLORTOP + e); };
    l.barlen = LABELEND + 1;
    l.act = [](list_t &, int16_t key, int16_t &e) {
        if (key == KEY_ENTER) {
            int16_t &c = data.color[settingof(COLORVIEW[e]).slot];
            c = ringstep(c, 1, MAX_COLORS);
            paintcolorline(e);
        } else if (key == KEY_F1) {
            if (helpwin(explaintext(COLORVIEW[e], 0)) == KEY_DEL && backtodefault(COLORVIEW[e], 0))
                paintcolorline(e);
        }
        return false;
    };
    l.redraw = [](list_t &, int16_t &) {
        drawcolorscreen();
        helpbar(COLORHELP);
        return false;
    };
    listloop(l);
}
