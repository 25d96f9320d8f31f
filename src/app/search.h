// Finding a setting by what it is called, holds or is for, on any screen.
#pragma once

#include "screen/listloop.h"

#include <string>
#include <string_view>
#include <vector>

struct found_t {
    jump_t at;        // the screen, archiver and entry that shows it
    std::string line; // what the matches window shows: "Protocol 1: DSZ port ..."
};

// Every setting of `data` whose label, value or help text holds `text`
// (letter case aside), in the screens' order; an archiver's field, an
// ignore slot or a protocol line only where it holds a value.
std::vector<found_t> findsettings(std::string_view text);

// `/` and Ctrl-F: the prompt, then the matches in a window; Enter (or the
// digit of one of the first nine) sets sharedkeys.jump to it. True then.
bool searchwin();
