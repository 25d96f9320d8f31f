// The five configuration screens. Each edits the global record `data` in
// place; each sub-screen returns on F10 and its caller redraws itself.
#pragma once

#include <cstdint>

// Main configuration screen. Returns on F10; Esc clears the screen, shows
// the cursor and ends the program with status 0 (progexit).
void drawmain();
void mainscr();
// Whether anything was changed since the file was read, which Esc on the
// main screen would throw away; null (the start): nothing ever counts as
// changed. The program sets it.
extern bool (*mainedited)();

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
