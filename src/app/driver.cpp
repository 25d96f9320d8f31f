#include "app/driver.h"

#include "app/session.h"
#include "app/tell.h"
#include "config/fileid.h"
#include "config/writecfg.h"
#include "config/paths.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/theme.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *USAGE = "Usage: zavuzed [OPTION]... [PLACE]\n";
constexpr const char *HELP =
    "Edit KOLP.CFG, the configuration of the KOLP download door, on five\n"
    "full-screen forms; F10 saves, Esc leaves without saving.\n"
    "\n"
    "PLACE is a directory to read KOLP.CFG from and save it into, instead of\n"
    "the current one, or the path of the configuration file itself.\n"
    "Without PLACE, KOLP.CFG is read from the current directory, else from a\n"
    "directory of PATH, and saved into the current directory.\n"
    "\n"
    "  -c, --check     report the line where reading stops, as PATH:LINE: reason,\n"
    "                  then the mistakes KOLP would trip on, PATH:LINE: warning: ...\n"
    "      --strict    with --check: a warning fails the check too\n"
    "      --drive X=DIR  the Linux directory DOS drive X: is, for --check to look\n"
    "                  at the files and directories named (also ZAVUZED_DRIVES)\n"
    "  -p, --print     write to standard output the text a save would write\n"
    "      --list      write every setting as NAME=VALUE, in the screens' order\n"
    "      --get NAME  write the value of setting NAME (exit 1: it holds nothing)\n"
    "      --set NAME=VALUE  set NAME under the rules of its field; repeat it to\n"
    "                  change several settings in one save\n"
    "      --unset NAME  empty a setting, or remove a definition (Arc.TAG)\n"
    "      --dry-run   with --set or --unset: show the change as a diff, save nothing\n"
    "      --force     with --set or --unset: save even a file that was not read\n"
    "                  whole or that another program changed since it was read\n"
    "      --no-mouse  leave the mouse to the terminal\n"
    "      --theme NAME  mono: no colours, the bar in reverse (also NO_COLOR);\n"
    "                  contrast: bright text on black; normal (also ZAVUZED_THEME)\n"
    "      --reader    write each change so that a screen reader speaks it\n"
    "                  (also ZAVUZED_READER)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 saved or left with Esc, or a check without a stop; 1 no\n"
    "terminal, the check found a stop (or, with --strict, a warning), --print's\n"
    "text lacks part of the file, --get's setting holds nothing, a value or a\n"
    "save was refused, or the output could not be written; 2 a usage error or\n"
    "an unknown setting; 130 Ctrl-C at the size wait.\n";

constexpr int OPT_NOMOUSE = 256;
constexpr int OPT_STRICT = 257;
constexpr int OPT_DRIVE = 258;
constexpr int OPT_LIST = 259;
constexpr int OPT_GET = 260;
constexpr int OPT_SET = 261;
constexpr int OPT_UNSET = 262;
constexpr int OPT_DRYRUN = 263;
constexpr int OPT_FORCE = 264;
constexpr int OPT_THEME = 265;
constexpr int OPT_READER = 266;

// The option that asks for each run, for a message.
constexpr const char *RUNNAMES[] = {"", "--check", "--print", "--list", "--get", "--set"};

// Where the end line goes while the terminal is ours. Every way out
// through progexit ends in std::exit, whose handlers run in the reverse
// order of their registration: this one is registered before the
// terminal backend's, so it prints after the terminal is given back.
std::FILE *tellto = nullptr;
const session_t *telling = nullptr;
drives_t tellingdrives;

void tellnotsaved()
{
    if (tellto && telling)
        tellend(tellto, *telling, tellingdrives);
    tellto = nullptr;
}

// getopt's complaint about the option it just refused, in its own words,
// with the option as the sysop typed it made safe for the terminal.
// `arg` is the argument getopt looked at last.
std::string badoption(std::string_view arg, const option *longopts)
{
    if (arg.starts_with("--")) {
        std::string_view name = arg.substr(2, arg.find('=') - 2);
        for (const option *o = longopts; o->name; ++o)
            if (name == o->name && o->has_arg == no_argument && arg.find('=') != std::string_view::npos)
                return "option '--" + std::string(name) + "' doesn't allow an argument";
    }
    if (optopt == 0) // a long option no table has
        return "unrecognized option '" + printable(arg) + "'";
    // A short one, named by its letter, also in a group such as -xc.
    return "invalid option -- '" + printable(std::string(1, static_cast<char>(optopt))) + "'";
}

// The run each of these options asks for.
struct runopt_t {
    int opt;
    int16_t run;
};
constexpr runopt_t RUNOPTS[] = {
    {'c', RUN_CHECK}, {'p', RUN_PRINT}, {OPT_LIST, RUN_LIST}, {OPT_GET, RUN_GET}, {OPT_SET, RUN_SET}, {OPT_UNSET, RUN_SET},
};

