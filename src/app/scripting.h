// The runs for scripts: --list, --get, and --set/--unset with --dry-run
// and --force, under the editor's own rules and through its own save.
#pragma once

#include "app/driver.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// --list: every setting the screens show, "NAME=VALUE" a line in their
// order, to `out`; where the file was not read whole, why on `err`.
// Returns 0, or 1 when the output cannot be written.
// With `named`, each line begins with the file's full path and ":".
int listconfig(const std::string &name, std::FILE *out, std::FILE *err, bool named = false);

// --get: the value of `setting` alone on a line. Returns 0; 1, printing
// nothing, when the setting holds nothing; EXIT_USAGE, with the names
// near it on `err`, when no setting has that name.
// With `named`, the value follows the file's full path and ":".
int getconfig(const std::string &name, const std::string &setting, std::FILE *out, std::FILE *err,
              bool named = false);

// --set and --unset: reads `name` as the editor does, applies every
// change in order under the field editor's rules and saves once through
// the editor's save, its lines on `err`. A refused value (exit 1) or an
// unknown name (EXIT_USAGE) changes nothing; so does a file not read whole
// or changed by another program since the read, unless `run.force`. When
// the text would not change, nothing is written. With `run.dryrun` the
// change goes to `out` as a unified diff of the file's text instead.
int setconfig(const std::string &name, const setrun_t &run, std::FILE *out, std::FILE *err,
              const drives_t &drives = {});

// --set and --unset over several PLACEs (eachplace): every file read and
// every change applied to each before any is saved; where one file refuses
// a change (or cannot be saved from what was read, or is given twice),
// each refusal is said naming its file and none is saved. Then each file
// as setconfig saves it, with its own lines. Returns the worst status.
int setplaces(const std::vector<std::string> &places, const setrun_t &run, std::FILE *out, std::FILE *err,
              const drives_t &drives = {});

// What `run` writes, each line of it to `out` after the full path of the
// file the reader takes for `name` (or a save would write) and ":", as
// grep names the file of a line. Returns run's status, or 1 where the
// output cannot be held or written.
int namedlines(const std::string &name, std::FILE *out, const std::function<int(std::FILE *)> &run);

// --restore COPY: the text of `copy`, a kept copy of the series of `name`
// beside it, put back through the one save as it is, comments and all; the
// version it replaces is kept in turn. With `run.dryrun`, the diff from the
// file to that text and the copies the save would keep, on `out`. Anything
// but a copy of that series is refused (exit 1). Returns the exit status.
int restorecopy(const std::string &name, const std::string &copy, const setrun_t &run, std::FILE *out,
                std::FILE *err);
