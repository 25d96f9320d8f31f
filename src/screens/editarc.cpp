#include "screens/screens.h"

// Placeholder until this screen lands.
void editarc(int16_t) {}
void adjarc(int16_t) {}
