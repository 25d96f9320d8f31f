#include "platform/spoken.h"

#include "platform/keys.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

span_t asked;
bool spoken = false;
// The reader speaks every update after the last key: at the start too, as
// the program is started with Return.
bool saysall = true;

using clock_t_ = std::chrono::steady_clock;
bool parking = false;       // the caret waits at a span's end
clock_t_::time_point parkat; // ... until then
bool waitedforpark = false;  // the last parkwait ends at parkat, before the decoder's time

bool textchanged(const outstate_t &st, const uint8_t *vid, int i)
{
    return !st.known[i / SCR_COLS][i % SCR_COLS] || st.shown[i * 2] != vid[i * 2];
}

} // namespace

void setspoken(bool on) { spoken = on; }

void speakspan(int r1, int c1, int r2, int c2, int how)
{
    if (!spoken)
        return;
    asked.from = std::clamp(r1, 0, SCR_ROWS - 1) * SCR_COLS + std::clamp(c1, 0, SCR_COLS - 1);
    asked.to = std::clamp(r2, 0, SCR_ROWS - 1) * SCR_COLS + std::clamp(c2, 0, SCR_COLS - 1);
    asked.how = how;
    if (asked.to < asked.from)
        asked = span_t{};
}

void speakrow(int row, int col, int how)
{
    if (!spoken)
        return;
    const uint8_t *v = vidmem + std::clamp(row, 0, SCR_ROWS - 1) * SCR_COLS * 2;
    int end = SCR_COLS - 1;
    while (end > col && (v[end * 2] == ' ' || v[end * 2] == 0 || v[end * 2] == 0xFF))
        --end;
    speakspan(row, col, row, end, how);
}

void speakhead(int headrows, int row, int c2, int how)
{
    if (!spoken)
        return;
    speakspan(0, 0, row, c2, how);
    if (asked.from >= 0 && row > headrows) {
        asked.gapfrom = headrows * SCR_COLS;
        asked.gapto = row * SCR_COLS - 1;
    }
}

span_t takespan()
{
    span_t s = asked;
    asked = span_t{};
    if (s.gapfrom >= 0 && !saysall)
        s.how |= SP_GAPLATE;
    return s;
}

void keyheard(int16_t code, bool digit)
{
    // Esc (27) and Backspace are named keys to a reader; the other control
    // characters come with Ctrl and a letter, which it takes as typed.
    const bool typed = code == KEY_PASTE || (code >= 0 && code < 32 && code != KEY_ESC && code != KEY_BS) ||
                       (code >= 32 && code != KEY_MOUSE && !iskey(code));
    saysall = digit || typed;
}

namespace {

// Where the caret stands now, as a cursor for the updates before the
// span's: a reader speaks a caret that moves after Home or End.
cursor_t caretnow(const outstate_t &st, cursor_t cur)
{
    cursor_t still = cur;
    if (st.row >= 0 && st.col >= 0 && st.col < SCR_COLS && termtovideorow(st.row, st.rows) >= 0) {
        still.x = static_cast<int16_t>(st.col + 1);
        still.y = static_cast<int16_t>(termtovideorow(st.row, st.rows) + 1);
        still.placed = true;
    } else if (still.shape == CURSOR_NONE) {
        still.placed = false;
    }
    return still;
}

// Cell `i` of `out` as the terminal shows it, where that is known.
void keepshown(const outstate_t &st, uint8_t *out, int i)
{
    if (st.known[i / SCR_COLS][i % SCR_COLS]) {
        out[i * 2] = st.shown[i * 2];
        out[i * 2 + 1] = st.shown[i * 2 + 1];
    }
}

// What the terminal shows, the picture `vid` where it is not known.
void asshown(const outstate_t &st, const uint8_t *vid, uint8_t *out)
{
    std::memcpy(out, vid, VIDSIZE);
    for (int i = 0; i < SCR_ROWS * SCR_COLS; ++i)
        keepshown(st, out, i);
}

bool ingap(const span_t &sp, int i) { return sp.gapfrom >= 0 && i >= sp.gapfrom && i <= sp.gapto; }

// The caret right after the span's last character that `pic` changes, and
// whether it must be parked later; `cur` where the span asks for no such
// place or changes nothing.
cursor_t afterspan(const outstate_t &st, const uint8_t *pic, cursor_t cur, const span_t &sp, bool skipgap, bool &park)
{
    park = false;
    if (!(sp.how & SP_ATEND))
        return cur;
    for (int i = sp.to; i >= sp.from; --i)
        if (!(skipgap && ingap(sp, i)) && textchanged(st, pic, i)) {
            cursor_t after = cur;
            after.x = static_cast<int16_t>(std::min(i % SCR_COLS + 2, static_cast<int>(SCR_COLS)));
            after.y = static_cast<int16_t>(i / SCR_COLS + 1);
            after.placed = true;
            park = !(sp.how & SP_STAYS) && (after.x != cur.x || after.y != cur.y || !cur.placed);
            return after;
        }
    return cur;
}

} // namespace

spokenout_t outspoken(outstate_t &st, const outcaps_t &caps, const uint8_t *vid, cursor_t cur, span_t sp)
{
    spokenout_t o;
    if (sp.from < 0) {
        o.rest = outpresent(st, caps, vid, cur);
        return o;
    }
    const cursor_t still = caretnow(st, cur);
    const bool gaplate = (sp.how & SP_GAPLATE) && sp.gapfrom >= 0;
    static uint8_t pic[VIDSIZE];
    if ((sp.how & SP_AGAIN) || gaplate) { // the span's own cells (SP_AGAIN) and the gap blanked
        asshown(st, vid, pic);
        for (int i = sp.from; i <= sp.to; ++i)
            if (gaplate && ingap(sp, i)) {
                pic[i * 2] = ' ';
                pic[i * 2 + 1] = vid[i * 2 + 1];
            } else if ((sp.how & SP_AGAIN) && !ingap(sp, i)) {
                pic[i * 2] = ' ';
            }
        o.blank = outpresent(st, caps, pic, still);
    }
    if (gaplate) {
        // The span's own cells, the gap still blank, then the rest after
        // them with the caret kept where the span left it.
        asshown(st, vid, pic);
        for (int i = sp.from; i <= sp.to; ++i)
            if (!ingap(sp, i)) {
                pic[i * 2] = vid[i * 2];
                pic[i * 2 + 1] = vid[i * 2 + 1];
            }
        const cursor_t after = afterspan(st, pic, cur, sp, true, o.park);
        o.span = outpresent(st, caps, pic, after);
        o.rest = outpresent(st, caps, vid, after);
        o.restlast = true;
        return o;
    }
    // Everything but the span first, so that nothing of the span goes out
    // yet, then the span.
    std::memcpy(pic, vid, VIDSIZE);
    for (int i = sp.from; i <= sp.to; ++i)
        keepshown(st, pic, i);
    o.rest = outpresent(st, caps, pic, still);
    o.span = outpresent(st, caps, vid, afterspan(st, vid, cur, sp, false, o.park));
    return o;
}

void parklater(bool park)
{
    parking = park;
    if (park)
        parkat = clock_t_::now() + std::chrono::milliseconds(SPOKEN_PARKMS);
}

int parkwait(int ms)
{
    waitedforpark = false;
    if (!parking)
        return ms;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(parkat - clock_t_::now()).count();
    int p = static_cast<int>(std::max<decltype(left)>(left, 0));
    if (ms >= 0 && ms <= p)
        return ms;
    waitedforpark = true;
    return p;
}

bool parkdue()
{
    if (!waitedforpark)
        return false;
    waitedforpark = false;
    parking = false;
    return true;
}
