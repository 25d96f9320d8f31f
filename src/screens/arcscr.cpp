#include "screens/screens.h"

// Placeholder until this screen lands.
void drawarcscreen() {}
void drawarcdata(int16_t) {}
void arcscr() {}
