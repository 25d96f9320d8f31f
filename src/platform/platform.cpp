/*
 * Keeps one process-wide set of screen, cursor and input state and forwards to whichever backend
 * is installed. Cursor and screen changes are stored first and the backend notified after, so it
 * can read them back through getcursor or vidptr. With no backend they still work in memory, but
 * getch aborts.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <utility>

uint8_t vidmem[VIDSIZE];

namespace {
const backend_t *backend = nullptr;
cursor_t cursor;
void (*volatile hook)() = nullptr;
mouse_t mouse;
std::string paste;
int16_t escms = ESC_QUICK;
std::function<void()> exitnote;
} // namespace

void setescwait(int16_t ms) { escms = ms; }
int16_t escwait() { return escms; }

mouse_t lastmouse() { return mouse; }
// The reference is to the single slot, so the next postpaste changes the text under a caller that
// kept it.
const std::string &lastpaste() { return paste; }
void postmouse(const mouse_t &m) { mouse = m; }
void postpaste(std::string text) { paste = std::move(text); }

void setsighook(void (*fn)()) { hook = fn; }

void (*sighook())() { return hook; }

void setbackend(const backend_t *b) { backend = b; }

uint8_t *vidptr(uint16_t) { return vidmem; }

int16_t biosvideomode() { return backend ? backend->videomode() : 3; }

int16_t getch()
{
    if (!backend)
        std::abort(); // no keyboard at all: nothing sane to return
    return backend->readkey();
}

void gotoxy(int16_t x, int16_t y)
{
    cursor.x = x;
    cursor.y = y;
    cursor.placed = true;
    if (backend)
        backend->cursorchanged();
}

void setcursortype(int16_t t)
{
    cursor.shape = t;
    if (backend)
        backend->cursorchanged();
}

void clrscr()
{
    // Cells are character and attribute pairs, so VIDSIZE must be even.
    for (std::size_t i = 0; i < VIDSIZE; i += 2) {
        vidmem[i] = ' ';
        vidmem[i + 1] = 0x07;
    }
    cursor.x = 1;
    cursor.y = 1;
    if (backend)
        backend->cleared();
}

cursor_t getcursor() { return cursor; }

void progexit(int status)
{
    if (backend)
        backend->exit(status);
    // Runs after the backend's exit call but before std::exit destroys the globals.
    if (std::function<void()> note = std::move(exitnote))
        note();
    std::exit(status);
}

void setexitnote(std::function<void()> note) { exitnote = std::move(note); }
