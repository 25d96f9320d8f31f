#include "platform/terminal.h"

// Placeholder until the terminal backend lands.
bool terminal_start(std::string &err)
{
    err = "no terminal backend yet";
    return false;
}
void terminal_stop() {}
