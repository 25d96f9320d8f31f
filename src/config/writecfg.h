// Writing `data` out as KOLP.CFG: the canonical text, and the program's
// one save of it.
#pragma once

#include "config/save.h"

#include <string>

// The canonical text of `data`, every line ended by CR LF. Every line it
// holds is one the reader takes whole, and reading it back and writing
// again gives the same text.
std::string configtext();

// The save: savefile(path, configtext(), plan), which replaces the file in
// one step and keeps what the rule in save.h says.
saveresult_t writeconfig(const std::string &path, const keepplan_t &plan);
