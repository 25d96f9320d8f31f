// The five configuration screens. Each edits the global record `data` in
// place; each sub-screen returns on F10 and its caller redraws itself.
#pragma once

#include <cstdint>
#include <functional>

// Main configuration screen, until F10 or Esc: the key that ended it,
// KEY_F10 or KEY_ESC, for the caller to decide what follows. `edited`
// tells whether anything was changed that Esc would throw away (null:
// nothing counts as changed); it is asked at the start and after each
// entry acted, never for a move.
void drawmain();
int16_t mainscr(const std::function<bool()> &edited = nullptr);

// Colour configuration screen.
void drawcolorscreen();
void colorscr();

// Archiver list screen and the definition editor.
void drawarcscreen();
void drawarcdata(int16_t row);
void arcscr();
void editarc(int16_t num);
void adjarc(int16_t num);

// Ignore-files screen.
void drawignorescreen();
void ignorescr();

// Protocol screen.
void drawprotoscreen(int16_t page);
void protocolscr();
