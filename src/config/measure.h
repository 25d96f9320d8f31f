// For the benchmarks only: the steps of a save taken apart, so that the
// time the disk needs can be told from the program's own.
#pragma once

#include "config/writecfg.h"

#include <string>

// writefile without its two fsyncs. A crash soon after may leave an empty
// or an old file, so the program never calls it; it saves with writefile.
writeresult_t writefilenosync(const std::string &path, const std::string &bytes);
