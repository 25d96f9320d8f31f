#include "screen/listloop.h"

#include "platform/spoken.h"
#include "screen/screen.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>

sharedkeys_t sharedkeys;

namespace {

long long steadyms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The text the bar covers on entry e's row, without the blanks around it.
std::string barred(const list_t &l, int16_t e)
{
    const int16_t row = l.row(e);
    if (row < 0)
        return {};
    std::string s;
    const uint8_t *v = vidptr(vidseg);
    for (int16_t c = l.barcol; c < l.barcol + l.barlen && c < SCR_COLS; ++c)
        s += static_cast<char>(v[(row * SCR_COLS + c) * 2]);
    const std::size_t from = s.find_first_not_of(' '), to = s.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from, to - from + 1);
}

bool startswith(std::string_view s, std::string_view typed)
{
    if (s.size() < typed.size())
        return false;
    for (std::size_t i = 0; i < typed.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(typed[i])))
            return false;
    return true;
}

// The first entry from `from` on, round the list, that may hold the bar
// and whose text starts with `typed`; -1 for none.
int16_t firstmatch(const list_t &l, int16_t from, std::string_view typed)
{
    for (int16_t n = 0; n < l.count; ++n) {
        const auto e = static_cast<int16_t>((from + n) % l.count);
        if ((!l.stop || l.stop(e)) && startswith(l.typed ? l.typed(e) : barred(l, e), typed))
            return e;
    }
    return -1;
}

int16_t next(const list_t &l, int16_t e, int16_t dir)
{
    return l.step ? l.step(e, dir) : ringstep(e, dir, l.count);
}

// The entry on screen under `m` where the bar may stand, or -1.
int16_t entryat(const list_t &l, const mouse_t &m)
{
    if (m.col < l.hitc1 || m.col > l.hitc2)
        return -1;
    for (int16_t e = 0; e < l.count; ++e)
        if (l.row(e) == m.row && m.row >= 0 && (!l.stop || l.stop(e)))
            return e;
    return -1;
}

// What the last mouse report does: a key, or 0 after moving `e` itself.
int16_t mousekey(const list_t &l, int16_t &e)
{
    const mouse_t m = lastmouse();
    const bool wheel = m.button == MB_WHEELUP || m.button == MB_WHEELDOWN;
    if (wheel && l.wheelstep) {
        e = l.wheelstep(e, m.button == MB_WHEELUP ? -1 : 1);
        return 0;
    }
    return listmouse(e, entryat(l, m));
}

// Every screen's title: its first three rows.
constexpr int TITLEROWS = 3;

// The hidden cursor on the first character of the bar's cells on `row`;
// its column.
int16_t park(const list_t &l, int16_t row)
{
    const uint8_t *v = vidptr(vidseg);
    int16_t col = l.barcol;
    for (int16_t c = l.barcol; c < l.barcol + l.barlen && c < SCR_COLS; ++c)
        if (v[(row * SCR_COLS + c) * 2] != ' ') {
            col = c;
            break;
        }
    gotoxy(static_cast<int16_t>(col + 1), static_cast<int16_t>(row + 1));
    return col;
}

// What a screen reader is to hear before the next key: a screen just
// drawn, its title and the entry with the bar (once, by whichever loop
// draws the bar next; a screen retold, whose title the terminal shows
// already, with the title sent again), else, where `how` asks for it, the
// entry from its first letter to the end of its value.
void speakfocus(int16_t row, int16_t col, int how)
{
    static unsigned heard = 0;
    if (imagecount() != heard) {
        heard = imagecount();
        speakhead(TITLEROWS, row, SCR_COLS - 1, SP_ATEND | (retoldscreen() ? SP_AGAIN : 0));
    } else if (how) {
        speakrow(row, col, how);
    }
}

void noteacted()
{
    if (sharedkeys.acted)
        sharedkeys.acted();
}

} // namespace

long long (*typeclock)() = steadyms;

int16_t typeahead(const list_t &l, int16_t e, typeahead_t &t, char c, long long now)
{
    if (now - t.at > TYPEAHEADMS)
        t.text.clear();
    t.at = now;
    t.text += c;
    // More typed of the entry under the bar keeps it there; a letter typed
    // again (or a first one) looks from the entry after it.
    const bool again = t.text.size() > 1 && t.text.find_first_not_of(t.text[0]) == std::string::npos;
    if (t.text.size() > 1 && !again) {
        const int16_t m = firstmatch(l, e, t.text);
        return m < 0 ? e : m;
    }
    const int16_t m = firstmatch(l, static_cast<int16_t>((e + 1) % l.count), again ? t.text.substr(0, 1) : t.text);
    return m < 0 ? e : m;
}

