/*
 * Stands in for a real screen and keyboard by answering key reads from a queue. The push functions
 * append to the queue's end and each read takes one entry from its front, handing on any mouse or
 * paste details just before the key code is returned. The state is shared by the whole process,
 * and headless_start empties the queue, so it has to come before the pushes.
 */
#include "platform/headless.h"

#include "platform/keydecode.h"
#include "platform/platform.h"

#include <cstring>
#include <deque>
#include <optional>

namespace {

// A getch result, and the details a mouse report or a paste carries.
struct item_t {
    int16_t code;
    std::optional<mouse_t> mouse;
    std::optional<std::string> paste;
};
std::deque<item_t> script;
std::size_t nread = 0;
int16_t videomode = 3;
void (*onkey)() = nullptr;

int16_t hlmode() { return videomode; }

// The hook runs before the queue is tested, so it may still push the key that this read returns.
int16_t hlreadkey()
{
    if (onkey)
        onkey();
    // Throws before `nread` is raised, so a read that found nothing is not counted.
    if (script.empty())
        throw keysout_t();
    item_t k = std::move(script.front());
    script.pop_front();
    ++nread;
    // Posted only now, not when pushed, so that lastmouse() matches the report being read even
    // with several queued.
    if (k.mouse)
        postmouse(*k.mouse);
    if (k.paste)
        postpaste(std::move(*k.paste));
    return k.code;
}

void hlnothing() {}

void hlexit(int status) { throw progexit_t{status}; }

const backend_t headless = {hlmode, hlreadkey, hlnothing, hlnothing, hlexit};

} // namespace

void headless_start(int16_t mode)
{
    videomode = mode;
    script.clear();
    nread = 0;
    // Clears the mouse report and paste left by an earlier run.
    postmouse({});
    postpaste({});
    std::memset(vidmem, 0, VIDSIZE);
    setbackend(&headless);
    gotoxy(1, 1);
    setcursortype(CURSOR_NORMAL);
}

void headless_onkey(void (*fn)()) { onkey = fn; }

void pushraw(std::initializer_list<int16_t> codes)
{
    for (int16_t c : codes)
        script.push_back({c, {}, {}});
}

void pushkey(int16_t key) { script.push_back({key, {}, {}}); }

void pushtext(std::string_view bytes)
{
    keydecoder_t kd;
    keyinit(kd, CS_CP437);
    for (char c : bytes)
        keyfeed(kd, static_cast<uint8_t>(c));
    // With no more bytes to come, this settles an Esc still waiting for the rest of a sequence.
    keytimeout(kd);
    for (int k; (k = keynext(kd)) >= 0;) {
        item_t i{static_cast<int16_t>(k), {}, {}};
        // The details are copied into the entry at once, while the decoder still describes this
        // event.
        if (kd.lastevent == KE_MOUSE)
            i.mouse = kd.mouse;
        else if (kd.lastevent == KE_PASTE)
            i.paste = kd.pasted;
        script.push_back(std::move(i));
    }
}

void pushmouse(const mouse_t &m) { script.push_back({KEY_MOUSE, m, {}}); }

void pushclick(int row, int col)
{
    mouse_t m;
    m.button = MB_LEFT;
    m.row = row;
    m.col = col;
    pushmouse(m);
    m.release = true;
    pushmouse(m);
}

void pushwheel(int16_t button, int row, int col)
{
    mouse_t m;
    m.button = button;
    m.row = row;
    m.col = col;
    pushmouse(m);
}

void pushpaste(std::string_view cp437) { script.push_back({KEY_PASTE, {}, std::string(cp437)}); }

// Counts entries, so a click counts as two.
std::size_t keysleft() { return script.size(); }
std::size_t keysread() { return nread; }

// A row is 80 cells of two bytes, character then attribute, counted from 0: row 1, column 2 has
// its character at 164 and its attribute at 165.
uint8_t cellchar(int16_t row, int16_t col) { return vidmem[row * 160 + col * 2]; }
uint8_t cellattr(int16_t row, int16_t col) { return vidmem[row * 160 + col * 2 + 1]; }

// Cells are numbered straight through memory, so a run past column 79 goes on in the next row.
std::string celltext(int16_t row, int16_t col, int16_t len)
{
    std::string s;
    for (int16_t i = 0; i < len; ++i)
        s += static_cast<char>(vidmem[(row * 80 + col + i) * 2]);
    return s;
}

std::string rowtext(int16_t row) { return celltext(row, 0, 80); }
