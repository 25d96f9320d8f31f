// Small path helpers shared by finding, reading and saving KOLP.CFG and by
// the program's messages about them. Paths are the system's bytes; nothing
// here looks at the file system but `casematches` (and `fullpath` at the
// current directory).
#pragma once

#include <string>
#include <vector>

// `name` in `dir`; a `dir` of "" or "." gives the bare name.
std::string joinpath(const std::string &dir, const std::string &name);

// The directory part of `path` ("." for a bare name, "/" at the root) and
// the last part.
std::string dirof(const std::string &path);
std::string baseof(const std::string &path);

// A path as the sysop knows it: absolute and without "." or "..".
std::string fullpath(const std::string &path);

// The entries of `dir` whose names equal `name` but for ASCII letter case,
// sorted, so that the choice among several never depends on the order the
// directory keeps. Empty when `dir` cannot be read.
std::vector<std::string> casematches(const std::string &dir, const std::string &name);
