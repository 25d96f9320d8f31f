/*
 * Holds the shared configuration record and the edits that reshape its archiver list. Inserting
 * and deleting shift whole definitions by moving them, then adjust data.archives. A moved-from
 * text remains present, so slots given up are cleared explicitly.
 */
#include "config/data.h"

#include "config/table.h"

data_t data;

void cleardata()
{
    data = data_t{};
    // data_t{} leaves every slot at 0, which is Red, so the default colours must follow it.
    data.color = defcolors;
}

cmd_t &arccommand(arc_t &a, int16_t block)
{
    switch (block) {
    case 0:
        return a.arccmd;
    case 1:
        return a.unarccmd;
    case 2:
        return a.testcmd;
    default:
        return a.commentcmd;
    }
}

namespace {

void tidy(text_t &t)
{
    if (t && t->empty())
        t.reset();
}

// Frees a slot's texts and forgets its commands, also when its texts have
// moved elsewhere.
void clearslot(arc_t &a)
{
    a.arctag.reset();
    a.descr.reset();
    a.createsext.reset();
    a.ident.reset();
    for (int16_t b = 0; b < 4; ++b) {
        cmd_t &c = arccommand(a, b);
        c.lines = 0;
        for (text_t &l : c.cmd)
            l.reset();
    }
}

} // namespace

void tidyarc(arc_t &a)
{
    // Runs before the closing up, which would otherwise treat empty texts as lines.
    for (int16_t i = 0; i < MAX_LINES; ++i)
        for (int16_t b = 0; b < 4; ++b)
            tidy(arccommand(a, b).cmd[static_cast<std::size_t>(i)]);
    tidy(a.arctag);
    tidy(a.descr);
    tidy(a.ident);
    tidy(a.createsext);
    for (int16_t b = 0; b < 4; ++b) {
        cmd_t &c = arccommand(a, b);
        bool flag;
        do {
            flag = false;
            for (std::size_t i = 0; i + 1 < MAX_LINES; ++i)
                if (!c.cmd[i] && c.cmd[i + 1]) {
                    c.cmd[i] = std::move(c.cmd[i + 1]);
                    c.cmd[i + 1].reset();
                    flag = true;
                }
        } while (flag);
        c.lines = 0;
        while (c.lines < MAX_LINES && c.cmd[static_cast<std::size_t>(c.lines)])
            ++c.lines;
    }
}

void insertarc(int16_t at)
{
    // Works from the top down, so no definition is overwritten before it has moved.
    for (int16_t i = MAX_ARCS - 1; i > at; --i)
        data.arcdata[static_cast<std::size_t>(i)] = std::move(data.arcdata[static_cast<std::size_t>(i - 1)]);
    clearslot(data.arcdata[static_cast<std::size_t>(at)]);
    ++data.archives;
}

void deletearc(int16_t at)
{
    clearslot(data.arcdata[static_cast<std::size_t>(at)]);
    for (int16_t i = at; i < MAX_ARCS - 1; ++i)
        data.arcdata[static_cast<std::size_t>(i)] = std::move(data.arcdata[static_cast<std::size_t>(i + 1)]);
    --data.archives;
    // Matters for a full list: slot 14 has nothing after it to overwrite its moved-from texts.
    clearslot(data.arcdata[static_cast<std::size_t>(data.archives)]);
}
