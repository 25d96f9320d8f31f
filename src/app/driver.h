// The program's run from start to end: reading KOLP.CFG, the main screen
// and the save.
#pragma once

#include <string>

// How the run takes over the screen and gives it back: the terminal
// backend in the program, the headless one in the tests.
struct termops_t {
    bool (*start)(std::string &err); // false with a one-line reason
    void (*stop)();
};

// Defaults, then KOLP.CFG (the current directory, else PATH), then the
// main screen until a save to KOLP.CFG in the current directory succeeds.
// A file that stopped reading at a bad line is named in a message first,
// and is kept as KOLP.BAK before it is saved over. A failed save shows a
// message and goes back to the screen with every edit kept. Returns the
// exit status: 0 after the save, 1 when the terminal cannot be used (the
// reason on stderr). Esc on the main screen ends the program from inside.
int zavuzed(const termops_t &term);
