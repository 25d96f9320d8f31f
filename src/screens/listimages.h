// The stored pictures of the colour, ignore-files and protocol screens,
// each an 80 x 25 image in video-memory layout plus its closing zero byte.
#pragma once

#include "screen/screen.h"

extern const image_t colorimage;
extern const image_t ignoreimage;
extern const image_t protoimage;
