#include "app/driver.h"

#include "app/changes.h"
#include "app/search.h"
#include "app/session.h"
#include "app/tell.h"
#include "config/fileid.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "config/paths.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/theme.h"
#include "screen/listloop.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *USAGE = "Usage: zavuzed [OPTION]... [PLACE]...\n";
constexpr const char *HELP =
    "Edit KOLP.CFG, the configuration of the KOLP download door, on five\n"
    "full-screen forms; F10 saves, Esc leaves without saving.\n"
    "\n"
    "PLACE is a directory to read KOLP.CFG from and save it into, instead of\n"
    "the current one, or the path of the configuration file itself.\n"
    "Without PLACE, KOLP.CFG is read from the current directory, else from a\n"
    "directory of PATH, and saved into the current directory.\n"
    "--check, --list, --get, --explain, --set, --copies and --prune take several\n"
    "PLACEs, one file each: the output of several names each file first,\n"
    "PATH:NAME=VALUE, and --set saves none unless every one takes every change.\n"
    "\n"
    "  -c, --check     report every line the reader cannot use (PATH:LINE: error:\n"
    "                  ...), then the mistakes KOLP would trip on (PATH:LINE:\n"
    "                  warning: ...)\n"
    "                  (with --set: those of what it saves, or would with --dry-run)\n"
    "      --strict    with --check: a warning fails the check too\n"
    "      --drive X=DIR  the Linux directory DOS drive X: is (also X:=DIR), for\n"
    "                  --check to look at the files and directories named (also\n"
    "                  ZAVUZED_DRIVES)\n"
    "  -p, --print     write to standard output the text a save would write\n"
    "      --list      write every setting as NAME=VALUE, in the screens' order\n"
    "      --get NAME  write the value of setting NAME (exit 1: it holds nothing;\n"
    "                  3: reading stopped before it)\n"
    "      --set NAME=VALUE  set NAME under the rules of its field; repeat it to\n"
    "                  change several settings in one save\n"
    "      --set Protocol+=VALUE, --set Ignore+=VALUE  take the first free line\n"
    "                  or slot of the list\n"
    "      --unset NAME  empty a setting, or remove a definition (Arc.TAG)\n"
    "      --set-from FILE  set every NAME=VALUE line of FILE (- standard input),\n"
    "                  as --list prints them, in one save; an archiver by its tag\n"
    "      --explain [NAME]  what setting NAME is, its rule, default and value,\n"
    "                  and what --check warns of in it (the F1 help of its entry);\n"
    "                  without NAME, every setting in the screens' order\n"
    "      --copies    list the kept copies (KOLP.BAK, KOLP.B01...) newest first,\n"
    "                  with how each differs from the file now\n"
    "      --restore COPY  put the kept copy COPY back through the save, which keeps\n"
    "                  the file it replaces; PLACE is COPY's directory unless given\n"
    "      --prune N   remove all but the N newest kept copies, naming each\n"
    "      --dry-run   with --set or --unset: show the change as a diff, save\n"
    "                  nothing\n"
    "      --force     with --set or --unset: save even a file that was not read\n"
    "                  whole or that another program changed since it was read\n"
    "      --skip-bad-lines  read on past the lines the reader cannot use, drop only\n"
    "                  them and save (alone, or with --set or --unset), keeping the\n"
    "                  file as it was beside it\n"
    "      --line      ask for the settings one line at a time, in plain text (also\n"
    "                  where the terminal cannot place the cursor, as TERM=dumb)\n"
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
    "an unknown setting; 3 --get's setting was not read; 130 Ctrl-C at the size\n"
    "wait.\n";

constexpr int OPT_NOMOUSE = 256;
constexpr int OPT_STRICT = 257;
constexpr int OPT_DRIVE = 258;
constexpr int OPT_LIST = 259;
constexpr int OPT_GET = 260;
constexpr int OPT_SET = 261;
constexpr int OPT_UNSET = 262;
constexpr int OPT_DRYRUN = 263;
constexpr int OPT_FORCE = 264;
constexpr int OPT_EXPLAIN = 266;
constexpr int OPT_SKIPBAD = 280;
constexpr int OPT_LINE = 265;
constexpr int OPT_SETFROM = 300;
constexpr int OPT_COPIES = 301;
constexpr int OPT_RESTORE = 302;
constexpr int OPT_PRUNE = 303;
constexpr int OPT_THEME = 281;
constexpr int OPT_READER = 282;

