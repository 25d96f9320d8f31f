// The field editor's rule for each value the screens edit: its type
// (letter case, digits) and its width. The screens edit with them, and
// whatever else sets a value (the command line's --set) holds it to the
// same rule. Also the order in which the colour screen lists the slots.
#pragma once

#include "config/data.h"
#include "screen/screen.h"

#include <array>

#include <cstdint>

struct fieldrule_t {
    int16_t type;
    int16_t len;
};

constexpr fieldrule_t RULE_NAME = {GL_TEXT, 32};       // BBS Name, SysOp Name
constexpr fieldrule_t RULE_PATH = {GL_UPPER, 32};      // the two directories and the two menu files
constexpr fieldrule_t RULE_WAIT = {GL_DIGITS, 3};      // Method Input Timeout
constexpr fieldrule_t RULE_TAG = {GL_PROPER, 3};       // an archive tag, Creates, an extension to ignore
constexpr fieldrule_t RULE_ARCTEXT = {GL_TEXT, 60};    // an archiver's comment and identification
constexpr fieldrule_t RULE_ARCCMD = {GL_ARCCMD, 60};   // one line of an archiver's command
constexpr fieldrule_t RULE_PROTOCOL = {GL_PROTOCMD, 76}; // a protocol command line

// The colour slots (indexes into data.color) as the colour screen lists
// them: the layout of KOLP's menu, top to bottom.
constexpr std::array<int16_t, MAX_COLORSLOTS> COLORORDER = {
    KW_BANNERCOLOR - KW_ARROWCOLOR,   KW_LINECOLOR - KW_ARROWCOLOR,  KW_OPTIONCOLOR - KW_ARROWCOLOR,
    KW_COMMENTCOLOR - KW_ARROWCOLOR,  KW_PROMPTCOLOR - KW_ARROWCOLOR, KW_INPUTCOLOR - KW_ARROWCOLOR,
    KW_FILENAMECOLOR - KW_ARROWCOLOR, KW_ARROWCOLOR - KW_ARROWCOLOR, KW_FILEOTHERCOLOR - KW_ARROWCOLOR,
    KW_COMMANDCOLOR - KW_ARROWCOLOR,
};
