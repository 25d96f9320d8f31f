#include "app/settings.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/fieldrule.h"
#include "config/table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace {

constexpr std::string_view JOIN = " | "; // between the lines of a command

arc_t &arcat(int16_t a) { return data.arcdata[static_cast<std::size_t>(a)]; }

setvalue_t joined(const cmd_t &c)
{
    if (c.lines == 0)
        return std::nullopt;
    std::string out;
    for (int16_t i = 0; i < c.lines; ++i) {
        std::string line = c.cmd[static_cast<std::size_t>(i)].value_or("");
        // A line read from the file keeps the blank before its "|"; the
        // join has one of its own, and the writer puts that blank back.
        if (i + 1 < c.lines && line.ends_with(' '))
            line.pop_back();
        out += (i ? std::string(JOIN) : "") + line;
    }
    return out;
}

int16_t refuse(std::string &why, std::string text)
{
    why = std::move(text);
    return SET_REFUSED;
}

// `value` as the field of `rule` takes it, into `out`; a refused one
// leaves `out` as it was. `what` names the value in the reason.
int16_t typed(const setvalue_t &value, const fieldrule_t &rule, text_t &out, std::string &why,
              std::string_view what = "the value")
{
    if (!value) {
        out.reset();
        return SET_OK;
    }
    std::string text;
    if (!fieldtext(rule, *value, text, why))
        return refuse(why, std::string(what) + " " + why);
    out = text.empty() ? text_t{} : text_t{std::move(text)}; // an emptied field holds nothing
    return SET_OK;
}

// One of the main screen's settings.
int16_t setmain(const setting_t &st, const setvalue_t &value, std::string &why)
{
    switch (st.kind) {
    case VK_FLAG:
        if (!value || sameword(*value, "no"))
            data.*st.number = 0;
        else if (sameword(*value, "yes"))
            data.*st.number = 1;
        else
            return refuse(why, "the value is neither yes nor no");
        return SET_OK;
    case VK_WAIT: {
        text_t t;
        if (typed(value, st.rule, t, why) != SET_OK)
            return SET_REFUSED;
        data.*st.number = static_cast<int16_t>(t ? std::strtol(t->c_str(), nullptr, 10) : 0);
        return SET_OK;
    }
    default:
        return typed(value, st.rule, data.*st.text, why);
    }
}

int16_t setcolour(int16_t slot, const setvalue_t &value, std::string &why)
{
    if (!value) {
        data.color[static_cast<std::size_t>(slot)] = defcolors[static_cast<std::size_t>(slot)];
        return SET_OK;
    }
    for (std::size_t c = 0; c < colors.size(); ++c)
        if (sameword(*value, colors[c])) {
            data.color[static_cast<std::size_t>(slot)] = static_cast<int16_t>(c);
            return SET_OK;
        }
    std::string names;
    for (std::string_view c : colors)
        names += (names.empty() ? "" : ", ") + std::string(c);
    return refuse(why, "the value is no colour; the colours are " + names);
}

// A command whole, its lines split at " | ", or line `line` (1..4) alone.
int16_t setcommand(cmd_t &c, const fieldrule_t &rule, int16_t line, const setvalue_t &value, std::string &why)
{
    if (line > 0) {
        if (typed(value, rule, c.cmd[static_cast<std::size_t>(line - 1)], why) != SET_OK)
            return SET_REFUSED;
        c.lines = std::max<int16_t>(c.lines, line); // the tidying closes up any gap
        return SET_OK;
    }
    std::vector<text_t> lines;
    if (value && !value->empty()) {
        std::string_view rest = *value;
        while (true) {
            std::size_t at = rest.find(JOIN);
            text_t t;
            const std::string what = "line " + std::to_string(lines.size() + 1) + " of the value";
            if (typed(std::string(rest.substr(0, at)), rule, t, why, what) != SET_OK)
                return SET_REFUSED;
            lines.push_back(std::move(t));
            if (at == std::string_view::npos)
                break;
            rest.remove_prefix(at + JOIN.size());
        }
    }
    if (lines.size() > static_cast<std::size_t>(MAX_LINES))
        return refuse(why, "the value has more than 4 lines, as many as a command holds");
    c = cmd_t{};
    for (std::size_t i = 0; i < lines.size(); ++i)
        c.cmd[i] = std::move(lines[i]);
    c.lines = static_cast<int16_t>(lines.size());
    return SET_OK;
}

// The field (null for the tag) and the command line (0 for all) of a name
// Arc.T, Arc.T.Field or Arc.T.Field.L, split at its dots; false when it
// names none. A field goes by its name or by its label on the panel.
bool arcfieldnamed(const std::vector<std::string_view> &p, const setting_t *&field, int16_t &line)
{
    field = nullptr;
    line = 0;
    if (p.size() < 2 || p.size() > 4 || p[1].empty())
        return false;
    if (p.size() == 2)
        return true;
    for (keyid_t k : PANELVIEW)
        if (!field && namedby(settingof(k), p[2]))
            field = &settingof(k);
    if (p.size() == 4 && field && field->command)
        line = numberof(p[3], MAX_LINES);
    return field && (p.size() == 3 || line > 0);
}