// Option `c` with its argument `arg` (or null), into `cl`. "" when it is
// sound; else the reason for a usage error, "?" for an option getopt refused.
std::string takeoption(int c, const char *arg, cmdline_t &cl)
{
    std::string err;
    for (const runopt_t &r : RUNOPTS) {
        if (r.opt != c)
            continue;
        if (cl.run != RUN_EDIT && cl.run != r.run)
            return std::string(RUNNAMES[cl.run]) + " and " + RUNNAMES[r.run] + " do not go together";
        if (r.run == RUN_GET && cl.run == RUN_GET)
            return "only one --get may be given";
        cl.run = r.run;
    }
    const std::string_view a = arg ? arg : "";
    const std::size_t eq = a.find('=');
    switch (c) {
    case 'c':
    case 'p':
    case OPT_LIST:
        return "";
    case OPT_GET:
        cl.get = a;
        return "";
    case OPT_UNSET:
        cl.set.changes.push_back({std::string(a), std::nullopt});
        return "";
    case OPT_SET:
        if (eq == std::string_view::npos || eq == 0)
            return "--set " + printable(a) + ": give it as NAME=VALUE";
        cl.set.changes.push_back({std::string(a.substr(0, eq)), std::string(a.substr(eq + 1))});
        return "";
    case OPT_DRYRUN:
        cl.set.dryrun = true;
        return "";
    case OPT_FORCE:
        cl.set.force = true;
        return "";
    case OPT_NOMOUSE:
        cl.mouse = false;
        return "";
    case OPT_STRICT:
        cl.strict = true;
        return "";
    case OPT_THEME:
        cl.theme = a;
        return themenamed(a) >= 0 ? "" : "--theme " + printable(a) + ": give mono, contrast or normal";
    case OPT_READER:
        cl.reader = true;
        return "";
    case OPT_DRIVE:
        return adddrives(arg, 0, cl.drives, err) ? "" : "--drive " + printable(a) + ": " + err;
    default:
        return "?";
    }
}

// A usage error: `why`, then the usage line, on stderr.
int usage(const char *why)
{
    if (why)
        std::fprintf(stderr, "zavuzed: %s\n", why);
    std::fprintf(stderr, "%sTry 'zavuzed --help' for more information.\n", USAGE);
    return EXIT_USAGE;
}

// Every option of `argv` into `cl`, and into `wants` the first of --help
// and --version. -1 when they are sound, else the usage error's status.
int scanoptions(int argc, char **argv, cmdline_t &cl, int &wants)
{
    static const option longopts[] = {
        {"check", no_argument, nullptr, 'c'},
        {"print", no_argument, nullptr, 'p'},
        {"no-mouse", no_argument, nullptr, OPT_NOMOUSE},
        {"theme", required_argument, nullptr, OPT_THEME},
        {"reader", no_argument, nullptr, OPT_READER},
        {"strict", no_argument, nullptr, OPT_STRICT},
        {"drive", required_argument, nullptr, OPT_DRIVE},
        {"list", no_argument, nullptr, OPT_LIST},
        {"get", required_argument, nullptr, OPT_GET},
        {"set", required_argument, nullptr, OPT_SET},
        {"unset", required_argument, nullptr, OPT_UNSET},
        {"dry-run", no_argument, nullptr, OPT_DRYRUN},
        {"force", no_argument, nullptr, OPT_FORCE},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    optind = 0; // a fresh scan, also when called again
    opterr = 0; // getopt would print the option as it came, control codes and all
    for (int c; (c = getopt_long(argc, argv, ":cphV", longopts, nullptr)) != -1;) {
        if (c == ':')
            return usage(("option '" + printable(argv[optind - 1]) + "' needs an argument").c_str());
        if (c == 'h' || c == 'V') {
            // Answered once every option is known to be sound, as GNU tools do.
            wants = wants ? wants : c;
            continue;
        }
        if (std::string why = takeoption(c, optarg, cl); !why.empty())
            return usage(why == "?" ? badoption(argv[optind - 1], longopts).c_str() : why.c_str());
    }
    if ((cl.set.dryrun || cl.set.force) && cl.run != RUN_SET)
        return usage(cl.set.dryrun ? "--dry-run goes with --set or --unset" : "--force goes with --set or --unset");
    return -1;
}

} // namespace

