// ZAVUZED, the set-up program of KOLP. Arguments are ignored.
#include "app/driver.h"
#include "platform/terminal.h"

int main() { return zavuzed({terminal_start, terminal_stop}); }