// The definition a set of `t` makes where no archiver has that tag or
// number: a new one at the end, as the free row of the list gives, tagged
// `t`, or untagged for the number just past the last one.
int16_t newarc(std::string_view t, arc_t &out, std::string &why)
{
    if (data.archives >= MAX_ARCS)
        return refuse(why, "15 archivers are defined already, as many as the list holds");
    out = arc_t{};
    if (numberof(t, MAX_ARCS) == data.archives + 1)
        return SET_OK;
    if (numberof(t, MAX_ARCS))
        return refuse(why, "there are " + std::to_string(data.archives) + " archivers; a new one is number " +
                               std::to_string(data.archives + 1));
    return typed(std::string(t), settingof(KW_DEFINEARC).rule, out.arctag, why, "the new archiver's tag");
}

// The field or line of `arc` that `field` and `line` name, set to `value`.
int16_t setarcfield(arc_t &arc, const setting_t *field, int16_t line, const setvalue_t &value, std::string &why)
{
    if (!field)
        return typed(value, settingof(KW_DEFINEARC).rule, arc.arctag, why);
    if (field->command)
        return setcommand(arc.*field->command, field->rule, line, value, why);
    return typed(value, field->rule, arc.*field->arctext, why);
}

// The value of the field or line of `arc` that `field` and `line` name.
setvalue_t arcvalue(const arc_t &arc, const setting_t *field, int16_t line)
{
    if (!field)
        return arc.arctag;
    if (!field->command)
        return arc.*field->arctext;
    const cmd_t &c = arc.*field->command;
    if (line == 0)
        return joined(c);
    return line <= c.lines ? c.cmd[static_cast<std::size_t>(line - 1)] : std::nullopt;
}

// Arc.T, Arc.T.Field, Arc.T.Field.L. The change is made on a copy, so that
// a refused value leaves the definitions as they were.
int16_t setarc(const std::vector<std::string_view> &p, const setvalue_t &value, std::string &why)
{
    const setting_t *field;
    int16_t line;
    if (!arcfieldnamed(p, field, line))
        return SET_UNKNOWN;
    const int16_t a = findarc(p[1]);
    if (a < 0 && !value)
        return refuse(why, "no archiver has that tag or number");
    if (a >= 0 && !field && !value) { // the whole definition, as Del
        deletearc(a);
        return SET_OK;
    }
    arc_t arc;
    if (a >= 0)
        arc = arcat(a);
    else if (newarc(p[1], arc, why) != SET_OK)
        return SET_REFUSED;
    if (setarcfield(arc, field, line, value, why) != SET_OK)
        return SET_REFUSED;
    tidyarc(arc);
    arcat(a >= 0 ? a : data.archives++) = std::move(arc);
    return SET_OK;
}

std::size_t editdistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (tolowerascii(a[i - 1]) != tolowerascii(b[j - 1]))});
            diag = up;
        }
    }
    return row[b.size()];
}

// The name of colour slot `slot`'s colour now.
std::string colourname(int16_t slot)
{
    return std::string(colors[static_cast<std::size_t>(data.color[static_cast<std::size_t>(slot)])]);
}

// The setting of the main or the colour screen that `name` names; null for none.
const setting_t *onesetting(std::string_view name)
{
    for (keyid_t k : MAINVIEW)
        if (namedby(settingof(k), name))
            return &settingof(k);
    for (keyid_t k : COLORVIEW)
        if (namedby(settingof(k), name))
            return &settingof(k);
    return nullptr;
}

} // namespace

bool namedby(const setting_t &st, std::string_view name) { return sameword(st.name, name) || sameword(st.label, name); }

std::vector<std::string_view> nameparts(std::string_view name)
{
    std::vector<std::string_view> out;
    while (true) {
        std::size_t dot = name.find('.');
        out.push_back(name.substr(0, dot));
        if (dot == std::string_view::npos)
            return out;
        name.remove_prefix(dot + 1);
    }
}

std::vector<std::pair<std::string, setvalue_t>> listsettings()
{
    std::vector<std::pair<std::string, setvalue_t>> out;
    for (keyid_t k : MAINVIEW) {
        const setting_t &st = settingof(k);
        if (st.kind == VK_FLAG)
            out.emplace_back(st.name, data.*st.number ? "yes" : "no");
        else if (st.kind == VK_WAIT)
            out.emplace_back(st.name, std::to_string(data.*st.number));
        else
            out.emplace_back(st.name, data.*st.text);
    }
    for (keyid_t k : COLORVIEW)
        out.emplace_back(settingof(k).name, colourname(settingof(k).slot));
    for (int16_t a = 0; a < data.archives; ++a) {
        out.emplace_back(settingname(KW_DEFINEARC, a), arcat(a).arctag);
        const std::string key = arcname(a);
        for (keyid_t k : PANELVIEW)
            out.emplace_back(key + "." + std::string(settingof(k).name), arcvalue(arcat(a), &settingof(k), 0));
    }
    for (int16_t i = 0; i < MAX_IGNORES; ++i)
        out.emplace_back(settingname(KW_IGNOREFILE, i), data.ignore[static_cast<std::size_t>(i)]);
    for (int16_t i = 0; i < MAX_PROTOS; ++i)
        out.emplace_back(settingname(KW_DEFINEPROTOCOL, i), data.protocol[static_cast<std::size_t>(i)].protocol);
    return out;
}

