#include "screen/screen.h"

#include "platform/platform.h"
#include "platform/spoken.h"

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

namespace {
const image_t *lastimage = nullptr;
unsigned imagechanges = 0;
bool retold = false; // the last count was retellscreen's
}

void showimage(const image_t &img)
{
    std::memcpy(vidptr(vidseg), img.data(), VIDSIZE);
    if (&img != lastimage) {
        ++imagechanges;
        retold = false;
    }
    lastimage = &img;
}

unsigned imagecount() { return imagechanges; }

void retellscreen()
{
    ++imagechanges;
    retold = true;
}

bool retoldscreen() { return retold; }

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

int16_t fieldroom(const image_t &img, int16_t row, int16_t col, int16_t len)
{
    int16_t c = static_cast<int16_t>(col + len);
    while (c < SCR_COLS && img[static_cast<std::size_t>((row * SCR_COLS + c) * 2)] == ' ')
        ++c;
    return static_cast<int16_t>(std::max<int>(len, c - col));
}

void drawvalue(const image_t &img, int16_t row, int16_t col, int16_t len, const text_t &value)
{
    const int16_t room = fieldroom(img, row, col, len);
    uint8_t *v = vidptr(vidseg);
    for (int c = col + len; c < col + room; ++c) {
        const long off = cellofs(row, c);
        v[off] = img[static_cast<std::size_t>(off)];
        v[off + 1] = img[static_cast<std::size_t>(off + 1)];
    }
    printf_at(row, col, "%-*s", len, fitfield(value, room));
}

void helpbar(const char *str)
{
    uint8_t *v = vidptr(vidseg);
    for (int c = 0; c < 80; ++c)
        v[(24 * 80 + c) * 2] = ' ';
    for (int c = 1; c < 80 && str[c - 1]; ++c)
        v[(24 * 80 + c) * 2] = static_cast<uint8_t>(str[c - 1]);
    // A new prompt is what a screen reader should hear of a change of mode
    // (into a field, back to moving); the cursor stays where it is.
    speakspan(24, 0, 24, 79, 0);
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
// The key names the help texts put in brackets. "Arrows" names four
// keys, so a click on it means none.
struct keyname_t {
    std::string_view name;
    int16_t key;
};
constexpr keyname_t keynames[] = {
    {"F10", KEY_F10}, {"Esc", KEY_ESC},   {"Enter", KEY_ENTER}, {"ENTER", KEY_ENTER}, {"Ins", KEY_INS},
    {"Del", KEY_DEL}, {"PgUp", KEY_PGUP}, {"PgDn", KEY_PGDN},   {"F1", KEY_F1},     {"F2", KEY_F2},
    {"F9", KEY_F9},
};

int16_t namedkey(std::string_view name)
{
    for (const auto &k : keynames)
        if (k.name == name)
            return k.key;
    return 0;
}
} // namespace

int16_t inkey() { return inkeywith({}); }

int16_t inkeywith(std::initializer_list<int16_t> also)
{
    for (;;) {
        const int16_t c = getch();
        if (c == KEY_MOUSE) {
            mouse_t m = lastmouse();
            bool wheel = (m.button == MB_WHEELUP || m.button == MB_WHEELDOWN) && !m.release;
            if (leftclick(m) || wheel)
                return KEY_MOUSE;
            continue; // releases, other buttons: nothing any screen acts on
        }
        // The keys no screen acts on (F2, Ctrl-Up ...) are passed over here.
        if (c != 0 && std::find(also.begin(), also.end(), c) != also.end())
            return c;
        if (c == 0 || (c & KEY_MODS) || c > KEY_PASTE)
            continue;
        return c;
    }
}

bool leftclick(const mouse_t &m) { return m.button == MB_LEFT && !m.release && !m.motion; }

int16_t helpbarkey(int16_t col)
{
    if (col < 0 || col >= SCR_COLS)
        return 0;
    const uint8_t *v = vidptr(vidseg);
    std::string bar;
    for (int c = 0; c < SCR_COLS; ++c)
        bar += static_cast<char>(v[(24 * SCR_COLS + c) * 2]);
    // Legends stand two blanks apart; a description may hold one blank.
    auto gap = [&bar](int c) { return c < 0 || c >= SCR_COLS || bar[c] == ' '; };
    if (gap(col) && (gap(col - 1) || gap(col + 1)))
        return 0;
    int start = col, end = col;
    while (!(gap(start - 1) && gap(start - 2)))
        --start;
    while (!(gap(end + 1) && gap(end + 2)))
        ++end;
    std::string_view legend = std::string_view(bar).substr(start, end - start + 1);
    std::size_t close = legend.find(']');
    if (legend.empty() || legend[0] != '[' || close == std::string_view::npos)
        return 0;
    std::string_view names = legend.substr(1, close - 1);
    auto at = static_cast<std::size_t>(col - start);
    if (names.find('/') == std::string_view::npos)
        return namedkey(names); // the whole legend is the key
    if (at > close)
        return 0; // the description of several keys names none of them
    // Each name with the slash after it; the brackets go with the first and the last.
    std::size_t from = 0;
    for (;;) {
        std::size_t slash = names.find('/', from);
        std::size_t to = slash == std::string_view::npos ? names.size() : slash;
        if (at <= to + 1 || slash == std::string_view::npos)
            return namedkey(names.substr(from, to - from));
        from = slash + 1;
    }
}

int16_t listmouse(int16_t &bar, int16_t hit)
{
    mouse_t m = lastmouse();
    if (m.button == MB_WHEELUP)
        return KEY_UP;
    if (m.button == MB_WHEELDOWN)
        return KEY_DOWN;
    if (!leftclick(m))
        return 0;
    if (m.row == 24)
        return helpbarkey(static_cast<int16_t>(m.col));
    if (hit < 0)
        return 0;
    if (hit == bar)
        return KEY_ENTER;
    bar = hit;
    return 0;
}

void editfield(text_t &field, int16_t row, int16_t col, int16_t len, int16_t type, int16_t room)
{
    char buff[BUFFLEN] = "";
    if (field) {
        std::size_t n = std::min(field->size(), BUFFLEN - 1);
        std::memcpy(buff, field->data(), n);
        buff[n] = 0;
        field.reset();
    }
    lineedit(buff, row, col, len, type, room);
    field = std::string(buff);
}
