// Writing `data` out as KOLP.CFG: the canonical text. The one save of it
// is the session's (app/session.h), through savefile (config/save.h).
#pragma once

#include <string>

// The canonical text of `data`, every line ended by CR LF. Every line it
// holds is one the reader takes whole, and reading it back and writing
// again gives the same text.
std::string configtext();
