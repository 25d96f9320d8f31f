#include "screen/screen.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

uint16_t vidseg = SEG_COLOR;

namespace {
// Offset of cell (r, c) in video memory, the layout running on past column
// 79 into the next row as the hardware's does; -1 off the screen.
long cellofs(int r, int c)
{
    long off = (static_cast<long>(r) * SCR_COLS + c) * 2;
    return off >= 0 && off < static_cast<long>(VIDSIZE) ? off : -1;
}
} // namespace

uint16_t getvidseg() { return biosvideomode() == 7 ? SEG_MONO : SEG_COLOR; }

void showimage(const image_t &img) { std::memcpy(vidptr(vidseg), img.data(), VIDSIZE); }

void drawbar(int16_t row, int16_t col, int16_t len, int16_t bkgrd)
{
    uint8_t *v = vidptr(vidseg);
    for (int16_t i = 0; i < len; ++i) {
        long off = cellofs(row, col + i);
        if (off >= 0)
            v[off + 1] = static_cast<uint8_t>(bkgrd & 0xFF);
    }
}

void printf_raw(int16_t row, int16_t col, const char *format, ...)
{
    char buffer[BUFFLEN];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (n > static_cast<int>(sizeof buffer) - 1)
        n = sizeof buffer - 1;
    uint8_t *v = vidptr(vidseg);
    for (int i = 0; i < n; ++i) {
        long off = cellofs(row, col + i);
        if (off >= 0) {
            v[off] = static_cast<uint8_t>(buffer[i]);
            v[off + 1] = AT_VALUE;
        }
    }
}

text_t fitfield(const text_t &t, int16_t len)
{
    if (!t || len <= 0 || t->size() <= static_cast<std::size_t>(len))
        return t;
    std::string s = t->substr(0, len - 1);
    s += '\xAF';
    return s;
}

void helpbar(const char *str)
{
    uint8_t *v = vidptr(vidseg);
    for (int c = 0; c < 80; ++c)
        v[(24 * 80 + c) * 2] = ' ';
    for (int c = 1; c < 80 && str[c - 1]; ++c)
        v[(24 * 80 + c) * 2] = static_cast<uint8_t>(str[c - 1]);
}

void snagwin(int16_t r1, int16_t c1, int16_t r2, int16_t c2, uint16_t *buffer)
{
    if (!buffer) {
        std::fputs("Error in SnagWindow module.\n", stdout);
        std::fflush(stdout);
        progexit(0);
    }
    const uint8_t *v = vidptr(vidseg);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c, ++buffer) {
            long off = cellofs(r, c);
            // A cell off the screen has nothing to save; its element stays as it was.
            if (off >= 0)
                *buffer = static_cast<uint16_t>(v[off] | (v[off + 1] << 8));
        }
}

void putwin(int16_t r1, int16_t c1, int16_t r2, int16_t c2, const uint16_t *buffer)
{
    if (!buffer) {
        std::fputs("Error in PutWindow module.\n", stdout);
        std::fflush(stdout);
        progexit(0);
    }
    uint8_t *v = vidptr(vidseg);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c, ++buffer) {
            long off = cellofs(r, c);
            if (off >= 0) {
                v[off] = static_cast<uint8_t>(*buffer & 0xFF);
                v[off + 1] = static_cast<uint8_t>(*buffer >> 8);
            }
        }
}

namespace {
struct keymap_t {
    int16_t scan, key;
};
constexpr keymap_t keymap[] = {
    {SCAN_F10, KEY_F10},   {SCAN_UP, KEY_UP},   {SCAN_LEFT, KEY_LEFT}, {SCAN_RIGHT, KEY_RIGHT},
    {SCAN_DOWN, KEY_DOWN}, {SCAN_INS, KEY_INS}, {SCAN_DEL, KEY_DEL},   {SCAN_F1, KEY_F1},
    {SCAN_PGUP, KEY_PGUP}, {SCAN_PGDN, KEY_PGDN},
};
} // namespace

int16_t inkey()
{
    for (;;) {
        int16_t c = getch();
        if (c != 0) {
            if (c >= KEY_F10 && c <= KEY_PGDN)
                return KEY_CHAR | c;
            return c;
        }
        int16_t scan = getch();
        for (const auto &m : keymap)
            if (m.scan == scan)
                return m.key;
    }
}

void editfield(text_t &field, int16_t row, int16_t col, int16_t len, int16_t type)
{
    char buff[BUFFLEN] = "";
    if (field) {
        std::size_t n = std::min(field->size(), BUFFLEN - 1);
        std::memcpy(buff, field->data(), n);
        buff[n] = 0;
        field.reset();
    }
    getline(buff, row, col, len, type);
    field = std::string(buff);
}
