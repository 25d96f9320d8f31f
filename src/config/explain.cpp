#include "config/explain.h"

#include "config/data.h"
#include "config/warnings.h"

#include <optional>
#include <string_view>

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) of "\"" + string in a Release build.
std::string q(std::string_view s)
{
    std::string r = "\"";
    r.append(s);
    r += '"';
    return r;
}

// What the field does with what is typed into it.
std::string ruletext(const setting_t &st)
{
    if (st.kind == VK_FLAG)
        return "Rule: Yes or No; Enter switches it.";
    if (st.kind == VK_COLOR) {
        std::string names;
        for (std::string_view c : colors)
            names += (names.empty() ? "" : ", ") + std::string(c);
        return "Rule: one of the fifteen colours, " + names + "; Enter steps it to the next.";
    }
    std::string r = "Rule: ";
    switch (st.rule.type) {
    case GL_UPPER:
        r += "letters upper-cased as typed";
        break;
    case GL_PROPER:
        r += "letters proper-cased (upper case first and after a non-letter)";
        break;
    case GL_DIGITS:
        r += "digits 0 to 9 only";
        break;
    default:
        r += "as typed";
        break;
    }
    r += ", at most " + std::to_string(st.rule.len) + " characters";
    if (st.kind == VK_COMMAND)
        r += " a line, up to " + std::to_string(MAX_LINES) + " lines";
    return r + ", no \";\".";
}

// The tokens a command field's control keys insert, or "".
std::string tokentext(const setting_t &st)
{
    if (st.rule.type == GL_ARCCMD)
        return "Tokens: Ctrl-F inserts [FILE], the actual name of the archive; Ctrl-E inserts [EXT], its "
               "extension as shown by the archive tag. F1 in the field shows the archive command help.";
    if (st.rule.type == GL_PROTOCMD)
        return "Tokens: Ctrl-P inserts [PORT], where the port number stands; Ctrl-F inserts [FILE]. F1 in the "
               "field shows the protocol definition help.";
    return "";
}


std::string defaulttext(const setting_t &st)
{
    switch (st.kind) {
    case VK_FLAG:
        return "No";
    case VK_WAIT:
        return "0";
    case VK_COLOR:
        return std::string(colors[static_cast<std::size_t>(st.defcolor)]);
    default:
        return "not set";
    }
}

bool quoted(const setting_t &st) { return st.kind != VK_FLAG && st.kind != VK_WAIT && st.kind != VK_COLOR; }

// The name --get and --set know the setting by; a pattern for the kind.
std::string cliname(const setting_t &st, int16_t index)
{
    if (index >= 0)
        return settingname(st.key, index);
    switch (st.scope) {
    case SC_ARC:
        return st.kind == VK_TAG ? "Arc.N" : "Arc.T." + std::string(st.name);
    case SC_IGNORE:
    case SC_PROTOCOL:
        return std::string(st.name) + ".N";
    default:
        return std::string(st.name);
    }
}

// The command line that sets `value`, quoted for a shell.
std::string setline(const std::string &name, std::string_view value)
{
    std::string arg = name + "=" + std::string(value);
    std::string shell;
    for (char c : arg)
        shell += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "zavuzed --set '" + shell + "'";
}

// The warnings of --check now that name this entry; where one begins by
// naming it, without that name, which the help's first line gives.
std::vector<std::string> warningsnow(int16_t key, int16_t index, const readinfo_t &info, const drives_t &drives)
{
    const std::string who = namedsetting(key, index);
    std::vector<std::string> out;
    for (const warning_t &w : configwarnings(info, drives)) {
        if (w.text.find(who) == std::string::npos)
            continue;
        std::string_view rest = std::string_view(w.text).substr(w.text.starts_with(who) ? who.size() : 0);
        if (rest.starts_with(": "))
            rest.remove_prefix(2);
        else if (rest.starts_with(" \""))
            rest.remove_prefix(1);
        else if (!rest.starts_with(" is ") && !rest.starts_with(" has "))
            rest = w.text;
        // What the system says (a Linux path) is in its own characters, not
        // CP437: only its ASCII stands here as it is; --check shows it whole.
        std::string said = rest.starts_with(" ") ? "it" + std::string(rest) : std::string(rest);
        for (char c : w.onsystem)
            said += static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? c : '?';
        out.push_back(said);
    }
    return out;
}

// The entry `index` of a list setting, within its list.
int16_t entryindex(const setting_t &st, int16_t index)
{
    if (index < 0)
        return index;
    return std::min<int16_t>(index, st.scope == SC_ARC      ? MAX_ARCS - 1
                                    : st.scope == SC_IGNORE ? MAX_IGNORES - 1
                                                            : MAX_PROTOS - 1);
}

// "Default: X. Now: Y." (the value only for an entry, not a kind of one).
std::string valueslines(const setting_t &st, bool entry, int16_t at)
{
    std::string t = "Default: " + defaulttext(st);
    if (entry) {
        const std::optional<std::string> now = settingtext(data, st, at);
        t += ". Now: " + (!now ? std::string("not set") : quoted(st) ? q(*now) : *now);
    }
    return t + ".\n";
}

// The example as the command line takes it, and how to read it back.
std::string exampleline(const setting_t &st, const std::string &name)
{
    std::string t = "Example: " + setline(name, st.example) + "; zavuzed --get " + name;
    if (st.kind == VK_COMMAND)
        t += " (the lines joined by \" | \"; line 2 alone is " + name + ".2)";
    return t + "\n";
}

// The warnings that can apply, and for an entry those that apply now.
std::string checkslines(const setting_t &st, bool entry, int16_t at, const readinfo_t &info, const drives_t &drives)
{
    std::string checks(st.checks);
    if (st.kind != VK_FLAG)
        checks += std::string(checks.empty() ? "" : "; ") + "a value cut short by a \";\" in the file";
    std::string t = "Checks (--check): " + (checks.empty() ? std::string("none") : checks) + ".\n";
    if (!entry)
        return t;
    const std::vector<std::string> now = warningsnow(st.key, at, info, drives);
    if (now.empty())
        t += "Applies now: none.\n";
    for (const std::string &w : now)
        t += "Applies now: " + w + ".\n";
    return t;
}

} // namespace

std::string explaintext(int16_t key, int16_t index) { return explaintext(key, index, readinfo_t{}, drives_t{}); }

std::string explaintext(int16_t key, int16_t index, const readinfo_t &info, const drives_t &drives)
{
    if (key < 0 || key >= KW_COUNT)
        return "";
    const setting_t &st = settingof(key);
    const bool entry = st.scope == SC_FILE || index >= 0;
    const int16_t at = st.scope == SC_FILE ? 0 : entryindex(st, index);
    const std::string name = cliname(st, at);
    std::string t = (entry ? namedsetting(key, at) : std::string(st.label) + " (" + name + ")") + "\n";
    t += std::string(st.help) + "\n";
    t += ruletext(st) + "\n";
    if (std::string tokens = tokentext(st); !tokens.empty())
        t += tokens + "\n";
    t += valueslines(st, entry, at);
    t += exampleline(st, name);
    t += checkslines(st, entry, at, info, drives);
    return t;
}

std::string explainscreen(screenid_t screen)
{
    for (const door_t &d : DOORS)
        if (d.screen == screen)
            return std::string(d.label) + "\n" + std::string(d.help) + "\nF1 on each of its entries tells what it is.\n";
    return "";
}
