/*
 * Both functions walk the text once by index; splitlines returns views into the caller's text,
 * which must outlive them, while wraptext builds its own strings.
 */
#include "platform/wraptext.h"

#include <algorithm>

std::vector<std::string_view> splitlines(std::string_view text)
{
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> wraptext(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // At width 0 the cut below would take nothing off a word and never end.
    width = std::max<std::size_t>(width, 1);
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t end = text.find(' ', i);
        std::string_view word = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i += word.size();
        while (!word.empty()) {
            // The 1 is the joining blank, and min keeps the subtraction from going below zero: at
            // width 5, "abc" leaves 1 and "abcde" 0.
            std::size_t room = line.empty() ? width : width - std::min(width, line.size() + 1);
            if (word.size() <= room) {
                if (!line.empty())
                    line += ' ';
                line += word;
                word = {};
            } else if (!line.empty()) {
                // The word stays whole and is tried again on an empty line.
                lines.push_back(std::move(line));
                line.clear();
            } else {
                // The last piece, once it fits, starts a line that later words can join.
                lines.emplace_back(word.substr(0, width));
                word.remove_prefix(width);
            }
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}
