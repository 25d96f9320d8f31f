#include "screens/screens.h"

// Placeholder until this screen lands.
void drawignorescreen() {}
void ignorescr() {}
