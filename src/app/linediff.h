// The difference of two texts line by line, as a unified diff: what
// --dry-run shows of a change.
#pragma once

#include <string>

// `before` and `after` (CR LF lines) as a unified diff with three lines
// of context, headed by `label`; "" when they are the same.
std::string unifieddiff(const std::string &before, const std::string &after, const std::string &label);
