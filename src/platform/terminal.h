// The terminal backend: shows video memory on the real terminal and reads
// keys from it. The only code that knows ncurses and terminfo.
#pragma once

#include <string>

// Takes over the terminal on standard input and output (raw keys, the
// alternate screen, handlers that restore the terminal on every signal)
// and installs the backend. False, with a one-line reason in `err`, when
// either is not a terminal or the terminal cannot be used.
bool terminal_start(std::string &err);

// Gives the terminal back as it was. Safe to call more than once.
void terminal_stop();
