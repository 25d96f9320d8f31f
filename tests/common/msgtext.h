// What the sysop reads in the message windows on the screen, for the
// in-process tests that drive the whole program through the headless
// backend.
#pragma once

#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/msgwin.h"

#include <string>

namespace testcommon {

// Every message-window cell in screen order, the frame as blanks and runs
// of blanks folded to one; "" when no window is up.
inline std::string msgwintext()
{
    std::string out;
    for (int16_t r = 0; r < SCR_ROWS; ++r)
        for (int16_t c = 0; c < SCR_COLS; ++c) {
            if (cellattr(r, c) != AT_MSGWIN)
                continue;
            uint8_t ch = cellchar(r, c);
            bool frame = ch == 0xB3 || ch == 0xB4 || ch == 0xBF || ch == 0xC0 || ch == 0xC3 || ch == 0xC4 ||
                         ch == 0xD9 || ch == 0xDA;
            char shown = frame ? ' ' : static_cast<char>(ch);
            if (shown != ' ' || (!out.empty() && out.back() != ' '))
                out += shown;
        }
    return out;
}

} // namespace testcommon
