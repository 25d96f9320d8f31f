// What a terminal shows of the program's output: libvterm fed every byte,
// read back as one string per row, characters and attributes, so that two
// moments of the screen compare cell for cell.
#pragma once

#ifdef HAVE_VTERM

#include <vterm.h>

#include <string>
#include <string_view>
#include <vector>

namespace vtscreen {

struct screen_t {
    VTerm *vt = nullptr;
    VTermScreen *vs = nullptr;
    bool cursorvisible = true;
    bool altscreen = false;
    int rows = 0, cols = 0;

    screen_t(int r, int c) : rows(r), cols(c)
    {
        vt = vterm_new(rows, cols);
        vterm_set_utf8(vt, 1);
        vs = vterm_obtain_screen(vt);
        static const VTermScreenCallbacks cb = {nullptr, nullptr, nullptr, onprop, nullptr, nullptr, nullptr, nullptr};
        vterm_screen_set_callbacks(vs, &cb, this);
        vterm_screen_enable_altscreen(vs, 1);
        vterm_screen_reset(vs, 1);
    }
    ~screen_t() { vterm_free(vt); }
    screen_t(const screen_t &) = delete;
    screen_t &operator=(const screen_t &) = delete;

    static int onprop(VTermProp prop, VTermValue *val, void *user)
    {
        auto *s = static_cast<screen_t *>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE)
            s->cursorvisible = val->boolean;
        if (prop == VTERM_PROP_ALTSCREEN)
            s->altscreen = val->boolean;
        return 1;
    }

    void feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

    // Row r as text, one character per cell (non-ASCII as '?').
    std::string text(int r) const
    {
        std::string s;
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
            uint32_t u = cell.chars[0];
            s += u == 0 ? ' ' : u < 0x80 ? static_cast<char>(u) : '?';
        }
        return s;
    }

    // Every cell with its colours and attributes, and the cursor: equal
    // strings are equal screens. Of a blank only what shows counts: its
    // background, reverse and underline.
    std::string state() const
    {
        std::string s;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
                uint32_t u = cell.chars[0] ? cell.chars[0] : ' ';
                auto colour = [](const VTermColor &k, bool fg) {
                    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&k) : VTERM_COLOR_IS_DEFAULT_BG(&k))
                        return std::string("d");
                    return VTERM_COLOR_IS_INDEXED(&k) ? std::to_string(k.indexed.idx) : std::string("rgb");
                };
                bool blank = u == ' ';
                s += std::to_string(u) + "/" + (blank ? "-" : colour(cell.fg, true)) + "/" + colour(cell.bg, false) +
                     "/" + (blank ? "--" : std::to_string(cell.attrs.bold) + std::to_string(cell.attrs.blink)) +
                     std::to_string(cell.attrs.reverse) + std::to_string(cell.attrs.underline) + " ";
            }
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
        s += "cursor " + std::string(cursorvisible ? "shown" : "hidden");
        if (cursorvisible)
            s += " at " + std::to_string(p.row) + "," + std::to_string(p.col);
        return s;
    }

    std::string dump() const
    {
        std::string s;
        for (int r = 0; r < rows; ++r)
            s += text(r) + "\n";
        return s;
    }
};

} // namespace vtscreen

#endif
