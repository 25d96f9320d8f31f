// Mistakes in the settings that KOLP would trip on, though the file reads:
// names DOS cannot use, a menu or an archiver missing what it needs,
// protocol lines without their tokens, doubles, colours that cannot be
// told apart, and, where the sysop says which Linux directory each DOS
// drive is, directories and files that are not there.
#pragma once

#include "config/readcfg.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One finding: the line of the setting in the file, and what is wrong, in
// the sysop's words, naming the setting as the screens label it. `text` is
// CP437, as the file's values are; `onsystem` follows it in the system's
// own characters (a Linux path, and what is wrong there), to be shown as
// the locale shows it, never read as CP437.
struct warning_t {
    int32_t line = 0;
    std::string text;
    std::string onsystem;
};

// Which Linux directory each DOS drive A: to Z: is, where known.
struct drives_t {
    std::array<std::optional<std::string>, 26> dir;
};

// Adds drives from `pairs`: "E=DIR" or "E:=DIR" pairs, `sep` between pairs
// (':' in ZAVUZED_DRIVES, none for one --drive, which takes the rest
// whole). A relative DIR is taken from the current directory. False, with
// the reason in `err` and the pair in `pair`, for a pair that is not a
// letter, "=" and a directory, one holding a ";", or a letter given twice
// in one `pairs` (or, for one --drive, given by an earlier one).
bool adddrives(std::string_view pairs, char sep, drives_t &drives, std::string &err, std::string &pair);

// The warnings for the settings now in `data`, read as `info` says (the
// lines of `info.where`; the comments of `info.bytes`, where it holds the
// file), in the order of the file. File-system checks are made only for
// the drives in `drives`, each directory on them read at most once; how
// many were read goes to `dirreads`, where given.
std::vector<warning_t> configwarnings(const readinfo_t &info, const drives_t &drives, int32_t *dirreads = nullptr);

// How long a caller waits at the method menu at most, in seconds, before a
// time-out longer is taken for a mistake.
constexpr int16_t WAIT_MAX = 300;