// The option that asks for each run, for a message.
struct runname_t {
    int16_t run;
    const char *name;
};
constexpr runname_t RUNNAMES[] = {
    {RUN_EDIT, ""},          {RUN_CHECK, "--check"}, {RUN_PRINT, "--print"},     {RUN_LIST, "--list"},
    {RUN_GET, "--get"},      {RUN_SET, "--set"},     {RUN_LINE, "--line"},       {RUN_EXPLAIN, "--explain"},
    {RUN_COPIES, "--copies"}, {RUN_RESTORE, "--restore"}, {RUN_PRUNE, "--prune"},
};

// The option that asks for `run`, for a message.
std::string runname(int16_t run)
{
    for (const runname_t &r : RUNNAMES)
        if (r.run == run)
            return r.name;
    return "?";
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
        return "unrecognized option '" + utf8forterminal(arg) + "'";
    // A short one, named by its letter, also in a group such as -xc.
    return "invalid option -- '" + utf8forterminal(std::string(1, static_cast<char>(optopt))) + "'";
}

// The run each of these options asks for.
struct runopt_t {
    int opt;
    int16_t run;
};
constexpr runopt_t RUNOPTS[] = {
    {'c', RUN_CHECK}, {'p', RUN_PRINT}, {OPT_LIST, RUN_LIST}, {OPT_GET, RUN_GET}, {OPT_SET, RUN_SET}, {OPT_UNSET, RUN_SET},
    {OPT_EXPLAIN, RUN_EXPLAIN},
    {OPT_SKIPBAD, RUN_SET}, {OPT_SETFROM, RUN_SET}, {OPT_COPIES, RUN_COPIES}, {OPT_RESTORE, RUN_RESTORE},
    {OPT_PRUNE, RUN_PRUNE},
    {OPT_LINE, RUN_LINE},
};

// --set-from FILE ("-": standard input): each line NAME=VALUE as --list
// prints it, blank lines and "#" lines passed over, into `changes` in
// order. "" when every line is sound, else the reason for a usage error.
std::string setfrom(std::string_view file, std::vector<change_t> &changes)
{
    const std::string shown = file == "-" ? "standard input" : utf8forterminal(file);
    std::FILE *in = file == "-" ? stdin : std::fopen(std::string(file).c_str(), "rb");
    if (!in)
        return "--set-from " + shown + ": " + std::strerror(errno);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        text.append(buf, n);
    const bool failed = std::ferror(in);
    if (in != stdin)
        std::fclose(in);
    if (failed)
        return "--set-from " + shown + ": cannot read it";
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        std::string_view line = std::string_view(text).substr(at, nl - at);
        at = nl + 1;
        ++number;
        if (line.ends_with('\r')) // a file from DOS
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        const std::size_t eq = line.find('=');
        const std::string where = shown + ":" + std::to_string(number);
        if (eq == std::string_view::npos || eq == 0)
            return "--set-from " + where + ": give it as NAME=VALUE";
        changes.push_back({std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)), false, where});
    }
    return "";
}

// The run option `c` asks for, into `cl`: "" when it goes with the one
// asked for before, else why not.
std::string takerun(int c, cmdline_t &cl)
{
    for (const runopt_t &r : RUNOPTS) {
        if (r.opt != c)
            continue;
        // A set with --check: the warnings of what it saves.
        if ((cl.run == RUN_CHECK && r.run == RUN_SET) || (cl.run == RUN_SET && r.run == RUN_CHECK)) {
            cl.run = RUN_SET;
            cl.set.check = true;
            continue;
        }
        if (cl.run != RUN_EDIT && cl.run != r.run)
            return runname(cl.run) + " and " + runname(r.run) + " do not go together";
        if (r.run == RUN_GET && cl.run == RUN_GET)
            return "only one --get may be given";
        cl.run = r.run;
    }
    return "";
}

