// The runs for scripts: --list, --get, and --set/--unset with --dry-run
// and --force, under the editor's own rules and through its own save.
#pragma once

#include "app/driver.h"

#include <cstdio>
#include <string>

// --list: every setting the screens show, "NAME=VALUE" a line in their
// order, to `out`; where the file was not read whole, why on `err`.
// Returns 0, or 1 when the output cannot be written.
int listconfig(const std::string &name, std::FILE *out, std::FILE *err);

// --get: the value of `setting` alone on a line. Returns 0; 1, printing
// nothing, when the setting holds nothing; EXIT_USAGE, with the names
// near it on `err`, when no setting has that name.
int getconfig(const std::string &name, const std::string &setting, std::FILE *out, std::FILE *err);

// --set and --unset: reads `name` as the editor does, applies every
// change in order under the field editor's rules and saves once through
// the editor's save, its lines on `err`. A refused value (exit 1) or an
// unknown name (EXIT_USAGE) changes nothing; so does a file not read whole
// or changed by another program since the read, unless `run.force`. When
// the text would not change, nothing is written. With `run.dryrun` the
// change goes to `out` as a unified diff of the file's text instead.
int setconfig(const std::string &name, const setrun_t &run, std::FILE *out, std::FILE *err,
              const drives_t &drives = {});
