// Text cut into lines for the message windows and the terminal-size
// message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// `text` cut into lines of at most `width` characters at blanks (runs of
// them fold away); a word longer than a line is cut where the line ends.
// At least one line, which may be empty.
std::vector<std::string> wraptext(std::string_view text, std::size_t width);