// Option `c` with its argument `arg` (or null), into `cl`. "" when it is
// sound; else the reason for a usage error, "?" for an option getopt refused.
std::string takeoption(int c, const char *arg, cmdline_t &cl)
{
    std::string err = takerun(c, cl);
    if (!err.empty())
        return err;
    const std::string_view a = arg ? arg : "";
    const std::size_t eq = a.find('=');
    switch (c) {
    case 'c':
    case 'p':
    case OPT_LIST:
    case OPT_EXPLAIN:
    case OPT_LINE:
        return "";
    case OPT_GET:
        cl.get = a;
        return "";
    case OPT_UNSET:
        cl.set.changes.push_back({std::string(a), std::nullopt, false, ""});
        return "";
    case OPT_SET:
        if (eq == std::string_view::npos || eq == 0)
            return "--set " + utf8forterminal(a) + ": give it as NAME=VALUE";
        // NAME+=VALUE adds to a list; a name never ends in "+".
        if (eq > 1 && a[eq - 1] == '+')
            cl.set.changes.push_back({std::string(a.substr(0, eq - 1)), std::string(a.substr(eq + 1)), true, ""});
        else
            cl.set.changes.push_back({std::string(a.substr(0, eq)), std::string(a.substr(eq + 1)), false, ""});
        return "";
    case OPT_SETFROM:
        return setfrom(a, cl.set.changes);
    case OPT_COPIES:
        return "";
    case OPT_RESTORE:
        // Taken from where the command was given, before PLACE is entered.
        cl.restore = a.empty() ? "" : fullpath(std::string(a));
        return a.empty() ? "--restore needs the kept copy to put back" : "";
    case OPT_PRUNE: {
        const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), cl.prune);
        if (ec != std::errc{} || end != a.data() + a.size() || cl.prune < 0 || a.empty())
            return "--prune " + utf8forterminal(a) + ": give the number of copies to keep, 0 or more";
        return "";
    }
    case OPT_DRYRUN:
        cl.set.dryrun = true;
        return "";
    case OPT_FORCE:
        cl.set.force = true;
        return "";
    case OPT_SKIPBAD:
        cl.set.skipbad = true;
        return "";
    case OPT_NOMOUSE:
        cl.mouse = false;
        return "";
    case OPT_STRICT:
        cl.strict = true;
        return "";
    case OPT_THEME:
        cl.theme = a;
        return themenamed(a) >= 0 ? "" : "--theme \"" + utf8forterminal(a) + "\": give mono, contrast or normal";
    case OPT_READER:
        cl.reader = true;
        return "";
    case OPT_DRIVE: {
        std::string pair;
        return adddrives(arg, 0, cl.drives, err, pair) ? "" : "--drive \"" + utf8forterminal(a) + "\" " + err;
    }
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
        {"explain", no_argument, nullptr, OPT_EXPLAIN},
        {"skip-bad-lines", no_argument, nullptr, OPT_SKIPBAD},
        {"line", no_argument, nullptr, OPT_LINE},
        {"set-from", required_argument, nullptr, OPT_SETFROM},
        {"copies", no_argument, nullptr, OPT_COPIES},
        {"restore", required_argument, nullptr, OPT_RESTORE},
        {"prune", required_argument, nullptr, OPT_PRUNE},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    optind = 0; // a fresh scan, also when called again
    opterr = 0; // getopt would print the option as it came, control codes and all
    for (int c; (c = getopt_long(argc, argv, ":cphV", longopts, nullptr)) != -1;) {
        if (c == ':')
            return usage(("option '" + utf8forterminal(argv[optind - 1]) + "' needs an argument").c_str());
        if (c == 'h' || c == 'V') {
            // Answered once every option is known to be sound, as GNU tools do.
            wants = wants ? wants : c;
            continue;
        }
        if (std::string why = takeoption(c, optarg, cl); !why.empty())
            return usage(why == "?" ? badoption(argv[optind - 1], longopts).c_str() : why.c_str());
    }
    cl.set.strict = cl.strict;
    if ((cl.set.dryrun || cl.set.force) && cl.run != RUN_SET && cl.run != RUN_RESTORE)
        return usage(cl.set.dryrun ? "--dry-run goes with --set, --unset, --set-from, --skip-bad-lines or --restore"
                                   : "--force goes with --set, --unset, --set-from, --skip-bad-lines or --restore");
    return -1;
}

} // namespace

