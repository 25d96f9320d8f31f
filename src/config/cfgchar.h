// Character classes of KOLP.CFG. Only ASCII counts: bytes 128 to 255 are
// code page 437 characters that are neither white space nor letters, so the
// C library's locale-dependent tests are not used.
#pragma once

#include <cstdint>
#include <string_view>

// Blank, tab, and the control codes 10 to 13: line feed, vertical tab,
// form feed and carriage return.
constexpr bool iswhite(char c)
{
    return c == ' ' || c == '\t' || (c >= 10 && c <= 13);
}

constexpr bool isletter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char toupperascii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char tolowerascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for the letter case of ASCII letters.
constexpr bool sameword(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolowerascii(a[i]) != tolowerascii(b[i]))
            return false;
    return true;
}