int16_t getsetting(std::string_view name, setvalue_t &value)
{
    const std::vector<std::string_view> p = nameparts(name);
    if (sameword(p[0], settingof(KW_DEFINEARC).name)) {
        const setting_t *field;
        int16_t line;
        const int16_t a = arcfieldnamed(p, field, line) ? findarc(p[1]) : -1;
        if (a < 0)
            return SET_UNKNOWN;
        value = arcvalue(arcat(a), field, line);
        return SET_OK;
    }
    if (const setting_t *st = p.size() == 1 ? onesetting(name) : nullptr)
        name = st->name; // a label stands for the name
    for (const auto &[n, v] : listsettings())
        if (sameword(n, name)) {
            value = v;
            return SET_OK;
        }
    return SET_UNKNOWN;
}

int16_t applysetting(std::string_view name, const setvalue_t &value, std::string &why)
{
    // What the field holds already it keeps as it is, as Enter on an
    // unchanged field does: the rule is the typing's, and a value read
    // from the file may not be as the field would case it.
    setvalue_t now;
    if (value && getsetting(name, now) == SET_OK && now == value)
        return SET_OK;
    const std::vector<std::string_view> p = nameparts(name);
    if (p.size() == 1) {
        const setting_t *st = onesetting(name);
        if (!st)
            return SET_UNKNOWN;
        return st->kind == VK_COLOR ? setcolour(st->slot, value, why) : setmain(*st, value, why);
    }
    if (sameword(p[0], settingof(KW_DEFINEARC).name))
        return setarc(p, value, why);
    if (p.size() == 2 && sameword(p[0], settingof(KW_IGNOREFILE).name))
        if (int16_t n = numberof(p[1], MAX_IGNORES))
            return typed(value, settingof(KW_IGNOREFILE).rule, data.ignore[static_cast<std::size_t>(n - 1)], why);
    if (p.size() == 2 && sameword(p[0], settingof(KW_DEFINEPROTOCOL).name))
        if (int16_t n = numberof(p[1], MAX_PROTOS))
            return typed(value, settingof(KW_DEFINEPROTOCOL).rule, data.protocol[static_cast<std::size_t>(n - 1)].protocol,
                         why);
    return SET_UNKNOWN;
}

bool settingread(std::string_view name, const cfgwhere_t &where)
{
    const std::vector<std::string_view> p = nameparts(name);
    if (p.size() == 1) {
        const setting_t *st = onesetting(name);
        return st && where.key[static_cast<std::size_t>(st->key)] != 0;
    }
    if (sameword(p[0], settingof(KW_DEFINEARC).name)) {
        const setting_t *field;
        int16_t line;
        const int16_t a = arcfieldnamed(p, field, line) ? findarc(p[1]) : -1;
        if (a < 0)
            return false;
        // A field the block did not set may have stood after the stop,
        // unless another definition was read after this one.
        return !field || where.arckey[static_cast<std::size_t>(a)][static_cast<std::size_t>(field->key)] != 0 ||
               a + 1 < data.archives;
    }
    const int16_t n = p.size() == 2 ? numberof(p[1], MAX_PROTOS) : 0;
    if (n && sameword(p[0], settingof(KW_IGNOREFILE).name) && n <= MAX_IGNORES)
        return where.ignore[static_cast<std::size_t>(n - 1)] != 0;
    if (n && sameword(p[0], settingof(KW_DEFINEPROTOCOL).name))
        return where.protocol[static_cast<std::size_t>(n - 1)] != 0;
    return false;
}

std::vector<std::string> nearnames(std::string_view name)
{
    std::vector<std::pair<std::size_t, std::string>> scored;
    std::vector<std::string> names;
    for (const auto &[n, v] : listsettings())
        names.push_back(n);
    for (keyid_t k : PANELVIEW)
        names.push_back(std::string(settingof(KW_DEFINEARC).name) + ".TAG." + std::string(settingof(k).name));
    for (const std::string &n : names) {
        std::size_t d = editdistance(name, n);
        if (d <= std::max<std::size_t>(2, name.size() / 4))
            scored.emplace_back(d, n);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && out.size() < 5; ++i)
        if (std::find(out.begin(), out.end(), scored[i].second) == out.end())
            out.push_back(scored[i].second);
    return out;
}