int parsecmdline(int argc, char **argv, cmdline_t &cl)
{
    cl = cmdline_t{};
    std::string err;
    // The drives of ZAVUZED_DRIVES stand where no --drive names the letter.
    drives_t envdrives;
    std::string pair;
    if (const char *env = std::getenv("ZAVUZED_DRIVES"); env && !adddrives(env, ':', envdrives, err, pair))
        return usage(("ZAVUZED_DRIVES: \"" + utf8forterminal(pair) + "\" " + err).c_str());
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
    for (std::size_t d = 0; d < cl.drives.dir.size(); ++d)
        if (!cl.drives.dir[d])
            cl.drives.dir[d] = envdrives.dir[d];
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
    // --explain NAME PLACE: the name comes first. A lone argument with a
    // "/" is a PLACE, since no setting's name holds one.
    if (cl.run == RUN_EXPLAIN && optind < argc && !(optind + 1 == argc && std::strchr(argv[optind], '/')))
        cl.explain = argv[optind++];
    cl.places.assign(argv + optind, argv + argc);
    if (!cl.places.empty())
        cl.place = cl.places.front();
    const bool several = cl.run == RUN_CHECK || cl.run == RUN_LIST || cl.run == RUN_GET || cl.run == RUN_SET ||
                         cl.run == RUN_EXPLAIN || cl.run == RUN_COPIES || cl.run == RUN_PRUNE;
    // A copy is put back beside itself, unless a PLACE says which file it is of.
    if (cl.run == RUN_RESTORE && cl.places.empty())
        cl.places.push_back(dirof(cl.restore));
    cl.place = cl.places.empty() ? std::nullopt : std::optional<std::string>(cl.places.front());
    if (cl.places.size() > 1 && !several)
        return usage(cl.run == RUN_EDIT ? "only one PLACE may be given"
                                        : ("only one PLACE may be given to " + runname(cl.run)).c_str());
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

int eachplace(const std::vector<std::string> &places,
              const std::function<int(const std::string &name, bool named)> &run)
{
    if (places.empty())
        return run("KOLP.CFG", false);
    // Each PLACE is taken from where the run started, as the sysop wrote it.
    const int start = places.size() > 1 ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (places.size() > 1 && start < 0) {
        std::fprintf(stderr, "zavuzed: cannot open the current directory: %s\n", std::strerror(errno));
        return 1;
    }
    int status = 0;
    for (const std::string &place : places) {
        std::string name = "KOLP.CFG", err;
        if (start >= 0 && ::fchdir(start) != 0) {
            std::fprintf(stderr, "zavuzed: cannot go back to the current directory: %s\n", std::strerror(errno));
            status = worst(status, 1);
            break;
        }
        if (!useplace(place, name, err)) {
            std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
            status = worst(status, EXIT_USAGE);
            continue;
        }
        status = worst(status, run(name, places.size() > 1));
    }
    if (start >= 0) {
        if (::fchdir(start) != 0)
            status = worst(status, 1);
        ::close(start);
    }
    return status;
}

bool useplace(const std::string &place, std::string &name, std::string &err)
{
    struct stat st;
    if (::stat(place.c_str(), &st) != 0) {
        err = utf8forterminal(place) + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::chdir(place.c_str()) != 0) {
            err = utf8forterminal(place) + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        err = utf8forterminal(place) + ": is " + notfilekind(st.st_mode) + ", not a directory or a regular file";
        return false;
    }
    // The file's directory becomes the current one, so that everything a
    // save writes beside the file (its temporary file, KOLP.BAK) lands
    // there too; the reader takes a name with a "/" as exactly that file.
    std::size_t slash = place.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = slash == 0 ? "/" : place.substr(0, slash);
        if (::chdir(dir.c_str()) != 0) {
            err = utf8forterminal(place) + ": " + std::strerror(errno);
            return false;
        }
    }
    name = "./" + place.substr(slash == std::string::npos ? 0 : slash + 1);
    return true;
}

namespace {

// The bad lines after the one where reading stopped, found by reading the
// same bytes on past every bad line; what the editor reads is left as it was.
std::vector<badline_t> badlinesafter(const readinfo_t &i)
{
    if (!i.incomplete || !i.bytes)
        return {};
    const data_t read = data;
    cleardata();
    readinfo_t all;
    readconfigtext(*i.bytes, &all, true);
    data = read;
    std::erase_if(all.skipped, [&](const badline_t &b) { return b.line <= i.line; });
    return all.skipped;
}

} // namespace

