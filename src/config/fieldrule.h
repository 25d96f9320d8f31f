// The field rule: what a value's field takes, the one rule that typing,
// pasting and the command line's --set all go through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Field types of the field line editor: the letter case a field puts
// letters in, digits only, and which tokens its control keys insert.
constexpr int16_t GL_TEXT = 0;
constexpr int16_t GL_UPPER = 1;
constexpr int16_t GL_PROPER = 2;
constexpr int16_t GL_ARCCMD = 3;
constexpr int16_t GL_PROTOCMD = 4;
constexpr int16_t GL_DIGITS = 5;

// A field's type and its width in characters.
struct fieldrule_t {
    int16_t type;
    int16_t len;
};

constexpr fieldrule_t RULE_NAME = {GL_TEXT, 32};         // BBS Name, SysOp Name
constexpr fieldrule_t RULE_PATH = {GL_UPPER, 32};        // the two directories and the two menu files
constexpr fieldrule_t RULE_WAIT = {GL_DIGITS, 3};        // Method Input Timeout
constexpr fieldrule_t RULE_TAG = {GL_PROPER, 3};         // an archive tag, Creates, an extension to ignore
constexpr fieldrule_t RULE_ARCTEXT = {GL_TEXT, 60};      // an archiver's comment and identification
constexpr fieldrule_t RULE_ARCCMD = {GL_ARCCMD, 60};     // one line of an archiver's command
constexpr fieldrule_t RULE_PROTOCOL = {GL_PROTOCMD, 76}; // a protocol command line

// What a field makes of one character.
constexpr int16_t FC_TAKEN = 0;    // stored, in the field's letter case
constexpr int16_t FC_CONTROL = 1;  // a control code: no field takes one
constexpr int16_t FC_NOTDIGIT = 2; // a digits field takes digits only
constexpr int16_t FC_COMMENT = 3;  // a ";": the file reads the rest of its line as a comment

// Character `c` (CP437) typed into a field of `type` after the text
// `before`: FC_TAKEN with the byte stored in `out` (a letter in the
// field's case), or why the field does not take it.
int16_t fieldchar(int16_t type, std::string_view before, uint8_t c, char &out);

// The text a field of `rule` ends up with when `text` (CP437) is typed
// into it from empty. False, with the reason in `why` in the sysop's words
// ("holds a control character, ..."), where the field would not take all of
// it as typed: a character fieldchar refuses, more than the field's width.
bool fieldtext(const fieldrule_t &rule, std::string_view text, std::string &out, std::string &why);
