#include "screens/screens.h"

// Placeholder until this screen lands.
void drawmain() {}
void mainscr() {}
