// ZAVUZED, the set-up program of KOLP: the command line, then the editor
// on the real terminal (one question a line where it cannot place the
// cursor), or a run without one: a check or print of the file, a
// script's list, get or set, or the help on a setting.
#include "app/driver.h"
#include "app/explaincli.h"
#include "app/linemode.h"
#include "app/scripting.h"
#include "platform/spoken.h"
#include "platform/terminal.h"
#include "platform/theme.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    cmdline_t cl;
    int status = parsecmdline(argc, argv, cl);
    if (status >= 0)
        return outputdone(stdout, status);
    std::string name = "KOLP.CFG", err;
    if (cl.place && !useplace(*cl.place, name, err)) {
        std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
        return EXIT_USAGE;
    }
    if (cl.run == RUN_CHECK)
        return outputdone(stdout, checkconfig(name, stdout, cl.drives, cl.strict));
    if (cl.run == RUN_PRINT)
        return printconfig(name, stdout, stderr);
    if (cl.run == RUN_LIST)
        return listconfig(name, stdout, stderr);
    if (cl.run == RUN_GET)
        return getconfig(name, cl.get, stdout, stderr);
    if (cl.run == RUN_EXPLAIN)
        return explainconfig(name, cl.explain, stdout, stderr, cl.drives);
    if (cl.run == RUN_SET)
        return setconfig(name, cl.set, stdout, stderr, cl.drives);
    if (cl.run == RUN_LINE || terminal_lineonly())
        return linemode(name, stdin, stdout, cl.drives);
    terminal_setmouse(cl.mouse);
    terminal_settheme(themefor(cl.theme.c_str(), std::getenv("ZAVUZED_THEME"), std::getenv("NO_COLOR")));
    setspoken(cl.reader);
    return zavuzed({terminal_start, terminal_stop, terminal_settitle}, name, stdout, cl.drives);
}
