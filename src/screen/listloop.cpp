#include "screen/listloop.h"

#include "platform/spoken.h"
#include "screen/screen.h"

sharedkeys_t sharedkeys;

namespace {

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
// drawn from its title down to the entry with the bar (once, by whichever
// loop draws the bar next), else, where `how` asks for it, the entry from
// its first letter to the end of its value.
void speakfocus(const list_t &l, int16_t row, int16_t col, int how)
{
    static unsigned heard = 0;
    if (imagecount() != heard) {
        heard = imagecount();
        speakspan(0, 0, row, l.barcol + l.barlen - 1);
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

int16_t listloop(list_t &l, int16_t e)
{
    noteacted(); // what was done before this loop began (a tag typed, then its definition)
    // The entry is heard as the loop starts, and again after Enter (back
    // from a field, a window or a switch); after Home and End too, where
    // the caret stays after it, since a reader speaks the letter it moves to.
    int again = SP_ATEND | SP_AGAIN;
    for (;;) {
        const int16_t row = l.row(e);
        drawbar(row, l.barcol, l.barlen, AT_BAR);
        speakfocus(l, row, park(l, row), again);
        again = 0;
        setescwait(l.escwait ? l.escwait() : ESC_IDLE);
        int16_t key = inkeywith({sharedkeys.changes ? KEY_F2 : int16_t{0}, sharedkeys.undo ? KEY_F9 : int16_t{0}});
        drawbar(row, l.barcol, l.barlen, AT_LABEL);
        const int16_t was = e;
        if (key == KEY_MOUSE)
            key = mousekey(l, e);
        switch (key) {
        case 0:
            break;
        case KEY_UP:
        case KEY_LEFT:
            e = next(l, e, -1);
            break;
        case KEY_DOWN:
        case KEY_RIGHT:
            e = next(l, e, 1);
            break;
        case KEY_HOME:
            e = 0;
            again = SP_ATEND | SP_STAYS | SP_AGAIN;
            break;
        case KEY_END:
            e = static_cast<int16_t>(l.count - 1);
            again = SP_ATEND | SP_STAYS | SP_AGAIN;
            break;
        case KEY_F10:
            return key;
        case KEY_F2:
        case KEY_F9:
            if ((key == KEY_F2 ? sharedkeys.changes() : sharedkeys.undo()) && l.redraw && l.redraw(l, e))
                return key;
            noteacted();
            again = SP_ATEND | SP_AGAIN; // back from a window or a change, as after Enter
            break;
        default:
            if (l.act && l.act(l, key, e)) {
                noteacted();
                return key;
            }
            noteacted();
            if (key == KEY_ENTER)
                again = SP_ATEND | SP_AGAIN;
            break;
        }
        if (e != was && l.moved)
            l.moved(e);
    }
}
