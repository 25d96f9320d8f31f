// Themes: how the PC attributes of video memory are shown where colour
// alone should not carry meaning. Applied where the terminal backend
// presents video memory; the screens themselves never change.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int THEME_NORMAL = 0;   // the attributes as they are
constexpr int THEME_MONO = 1;     // plain, bold or reverse only; the bar in reverse
constexpr int THEME_CONTRAST = 2; // bright text on black for low vision; the bar stays light grey

// The theme called `name` ("normal", "mono", "contrast"), or -1.
int themenamed(std::string_view name);

// The theme of a run: `option`'s (--theme), else `envtheme`'s
// (ZAVUZED_THEME), else mono where `nocolor` (NO_COLOR) is set and not
// empty, else normal. Null or empty means not given. -1 when the name
// given is no theme's.
int themefor(const char *option, const char *envtheme, const char *nocolor);

// The attribute that `theme` shows for PC attribute `a`. Mono gives 0x07
// (plain), 0x0F (bold) or 0x70 (reverse), as a monochrome adapter shows them.
uint8_t themeattr(int theme, uint8_t a);

// Video memory `vid` (4000 bytes) as `theme` shows it, into `out`.
void themevid(int theme, const uint8_t *vid, uint8_t *out);
