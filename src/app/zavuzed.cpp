// ZAVUZED, the set-up program of KOLP: the command line, then the editor
// on the real terminal (one question a line where it cannot place the
// cursor), or a run without one: a check or print of the file, a
// script's list, get or set, or the help on a setting.
#include "app/copies.h"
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
    FILE *out = stdout;
    // The runs that take several PLACEs, one file after another.
    if (cl.run == RUN_CHECK)
        return outputdone(out, eachplace(cl.places, [&](const std::string &name, bool) {
                              return checkconfig(name, out, cl.drives, cl.strict);
                          }));
    if (cl.run == RUN_LIST)
        return outputdone(out, eachplace(cl.places, [&](const std::string &name, bool named) {
                              return listconfig(name, out, stderr, named);
                          }));
    if (cl.run == RUN_GET)
        return outputdone(out, eachplace(cl.places, [&](const std::string &name, bool named) {
                              return getconfig(name, cl.get, out, stderr, named);
                          }));
    if (cl.run == RUN_EXPLAIN)
        return outputdone(out, eachplace(cl.places, [&](const std::string &name, bool named) {
                              if (!named)
                                  return explainconfig(name, cl.explain, out, stderr, cl.drives);
                              return namedlines(name, out, [&](std::FILE *to) {
                                  return explainconfig(name, cl.explain, to, stderr, cl.drives);
                              });
                          }));
    if (cl.run == RUN_SET)
        return setplaces(cl.places, cl.set, out, stderr, cl.drives);
    if (cl.run == RUN_COPIES)
        return eachplace(cl.places, [&](const std::string &name, bool named) { return listcopies(name, out, named); });
    if (cl.run == RUN_PRUNE)
        return eachplace(cl.places, [&](const std::string &name, bool named) {
            return prunecopies(name, cl.prune, out, stderr, named);
        });
    std::string name = "KOLP.CFG", err;
    if (cl.place && !useplace(*cl.place, name, err)) {
        std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
        return EXIT_USAGE;
    }
    if (cl.run == RUN_PRINT)
        return printconfig(name, stdout, stderr);
    if (cl.run == RUN_RESTORE)
        return restorecopy(name, cl.restore, cl.set, stdout, stderr);
    if (cl.run == RUN_LINE || terminal_lineonly())
        return linemode(name, stdin, stdout, cl.drives);
    terminal_setmouse(cl.mouse);
    terminal_settheme(themefor(cl.theme.c_str(), std::getenv("ZAVUZED_THEME"), std::getenv("NO_COLOR")));
    setspoken(cl.reader);
    return zavuzed({terminal_start, terminal_stop, terminal_settitle}, name, stdout, cl.drives);
}