std::size_t tellwarnings(const std::string &path, const readinfo_t &i, std::FILE *out, const drives_t &drives)
{
    const std::vector<warning_t> warnings = configwarnings(i, drives);
    for (const warning_t &w : warnings) {
        // A finding of no line (a drive given on the command line) names the file alone.
        const std::string at = w.line ? path + ":" + std::to_string(w.line) : path;
        std::fprintf(out, "%s: warning: %s%s\n", at.c_str(), cp437toutf8(w.text).c_str(),
                     utf8forterminal(w.onsystem).c_str());
    }
    return warnings.size();
}

int checkconfig(const std::string &name, std::FILE *out, const drives_t &drives, bool strict)
{
    session_t s;
    s.name = name;
    readsession(s);
    std::string line = stopline(s, "error: ");
    if (!line.empty())
        std::fprintf(out, "%s\n", line.c_str());
    const readinfo_t &i = s.info;
    if (i.path.empty() || !i.notfile.empty() || !i.error.empty())
        return 1; // nothing was read to look at
    const std::string path = utf8forterminal(fullpath(i.path));
    for (const badline_t &b : badlinesafter(i))
        std::fprintf(out, "%s:%d: error: %s\n", path.c_str(), static_cast<int>(b.line),
                     cp437toutf8(badreason(b)).c_str());
    const std::size_t warnings = tellwarnings(path, i, out, drives);
    return !line.empty() || (strict && warnings) ? 1 : 0;
}

int checktext(const std::string &path, const std::string &text, std::FILE *out, const drives_t &drives, bool strict)
{
    const data_t now = data;
    cleardata();
    readinfo_t info;
    readconfigtext(text, &info);
    info.bytes = text;
    const std::size_t warnings = tellwarnings(utf8forterminal(path), info, out, drives);
    data = now;
    return strict && warnings ? 1 : 0;
}

int printconfig(const std::string &name, std::FILE *out, std::FILE *err)
{
    session_t s;
    s.name = name;
    readsession(s);
    const std::string text = cp437foroutput(out, configtext());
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
    session_t s;
    s.name = name;
    readsession(s);

    if (term.title) {
        const char *dash = usercharset() == CS_UTF8 ? " \u2014 " : " - ";
        term.title("ZAVUZED" + std::string(dash) + utf8forterminal(savepath(s)));
    }
    std::string err;
    if (!term.start(err)) {
        std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
        return 1;
    }
    vidseg = getvidseg();
    setcursortype(CURSOR_NONE);
    // Leaving from inside (Ctrl-C at the size wait, a hang-up) still ends
    // with the line after the end, once the terminal is given back.
    if (tell)
        setexitnote([&s, tell, &drives] { tellend(tell, s, drives); });

    if (readnews(s)) {
        drawmain();
        tellread(s);
    }

    // Until a save goes through or the sysop leaves: a failed save comes
    // back to the main screen, first entry selected, with every edit still
    // in the record, or is tried again at once, or left as Esc on the main
    // screen leaves.
    bool leave = false;
    // F2 on every list screen: what differs from the file read or last
    // saved; F9: the last change taken back, step by step to the file read.
    undo_t undo;
    undostart(undo);
    sharedkeys.changes = [&s] { return changeswin(s.readdata); };
    sharedkeys.undo = [&undo] { return undolast(undo); };
    sharedkeys.acted = [&undo] { undonote(undo); };
    sharedkeys.search = searchwin;
    for (int16_t r = AFTER_BACK; r != AFTER_DONE && !leave;) {
        if (r == AFTER_BACK && mainscr([&s] { return edited(s); }) == KEY_ESC)
            leave = true;
        else if ((r = savesession(s)) == AFTER_LEAVE)
            leave = true;
    }
    sharedkeys = {};

    if (leave) {
        clrscr();
        setcursortype(CURSOR_NORMAL);
    } else {
        setcursortype(CURSOR_NORMAL);
        clrscr();
    }
    setexitnote(nullptr);
    term.stop();
    if (tell)
        tellend(tell, s, drives);
    return 0;
}
