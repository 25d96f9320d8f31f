// The line mode: every setting asked one question at a time, in the
// screens' order, for speech users, serial consoles and terminals that
// cannot place the cursor. A new walk over the table of settings: values
// are set as --set sets them and saved through the one save.
#pragma once

#include "config/warnings.h"

#include <cstdio>
#include <string>

// Reads `name` as the editor does, then asks on `out` and reads each answer
// from `in`, one line each, until q or the end of `in`. Only plain text and
// line ends go to `out`; where `in` is no terminal, each answer is written
// after its question, so that the transcript reads as a session. Returns 0,
// or 1 when the last save asked for did not go through or `out` could not
// be written.
int linemode(const std::string &name, std::FILE *in, std::FILE *out, const drives_t &drives = {});
