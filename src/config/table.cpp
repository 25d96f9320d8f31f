/*
 * Translates between what a person types or reads and the numbers the settings table and the
 * record are indexed by. Lookups turn a keyword, number or tag into an index, with a negative
 * result for no match; the naming functions go the other way and build on one another. Archiver
 * lookups and names read the global record, while the value formatter reads the record it is
 * given.
 */
#include "config/table.h"

#include "config/cfgchar.h"

#include <algorithm>
#include <charconv>

namespace {

arc_t &arcat(int16_t a) { return data.arcdata[static_cast<std::size_t>(a)]; }

// Whether `tag` can stand in a name: no blank, dot or "=" that would
// split it, nor a control code, and not all digits, which are a number.
bool tagfitsname(std::string_view tag)
{
    // The cast keeps bytes above 0x7F from turning negative where char is signed and so counting
    // as blanks.
    auto splits = [](char c) { return static_cast<uint8_t>(c) <= ' ' || c == '.' || c == '=' || c == 0x7F; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // An empty tag fails here, since all_of is true of no characters.
    return std::none_of(tag.begin(), tag.end(), splits) && !std::all_of(tag.begin(), tag.end(), digit);
}

} // namespace

int16_t numberof(std::string_view s, int16_t most)
{
    int n = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be the number: "12x", "+3" and a value too large for int all give 0.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && n >= 1 && n <= most ? static_cast<int16_t>(n) : 0;
}

int16_t findkey(std::string_view word)
{
    for (const setting_t &s : SETTINGS)
        if (sameword(word, s.keyword))
            return s.key;
    return KW_NOTFOUND;
}

int16_t findarc(std::string_view t)
{
    // A number in range wins over a tag: with five archivers "3" gives index 2, while "9" is still
    // tried as a tag.
    if (int16_t n = numberof(t, data.archives))
        return static_cast<int16_t>(n - 1);
    for (int16_t a = 0; a < data.archives; ++a)
        if (isset(arcat(a).arctag) && sameword(*arcat(a).arctag, t))
            return a;
    return -1;
}

std::string arcname(int16_t a)
{
    const text_t &tag = arcat(a).arctag;
    // The tag must lead back to this archiver: where entries 0 and 3 are both Zip, they become
    // "Arc.Zip" and "Arc.4".
    if (isset(tag) && tagfitsname(*tag) && findarc(*tag) == a)
        return "Arc." + *tag;
    return "Arc." + std::to_string(a + 1);
}

std::string settingname(int16_t key, int16_t index)
{
    const setting_t &s = settingof(key);
    const std::string n = std::to_string(index + 1);
    switch (s.scope) {
    case SC_ARC:
        // A tag's own setting goes by number, so its name stays the same when the tag changes.
        return s.kind == VK_TAG ? "Arc." + n : arcname(index) + "." + std::string(s.name);
    case SC_IGNORE:
    case SC_PROTOCOL:
        return std::string(s.name) + "." + n;
    default:
        return std::string(s.name);
    }
}

std::string namedsetting(int16_t key, int16_t index)
{
    const setting_t &s = settingof(key);
    const bool listed = s.scope == SC_IGNORE || s.scope == SC_PROTOCOL; // "Protocol 2", its label alone
    return std::string(s.label) + (listed ? " " + std::to_string(index + 1) : "") + " (" + settingname(key, index) +
           ")";
}

std::string commandtext(const cmd_t &c)
{
    std::string out;
    for (int16_t i = 0; i < c.lines; ++i)
        out += (i ? " | " : "") + c.cmd[static_cast<std::size_t>(i)].value_or("");
    return out;
}

std::optional<std::string> settingtext(const data_t &d, const setting_t &st, int16_t index)
{
    const std::size_t i = static_cast<std::size_t>(index);
    switch (st.kind) {
    case VK_FLAG:
        return d.*st.number ? "Yes" : "No";
    case VK_WAIT:
        return std::to_string(d.*st.number);
    case VK_COLOR:
        return std::string(colors[static_cast<std::size_t>(d.color[static_cast<std::size_t>(st.slot)])]);
    case VK_IGNORE:
        return isset(d.ignore[i]) ? d.ignore[i] : std::nullopt;
    case VK_PROTOCOL:
        return isset(d.protocol[i].protocol) ? d.protocol[i].protocol : std::nullopt;
    default:
        break;
    }
    if (st.text)
        return isset(d.*st.text) ? d.*st.text : std::nullopt;
    const arc_t &a = d.arcdata[i];
    if (st.arctext)
        return isset(a.*st.arctext) ? a.*st.arctext : std::nullopt;
    // Reached only by a row with neither text pointer, which must therefore have its command set.
    const cmd_t &c = a.*st.command;
    return c.lines ? std::optional<std::string>(commandtext(c)) : std::nullopt;
}
