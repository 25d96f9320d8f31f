#include "screens/screens.h"

// Placeholder until this screen lands.
void drawcolorscreen() {}
void colorscr() {}