int parsecmdline(int argc, char **argv, cmdline_t &cl)
{
    cl = cmdline_t{};
    std::string err;
    if (const char *env = std::getenv("ZAVUZED_DRIVES"); env && !adddrives(env, ':', cl.drives, err))
        return usage(("ZAVUZED_DRIVES: " + err).c_str());
    // getopt_long names the program by the first argument in its messages:
    // "zavuzed", as in ours, whatever path started it. It reorders what it
    // scans, so it scans a copy.
    char progname[] = "zavuzed";
    std::vector<char *> args(argv, argv + argc);
    if (args.empty())
        args.push_back(progname);
    args[0] = progname;
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    int wants = 0; // 'h' or 'V', the first asked for
    if (int status = scanoptions(argc, argv, cl, wants); status >= 0)
        return status;
    if (wants == 'h') {
        std::fputs(USAGE, stdout);
        std::fputs(HELP, stdout);
        return 0;
    }
    if (wants == 'V') {
        std::puts("zavuzed " ZAVUZED_VERSION);
        return 0;
    }
    if (cl.theme.empty() && themefor(nullptr, std::getenv("ZAVUZED_THEME"), nullptr) < 0)
        return usage("ZAVUZED_THEME: give mono, contrast or normal");
    if (const char *r = std::getenv("ZAVUZED_READER"); r && *r)
        cl.reader = true;
    if (optind < argc)
        cl.place = argv[optind++];
    if (optind < argc)
        return usage("only one PLACE may be given");
    return -1;
}

int outputdone(std::FILE *out, int status)
{
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out))
        return status;
    std::fprintf(stderr, "zavuzed: cannot write the output: %s\n", errno ? std::strerror(errno) : "write error");
    return status > 0 ? status : 1;
}

bool useplace(const std::string &place, std::string &name, std::string &err)
{
    struct stat st;
    if (::stat(place.c_str(), &st) != 0) {
        err = printable(place) + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::chdir(place.c_str()) != 0) {
            err = printable(place) + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        err = printable(place) + ": is " + notfilekind(st.st_mode) + ", not a directory or a regular file";
        return false;
    }
    // The file's directory becomes the current one, so that everything a
    // save writes beside the file (its temporary file, KOLP.BAK) lands
    // there too; the reader takes a name with a "/" as exactly that file.
    std::size_t slash = place.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = slash == 0 ? "/" : place.substr(0, slash);
        if (::chdir(dir.c_str()) != 0) {
            err = printable(place) + ": " + std::strerror(errno);
            return false;
        }
    }
    name = "./" + place.substr(slash == std::string::npos ? 0 : slash + 1);
    return true;
}

int checkconfig(const std::string &name, std::FILE *out, const drives_t &drives, bool strict)
{
    session_t s;
    s.name = name;
    readsession(s);
    std::string line = stopline(s);
    if (!line.empty())
        std::fprintf(out, "%s\n", line.c_str());
    const readinfo_t &i = s.info;
    if (i.path.empty() || !i.notfile.empty() || !i.error.empty())
        return 1; // nothing was read to look at
    std::vector<warning_t> warnings = configwarnings(i, drives);
    const std::string path = printable(fullpath(i.path));
    for (const warning_t &w : warnings)
        std::fprintf(out, "%s:%d: warning: %s\n", path.c_str(), static_cast<int>(w.line), shownglyphs(w.text).c_str());
    return !line.empty() || (strict && !warnings.empty()) ? 1 : 0;
}

int printconfig(const std::string &name, std::FILE *out, std::FILE *err)
{
    session_t s;
    s.name = name;
    readsession(s);
    const std::string text = textfor(out, configtext());
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        std::fprintf(err, "zavuzed: cannot write the text: %s\n", std::strerror(errno));
        return 1;
    }
    // No file at all is no loss: a save would write this text as it is.
    if (s.info.path.empty() && s.info.notfile.empty() && s.info.error.empty())
        return 0;
    std::string line = stopline(s);
    if (line.empty())
        return 0;
    std::fprintf(err, "%s\n", line.c_str());
    return 1;
}

int zavuzed(const termops_t &term, const std::string &name, std::FILE *tell, const drives_t &drives)
{
    tellingdrives = drives;
    session_t s;
    s.name = name;
    readsession(s);

    static bool registered = false;
    if (tell && !registered) {
        std::atexit(tellnotsaved);
        registered = true;
    }
    if (term.title) {
        const char *dash = usercharset() == CS_UTF8 ? " \u2014 " : " - ";
        term.title("ZAVUZED" + std::string(dash) + printable(savepath(s)));
    }
    std::string err;
    if (!term.start(err)) {
        std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
        return 1;
    }
    tellto = tell;
    telling = &s;
    mainedited = [] { return telling && configtext() != telling->readtext; };
    vidseg = getvidseg();
    setcursortype(CURSOR_NONE);

    if (readnews(s)) {
        drawmain();
        tellread(s);
    }

    // Until a save goes through: a failed one comes back to the main
    // screen, first entry selected, with every edit still in the record,
    // or is tried again at once, or left as Esc on the main screen leaves.
    for (int16_t r = SAVE_BACK; r != SAVE_DONE;) {
        if (r == SAVE_BACK)
            mainscr();
        r = savesession(s);
        if (r == SAVE_LEAVE) {
            clrscr();
            setcursortype(CURSOR_NORMAL);
            progexit(0);
        }
    }

    setcursortype(CURSOR_NORMAL);
    clrscr();
    term.stop();
    tellto = nullptr;
    telling = nullptr;
    mainedited = nullptr;
    if (tell)
        tellend(tell, s, drives);
    return 0;
}
