// What the runs without a screen say, on standard output and standard
// error: names made safe for a terminal, the file's text and values in
// UTF-8, where reading stopped, and the lines after a save.
#pragma once

#include "app/session.h"
#include "config/warnings.h"

#include <cstdio>
#include <string>
#include <string_view>

// UTF-8 text of the system (a path, an argument, a message) for a
// terminal: every well-formed character passes whole, so that a path shows
// as the locale shows it; a control code (C0, DEL, a C1 control written as
// a character) and each byte that is no well-formed UTF-8 show as "?".
std::string utf8forterminal(std::string_view s);

// A text of the file (CP437 bytes) in UTF-8, each byte as the screens show it.
std::string cp437toutf8(std::string_view cp437);

// Why the text a save would write lacks something of the file, as one
// line "PATH:LINE: reason" or "PATH: reason", `kind` ("error: ") before
// the reason; empty when the whole file was read.
std::string stopline(const session_t &s, std::string_view kind = "");

// The file's text (CP437) as a terminal may be sent it: control codes as
// ^X (line ends and tabs as themselves), CP437 as the screens show it where
// the terminal speaks UTF-8 (`charset`) or CP437, else "?".
std::string cp437forterminal(std::string_view text, int charset);

// The file's text (CP437) as it may be written to `out`: cp437forterminal
// in the user's character set where `out` is a terminal, else byte for byte.
std::string cp437foroutput(std::FILE *out, std::string text);

// To `to`: "Saved PATH" ("Not saved" when nothing was), the count of the
// warnings in what was saved (as --check sees them, with `drives`), then
// every copy kept in the run and why.
// Without `count`, the count is left out (the warnings are told in full elsewhere).
void tellend(std::FILE *to, const session_t &s, const drives_t &drives, bool count = true);
