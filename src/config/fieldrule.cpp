/*
 * Decides what a field stores, character by character. fieldtext passes fieldchar the text
 * accepted so far, so letter case follows the stored output, and it stops at the first refusal.
 */
#include "config/fieldrule.h"

#include "config/cfgchar.h"

int16_t fieldchar(int16_t type, std::string_view before, uint8_t c, char &out)
{
    if (c < 32 || c == 127)
        return FC_CONTROL;
    // Tested before the semicolon, so a digits field reports ";" as a non-digit.
    if (type == GL_DIGITS && !(c >= '0' && c <= '9'))
        return FC_NOTDIGIT;
    // The reader, as KOLP, would cut the value there: what follows is lost.
    if (c == ';')
        return FC_COMMENT;
    out = static_cast<char>(c);
    if (type == GL_UPPER)
        out = toupperascii(out);
    else if (type == GL_PROPER)
        out = !before.empty() && isletter(before.back()) ? tolowerascii(out) : toupperascii(out);
    return FC_TAKEN;
}

bool fieldtext(const fieldrule_t &rule, std::string_view text, std::string &out, std::string &why)
{
    out.clear();
    for (char ch : text) {
        char stored;
        switch (fieldchar(rule.type, out, static_cast<uint8_t>(ch), stored)) {
        case FC_CONTROL:
            why = "holds a control character, which no field takes";
            return false;
        case FC_NOTDIGIT:
            why = "has a character other than a digit, and the field takes digits only";
            return false;
        case FC_COMMENT:
            why = "has a \";\", which starts a comment in KOLP.CFG: KOLP would read the value only up to it";
            return false;
        default:
            break;
        }
        // Checked before appending, so a width of 3 accepts "123" and refuses "1234" at the 4,
        // leaving "123" in out.
        if (static_cast<int>(out.size()) >= rule.len) {
            why = "is longer than the field's " + std::to_string(rule.len) + " characters";
            return false;
        }
        out += stored;
    }
    return true;
}
