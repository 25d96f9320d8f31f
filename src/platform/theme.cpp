#include "platform/theme.h"

#include "platform/platform.h"

#include <cstring>

namespace {

constexpr uint8_t PLAIN = 0x07, BOLD = 0x0F, REVERSE = 0x70;

// Every attribute the screens use, as each theme shows it: the title and
// help bars, the blank background and the screen's name, the rules and
// connectors, the labels, the highlight bar (and a field being edited),
// the values, the help windows and the message windows. In mono only the
// bar among the entries is reversed, so the focus shows without colour;
// in contrast the dim red labels and rules turn bright.
struct themerow_t {
    uint8_t pc, mono, contrast;
};
constexpr themerow_t THEMETABLE[] = {
    {0x1F, REVERSE, 0x1F}, // title and help bars
    {0x0F, BOLD, 0x0F},    // blank background, the screen's name
    {0x0C, PLAIN, 0x0B},   // rules and connectors
    {0x04, PLAIN, 0x0F},   // labels
    {0x70, REVERSE, 0x70}, // the bar, a field being edited
    {0x0E, BOLD, 0x0E},    // values
    {0x30, REVERSE, 0x30}, // help windows
    {0x4F, REVERSE, 0x4F}, // message windows
    {0x07, PLAIN, 0x07},   // a cleared screen
};

const themerow_t *rowfor(uint8_t a)
{
    for (const themerow_t &r : THEMETABLE)
        if (r.pc == a)
            return &r;
    return nullptr;
}

// Attributes of no screen's own (the colour screen's samples show the
// menu's colours): in mono a background is reversed and a bright
// foreground bold; in contrast a dim foreground on black is made bright.
uint8_t byrule(int theme, uint8_t a)
{
    const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    if (theme == THEME_MONO)
        return bg != 0 ? REVERSE : (fg & 0x08) ? BOLD : PLAIN;
    if (bg == 0 && fg != 0 && fg < 0x08)
        return static_cast<uint8_t>((a & 0x80) | 0x08 | fg);
    return a;
}

} // namespace

int themenamed(std::string_view name)
{
    if (name == "normal")
        return THEME_NORMAL;
    if (name == "mono")
        return THEME_MONO;
    if (name == "contrast")
        return THEME_CONTRAST;
    return -1;
}

int themefor(const char *option, const char *envtheme, const char *nocolor)
{
    if (option && *option)
        return themenamed(option);
    if (envtheme && *envtheme)
        return themenamed(envtheme);
    return nocolor && *nocolor ? THEME_MONO : THEME_NORMAL;
}

uint8_t themeattr(int theme, uint8_t a)
{
    if (theme != THEME_MONO && theme != THEME_CONTRAST)
        return a;
    const themerow_t *r = rowfor(a);
    if (!r)
        return byrule(theme, a);
    return theme == THEME_MONO ? r->mono : r->contrast;
}

void themevid(int theme, const uint8_t *vid, uint8_t *out)
{
    std::memcpy(out, vid, VIDSIZE);
    if (theme == THEME_NORMAL)
        return;
    for (std::size_t i = 1; i < VIDSIZE; i += 2)
        out[i] = themeattr(theme, vid[i]);
}
