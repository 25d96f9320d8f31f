/*
 * Turns a typed text into a list of matching settings and a place to jump to. The search walks the
 * global `data` in a fixed order of screens and passes each candidate through one shared test,
 * which adds a display line and its jump target to the result. The window then shows those lines
 * in the same order, so a picked line number is also the index of its match. The choice is handed
 * on through `sharedkeys.jump`; no screen is opened here.
 */
#include "app/search.h"

#include "app/changes.h"

#include "config/table.h"
#include "screens/arcscr.h"
#include "screen/msgwin.h"

#include <cctype>

namespace {

bool holds(std::string_view s, std::string_view text)
{
    // An empty text would otherwise match at the first position of every string.
    if (text.empty() || s.size() < text.size())
        return false;
    // The bound keeps `s[i + n]` inside `s`: with 5 characters and a text of 3, the starts tried
    // are 0, 1 and 2.
    for (std::size_t i = 0; i + text.size() <= s.size(); ++i) {
        std::size_t n = 0;
        while (n < text.size() &&
               std::tolower(static_cast<unsigned char>(s[i + n])) == std::tolower(static_cast<unsigned char>(text[n])))
            ++n;
        if (n == text.size())
            return true;
    }
    return false;
}

// Label, value and help are tested apart, so a text that spans the ": " joining label and value in
// the shown line is not found by that join.
void consider(std::vector<found_t> &out, std::string_view text, const setting_t &st, const std::string &label,
              const std::string &value, jump_t at)
{
    if (holds(label, text) || holds(value, text) || holds(st.help, text))
        out.push_back({at, label + ": " + value});
}

} // namespace

std::vector<found_t> findsettings(std::string_view text)
{
    std::vector<found_t> out;
    for (std::size_t n = 0; n < MAINVIEW.size(); ++n) {
        const setting_t &st = settingof(MAINVIEW[n]);
        consider(out, text, st, std::string(st.label), settingtext(data, st).value_or(""), {ON_MAIN, -1, static_cast<int16_t>(n)});
    }
    for (std::size_t n = 0; n < COLORVIEW.size(); ++n) {
        const setting_t &st = settingof(COLORVIEW[n]);
        consider(out, text, st, std::string(st.label), settingtext(data, st).value_or(""), {ON_COLORS, -1, static_cast<int16_t>(n)});
    }
    for (int16_t a = 0; a < data.archives; ++a) {
        const arc_t &arc = data.arcdata[static_cast<std::size_t>(a)];
        const std::string tag = arc.arctag.value_or("");
        consider(out, text, settingof(KW_DEFINEARC), "Archiver " + tag, tag, {ON_ARCLIST, -1, a});
        for (keyid_t k : PANELVIEW) {
            const setting_t &st = settingof(k);
            const std::string value = settingtext(data, st, a).value_or("");
            // A blank field is skipped before the test, or a match in its label or help would list
            // it for every archiver. The entry counts from the panel's first row: a setting on row
            // ARCROW0 + 2 is entry 2.
            if (!value.empty())
                consider(out, text, st, "Archiver " + tag + " " + std::string(st.label), value,
                         {ON_ARCPANEL, a, static_cast<int16_t>(st.row - ARCROW0)});
        }
    }
    // Slots count from 1 in the label and from 0 in the jump; `isset` must come before the
    // dereference.
    for (int16_t s = 0; s < MAX_IGNORES; ++s)
        if (isset(data.ignore[static_cast<std::size_t>(s)]))
            consider(out, text, settingof(KW_IGNOREFILE), std::string(settingof(KW_IGNOREFILE).label) + " " +
                     std::to_string(s + 1), *data.ignore[static_cast<std::size_t>(s)], {ON_IGNORE, -1, s});
    for (int16_t p = 0; p < MAX_PROTOS; ++p)
        if (isset(data.protocol[static_cast<std::size_t>(p)].protocol))
            consider(out, text, settingof(KW_DEFINEPROTOCOL), "Protocol " + std::to_string(p + 1),
                     *data.protocol[static_cast<std::size_t>(p)].protocol, {ON_PROTOCOLS, -1, p});
    return out;
}

bool searchwin()
{
    const std::string text = promptwin("Search", "Find in every setting's label, value and help:");
    if (text.empty())
        return false;
    const std::vector<found_t> all = findsettings(text);
    std::vector<std::string> lines;
    // Only nine lines get a digit; from the tenth on, two spaces keep the text aligned.
    for (std::size_t n = 0; n < all.size(); ++n)
        lines.push_back((n < 9 ? std::to_string(n + 1) + " " : "  ") + all[n].line);
    const std::string head = all.empty()                ? "Nothing holds \"" + text + "\""
                             : all.size() == 1          ? "1 setting holds \"" + text + "\""
                                                        : std::to_string(all.size()) + " settings hold \"" + text + "\"";
    if (all.empty()) {
        pickwin("Search", {head}, lines, 0, {{KEY_ENTER, "Close"}, {KEY_ESC, "Close"}});
        return false;
    }
    const pick_t p = pickwin("Search", {head + "; Enter or a digit goes there"}, lines, 0,
                             {{KEY_ENTER, "Go there"}, {KEY_ESC, "Close"}}, true);
    // The line is checked for a negative value before it serves as an index into `all`.
    if (p.key != KEY_ENTER || p.line < 0)
        return false;
    sharedkeys.jump = all[static_cast<std::size_t>(p.line)].at;
    return true;
}
