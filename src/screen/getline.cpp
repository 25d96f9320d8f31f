#include "screen/screen.h"

// Placeholder until the field editor lands.
void getline(char *, int16_t, int16_t, int16_t, int16_t) {}
void archelp() {}
void protohelp() {}
