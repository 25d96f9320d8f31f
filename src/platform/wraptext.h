// Text cut into lines for the message windows and the terminal-size
// message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// `text` cut at its newlines, which go: "a\n\nb" is "a", "", "b"; a last
// newline ends the last line and begins none; "" has no lines.
std::vector<std::string_view> splitlines(std::string_view text);

// `text` cut into lines of at most `width` characters at blanks (runs of
// them fold away); a word longer than a line is cut where the line ends.
// At least one line, which may be empty.
std::vector<std::string> wraptext(std::string_view text, std::size_t width);