namespace {

// A jump pending: the bar put on its entry where it is for this loop, else
// the screen's way to it. False where the loop is to end and leave it to
// the screen below.
bool followjump(list_t &l, int16_t &e)
{
    jump_t &j = sharedkeys.jump;
    if (j.screen != l.screen || (l.arc >= 0 && j.arc != l.arc))
        return l.onjump && l.onjump(l, e);
    e = std::clamp<int16_t>(j.entry, 0, static_cast<int16_t>(l.count - 1));
    j = {};
    if (l.moved)
        l.moved(e);
    return true;
}

// A key that moves the bar, with what a reader is to hear after it; false
// for any other key.
bool movekey(const list_t &l, int16_t key, int16_t &e, int &again)
{
    switch (key) {
    case KEY_UP:
    case KEY_LEFT:
        e = next(l, e, -1);
        return true;
    case KEY_DOWN:
    case KEY_RIGHT:
        e = next(l, e, 1);
        return true;
    case KEY_HOME:
    case KEY_END:
        e = key == KEY_HOME ? int16_t{0} : static_cast<int16_t>(l.count - 1);
        again = SP_ATEND | SP_STAYS | SP_AGAIN;
        return true;
    default:
        return false;
    }
}

// What one of the keys every list shares came to.
enum shared_t { SH_NONE, SH_DONE, SH_END, SH_JUMP };

shared_t sharedkey(list_t &l, int16_t key, int16_t &e)
{
    if ((key == '/' || key == 6) && sharedkeys.search) // 6: Ctrl-F
        return sharedkeys.search() ? SH_JUMP : SH_DONE;
    if ((key == KEY_F2 && sharedkeys.changes) || (key == KEY_F9 && sharedkeys.undo)) {
        if ((key == KEY_F2 ? sharedkeys.changes() : sharedkeys.undo()) && l.redraw && l.redraw(l, e))
            return SH_END;
        noteacted();
        return SH_DONE;
    }
    return SH_NONE;
}

// A key, F2 and F9 among them where the program gave them a meaning.
int16_t listkey()
{
    return inkeywith({sharedkeys.changes ? KEY_F2 : int16_t{0}, sharedkeys.undo ? KEY_F9 : int16_t{0}});
}

// Any other key: the shared ones, type-ahead, else the screen's own.
shared_t otherkey(list_t &l, int16_t key, int16_t &e, typeahead_t &typed, int &again)
{
    const shared_t sh = sharedkey(l, key, e);
    if (sh == SH_DONE)
        again = SP_ATEND | SP_AGAIN; // back from a window or a change, as after Enter
    if (sh != SH_NONE)
        return sh;
    if (key < 128 && std::isalnum(key)) {
        e = typeahead(l, e, typed, static_cast<char>(key), typeclock());
        return SH_DONE;
    }
    const bool ends = l.act && l.act(l, key, e);
    noteacted();
    if (key == KEY_ENTER || key == KEY_F1) // back from a field, a window, a switch or a help
        again = SP_ATEND | SP_AGAIN;
    return ends ? SH_END : SH_DONE;
}

} // namespace

int16_t listloop(list_t &l, int16_t e)
{
    typeahead_t typed;
    noteacted(); // what was done before this loop began (a tag typed, then its definition)
    // The entry is heard as the loop starts, and again after Enter and F1
    // (back from a field, a window, a switch or a help); after Home and End too, where
    // the caret stays after it, since a reader speaks the letter it moves to.
    int again = SP_ATEND | SP_AGAIN;
    for (;;) {
        if (sharedkeys.jump.screen >= 0) {
            if (!followjump(l, e))
                return KEY_F10;
            again = SP_ATEND | SP_AGAIN;
            continue;
        }
        const int16_t row = l.row(e);
        drawbar(row, l.barcol, l.barlen, AT_BAR);
        speakfocus(row, park(l, row), again);
        again = 0;
        setescwait(l.escwait ? l.escwait() : ESC_IDLE);
        int16_t key = listkey();
        drawbar(row, l.barcol, l.barlen, AT_LABEL);
        const int16_t was = e;
        if (key == KEY_MOUSE)
            key = mousekey(l, e);
        if (key == KEY_F10)
            return key;
        const shared_t done = key == 0 || movekey(l, key, e, again) ? SH_DONE : otherkey(l, key, e, typed, again);
        if (done == SH_END)
            return key;
        if (done == SH_JUMP)
            continue; // followed at the top
        if (e != was && l.moved)
            l.moved(e);
    }
}
