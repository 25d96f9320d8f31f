#include "screens/screens.h"

// Placeholder until this screen lands.
void drawprotoscreen(int16_t) {}
void protocolscr() {}
