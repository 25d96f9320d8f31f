#include "app/driver.h"

#include "app/session.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <cstdio>

int zavuzed(const termops_t &term)
{
    session_t s;
    readsession(s);

    std::string err;
    if (!term.start(err)) {
        std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
        return 1;
    }
    vidseg = getvidseg();
    setcursortype(CURSOR_NONE);

    if (readnews(s)) {
        drawmain();
        tellread(s);
    }

    // A failed save comes back to the main screen, first entry selected,
    // with every edit still in the record.
    do
        mainscr();
    while (!savesession(s));

    setcursortype(CURSOR_NORMAL);
    clrscr();
    term.stop();
    return 0;
}
