// The program's run from start to end: the command line, reading KOLP.CFG,
// the main screen and the save, and the runs without a terminal (--check,
// --print; those for scripts are in scripting.h).
#pragma once

#include "config/warnings.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How the run takes over the screen and gives it back: the terminal
// backend in the program, the headless one in the tests.
struct termops_t {
    bool (*start)(std::string &err); // false with a one-line reason
    void (*stop)();
    void (*title)(const std::string &title) = nullptr; // the window's title, set before start
};

// Exit statuses besides 0 (saved, Esc, a clean check) and 1 (cannot
// start, or the check found a stop).
constexpr int EXIT_USAGE = 2;
// --get: reading stopped before the setting, so the record holds only its default.
constexpr int EXIT_NOTREAD = 3;

// What the command line asks for.
constexpr int16_t RUN_EDIT = 0;  // the editor
constexpr int16_t RUN_CHECK = 1; // -c, --check
constexpr int16_t RUN_PRINT = 2; // -p, --print
constexpr int16_t RUN_LIST = 3;  // --list
constexpr int16_t RUN_GET = 4;   // --get NAME
constexpr int16_t RUN_SET = 5;   // --set NAME=VALUE (NAME+=VALUE), --unset NAME, --set-from FILE
constexpr int16_t RUN_LINE = 6;  // --line: the editor one question at a time
constexpr int16_t RUN_EXPLAIN = 7; // --explain [NAME]
constexpr int16_t RUN_COPIES = 300;  // --copies: the kept copies listed
constexpr int16_t RUN_RESTORE = 301; // --restore COPY
constexpr int16_t RUN_PRUNE = 302;   // --prune N

// One setting to change: to `value` (UTF-8, as typed), or unset.
struct change_t {
    std::string name;
    std::optional<std::string> value;
    bool append = false; // NAME+=VALUE: the first free entry of the list NAME
    // A line of --set-from: "FILE:LINE", where it was given. Such a line is
    // --list's, whose Arc.N=TAG names the archiver tagged TAG (made at the
    // end where none is) and whose Arc.N.FIELD that same archiver.
    std::string from{};
};

struct setrun_t {
    std::vector<change_t> changes; // in the order given
    bool dryrun = false;           // --dry-run: print the difference, write nothing
    bool force = false;            // --force: save what was read even where it is not the whole file
    bool skipbad = false;          // --skip-bad-lines: read on past bad lines and drop only them
    bool check = false;            // --check: the warnings of what is saved, or would be
    bool strict = false;           // --strict: those warnings fail the run
};

struct cmdline_t {
    int16_t run = RUN_EDIT;
    bool mouse = true;                // false after --no-mouse
    bool strict = false;              // --strict: a warning fails the check
    std::string theme;                // --theme's NAME, "" for none
    bool reader = false;              // --reader or ZAVUZED_READER: changes written to be spoken
    drives_t drives;                  // ZAVUZED_DRIVES, then every --drive X=DIR
    std::string get;                  // --get's NAME
    std::optional<std::string> explain; // --explain's NAME; none: every setting
    setrun_t set;                     // every --set and --unset
    std::optional<std::string> place; // the first directory or file given, if any
    std::vector<std::string> places;  // every one given, in order (several: --check, --list, --get, --set)
    std::string restore;              // --restore's COPY
    int prune = 0;                    // --prune's N
};

// Reads the options and PLACE from argv. Returns -1 when the run goes on
// as `cl` says; otherwise the run is over and the result is its exit
// status: 0 after --help or --version (printed to stdout), EXIT_USAGE
// after a usage error (the reason and the usage line on stderr).
int parsecmdline(int argc, char **argv, cmdline_t &cl);

// What a run that printed to `out` ends with: `status`, or, when what it
// printed could not all be written (a full disk, a closed pipe), the reason
// on stderr and at least 1, as GNU tools do.
int outputdone(std::FILE *out, int status);

// The worse of two exit statuses, for a run over several files: the
// higher, so that a usage error outweighs a refusal, and a refusal a success.
inline int worst(int a, int b) { return a > b ? a : b; }

// Each of `places` (none: the current directory) made the run's
// configuration in turn by useplace, from the directory the run started
// in, and `run` called with the name to read; `named` when there are
// several, so that what it prints names its file. A PLACE useplace
// refuses is said on stderr and counts as EXIT_USAGE; the others still
// run. Returns the worst status, in the directory the run started in.
int eachplace(const std::vector<std::string> &places,
              const std::function<int(const std::string &name, bool named)> &run);

// Makes PLACE the run's configuration. A directory becomes the current
// one, so the file is looked for there (then on PATH) and saved there; for
// a regular file its directory becomes the current one and `name` the
// file, read and saved under exactly that name.
// False with a one-line reason when PLACE does not exist, cannot be
// entered, or is neither a directory nor a regular file.
bool useplace(const std::string &place, std::string &name, std::string &err);

// --check: reads `name` as the editor would. Where reading stops, prints
// one line to `out` first, "PATH:LINE: reason" (or "PATH: reason" when the
// file could not be read, is no regular file or was not found); then one
// line "PATH:LINE: warning: what" for each mistake KOLP would trip on in
// what was read (configwarnings, with `drives`). Returns 1 where reading
// stopped, or with `strict` where there is a warning; else 0.
int checkconfig(const std::string &name, std::FILE *out, const drives_t &drives = {}, bool strict = false);

// The lines "PATH:LINE: warning: what" of --check for the settings in
// `data`, read as `i` says, to `out`; `path` is as shown. Returns how many.
std::size_t tellwarnings(const std::string &path, const readinfo_t &i, std::FILE *out, const drives_t &drives);

// --check's warnings for `text`, the writer's text of the settings in
// `data` that a save writes (or wrote) to `path`, at its lines; `data` is
// left as it was. Returns 1 with `strict` where there is a warning, else 0.
int checktext(const std::string &path, const std::string &text, std::FILE *out, const drives_t &drives, bool strict);

// --print: writes to `out` the text a save would write after reading
// `name`. Returns 0, or 1 when that text lacks something of the file
// (the line --check would print then goes to `err`) or cannot be written.
int printconfig(const std::string &name, std::FILE *out, std::FILE *err);

// Defaults, then `name` as the reader takes it (a bare name in the
// current directory, else on PATH), then the main screen until a save
// succeeds or the sysop leaves with Esc. A file that stopped reading at a
// bad line is named in a message first, and is kept as KOLP.BAK before it
// is saved over. A failed save shows a message and goes back to the screen
// with every edit kept. Returns the exit status: 0 after the save or Esc,
// 1 when the terminal cannot be used (the reason on stderr). With `tell`,
// once the terminal is given back, the outcome goes there: "Saved PATH"
// (then "N warnings: zavuzed --check PATH" when the saved settings have
// any, with `drives`, and "PATH kept (why)" for each copy kept), or "Not
// saved"; also where a hang-up or Ctrl-C at the size wait ends the program
// from inside (progexit). A signal that ends it says nothing more.
int zavuzed(const termops_t &term, const std::string &name = "KOLP.CFG", std::FILE *tell = nullptr,
            const drives_t &drives = {});
