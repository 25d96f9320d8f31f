/*
 * Resets one setting of the shared record, its table entry selecting the member. A copy taken
 * beforehand is compared with the result, so the return value reports a real change.
 */
#include "config/defaults.h"

#include "config/data.h"
#include "config/table.h"

#include <cstddef>

bool backtodefault(int16_t key, int16_t index)
{
    const setting_t &st = settingof(key);
    const data_t was = data;
    const auto i = static_cast<std::size_t>(index);
    switch (st.scope) {
    case SC_ARC:
        if (st.kind == VK_TAG)
            return false;
        // A fresh cmd_t drops the texts and the line count together, keeping them consistent.
        if (st.command)
            data.arcdata[i].*st.command = cmd_t{};
        else
            (data.arcdata[i].*st.arctext).reset();
        break;
    case SC_IGNORE:
        data.ignore[i].reset();
        break;
    case SC_PROTOCOL:
        data.protocol[i] = proto_t{};
        break;
    case SC_FILE:
        if (st.kind == VK_COLOR)
            data.color[static_cast<std::size_t>(st.slot)] = st.defcolor;
        else if (st.text)
            (data.*st.text).reset();
        else
            data.*st.number = 0;
        break;
    }
    return !(data == was);
}
