#include "app/settings.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "screen/screen.h"
#include "screens/fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace {

constexpr int16_t SK_TEXT = 0, SK_FLAG = 1, SK_WAIT = 2;

// The main screen's settings, in its order, by the file's keywords.
struct mainsetting_t {
    std::string_view name;
    int16_t kind;
    fieldrule_t rule;
    text_t data_t::*text = nullptr;
    int16_t data_t::*flag = nullptr;
};
const mainsetting_t mains[] = {
    {keyword[KW_BBS], SK_TEXT, RULE_NAME, &data_t::bbs},
    {keyword[KW_SYSOP], SK_TEXT, RULE_NAME, &data_t::sysop},
    {keyword[KW_TEMPPATH], SK_TEXT, RULE_PATH, &data_t::temppath},
    {keyword[KW_WORKPATH], SK_TEXT, RULE_PATH, &data_t::workpath},
    {keyword[KW_USEANSI], SK_FLAG, {}, nullptr, &data_t::ansi},
    {keyword[KW_ANSIMENU], SK_TEXT, RULE_PATH, &data_t::ansimenu},
    {keyword[KW_TXTMENU], SK_TEXT, RULE_PATH, &data_t::txtmenu},
    {keyword[KW_CLEARSCREEN], SK_FLAG, {}, nullptr, &data_t::clearscreen},
    {keyword[KW_DETECTWAIT], SK_WAIT, RULE_WAIT},
    {keyword[KW_RECURSE], SK_FLAG, {}, nullptr, &data_t::recurse},
};

// An archiver's fields in the order of its panel, by the file's keywords.
struct arcfield_t {
    std::string_view name;
    fieldrule_t rule;
    text_t arc_t::*text = nullptr;
    cmd_t arc_t::*cmd = nullptr;
};
const arcfield_t arcfields[] = {
    {keyword[KW_ARCCOMMENT], RULE_ARCTEXT, &arc_t::descr},
    {keyword[KW_IDENT], RULE_ARCTEXT, &arc_t::ident},
    {keyword[KW_ARCCMD], RULE_ARCCMD, nullptr, &arc_t::arccmd},
    {keyword[KW_UNARCCMD], RULE_ARCCMD, nullptr, &arc_t::unarccmd},
    {keyword[KW_TESTCMD], RULE_ARCCMD, nullptr, &arc_t::testcmd},
    {keyword[KW_COMMENTCMD], RULE_ARCCMD, nullptr, &arc_t::commentcmd},
    {keyword[KW_CREATES], RULE_TAG, &arc_t::createsext},
};

constexpr std::string_view JOIN = " | "; // between the lines of a command

arc_t &arcat(int16_t a) { return data.arcdata[static_cast<std::size_t>(a)]; }

// The number 1..most that `s` is, or 0.
int16_t numberof(std::string_view s, int16_t most)
{
    int n = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && n >= 1 && n <= most ? static_cast<int16_t>(n) : 0;
}

// The archiver `t` names, by number or by tag (letter case aside); -1 for none.
int16_t findarc(std::string_view t)
{
    if (int16_t n = numberof(t, data.archives))
        return static_cast<int16_t>(n - 1);
    for (int16_t a = 0; a < data.archives; ++a)
        if (isset(arcat(a).arctag) && sameword(*arcat(a).arctag, t))
            return a;
    return -1;
}

// Whether `tag` can stand in a name: no blank, dot or "=" that would
// split it, nor a control code, and not all digits, which are a number.
bool keyword(std::string_view tag)
{
    auto splits = [](char c) { return static_cast<uint8_t>(c) <= ' ' || c == '.' || c == '=' || c == 0x7F; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return std::none_of(tag.begin(), tag.end(), splits) && !std::all_of(tag.begin(), tag.end(), digit);
}

// How an archiver is named in a setting's name: its tag where that names
// it alone, else its number.
std::string arckey(int16_t a)
{
    const text_t &tag = arcat(a).arctag;
    if (isset(tag) && keyword(*tag) && findarc(*tag) == a)
        return "Arc." + *tag;
    return "Arc." + std::to_string(a + 1);
}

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

std::vector<std::string_view> parts(std::string_view name)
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
    if (!typedinto(*value, rule.len, rule.type, text, why))
        return refuse(why, std::string(what) + " " + why);
    out = text.empty() ? text_t{} : text_t{std::move(text)}; // an emptied field holds nothing
    return SET_OK;
}

int16_t setmain(const mainsetting_t &m, const setvalue_t &value, std::string &why)
{
    switch (m.kind) {
    case SK_TEXT:
        return typed(value, m.rule, data.*m.text, why);
    case SK_FLAG:
        if (!value || sameword(*value, "no"))
            data.*m.flag = 0;
        else if (sameword(*value, "yes"))
            data.*m.flag = 1;
        else
            return refuse(why, "the value is neither yes nor no");
        return SET_OK;
    default: { // the time-out
        text_t t;
        if (typed(value, m.rule, t, why) != SET_OK)
            return SET_REFUSED;
        data.detectwait = static_cast<int16_t>(t ? std::strtol(t->c_str(), nullptr, 10) : 0);
        return SET_OK;
    }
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
int16_t setcommand(cmd_t &c, int16_t line, const setvalue_t &value, std::string &why)
{
    if (line > 0) {
        if (typed(value, RULE_ARCCMD, c.cmd[static_cast<std::size_t>(line - 1)], why) != SET_OK)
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
            if (typed(std::string(rest.substr(0, at)), RULE_ARCCMD, t, why, what) != SET_OK)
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
// names none.
bool arcname(const std::vector<std::string_view> &p, const arcfield_t *&field, int16_t &line)
{
    field = nullptr;
    line = 0;
    if (p.size() < 2 || p.size() > 4 || p[1].empty())
        return false;
    if (p.size() == 2)
        return true;
    for (const arcfield_t &f : arcfields)
        if (sameword(f.name, p[2]))
            field = &f;
    if (p.size() == 4 && field && field->cmd)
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
    return typed(std::string(t), RULE_TAG, out.arctag, why, "the new archiver's tag");
}

// The field or line of `arc` that `field` and `line` name, set to `value`.
int16_t setarcfield(arc_t &arc, const arcfield_t *field, int16_t line, const setvalue_t &value, std::string &why)
{
    if (!field)
        return typed(value, RULE_TAG, arc.arctag, why);
    if (field->cmd)
        return setcommand(arc.*field->cmd, line, value, why);
    return typed(value, field->rule, arc.*field->text, why);
}

// The value of the field or line of `arc` that `field` and `line` name.
setvalue_t arcvalue(const arc_t &arc, const arcfield_t *field, int16_t line)
{
    if (!field)
        return arc.arctag;
    if (!field->cmd)
        return arc.*field->text;
    const cmd_t &c = arc.*field->cmd;
    if (line == 0)
        return joined(c);
    return line <= c.lines ? c.cmd[static_cast<std::size_t>(line - 1)] : std::nullopt;
}

// Arc.T, Arc.T.Field, Arc.T.Field.L. The change is made on a copy, so that
// a refused value leaves the definitions as they were.
int16_t setarc(const std::vector<std::string_view> &p, const setvalue_t &value, std::string &why)
{
    const arcfield_t *field;
    int16_t line;
    if (!arcname(p, field, line))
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

std::size_t distance(std::string_view a, std::string_view b)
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

std::vector<std::string> splitcrlf(const std::string &text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// One line of a diff: kept (' '), removed ('-') or added ('+'), with
// where it stands before and after.
struct edit_t {
    char op;
    std::size_t ai, bi;
};

// The lines of `a` and `b` as kept, removed and added ones, the fewest
// changes first removed, then added, as diff gives them.
std::vector<edit_t> lineedits(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    // Lines alike at both ends need no table: a set changes a few lines of a
    // file that may hold many.
    std::size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const std::size_t n = a.size() - tail, m = b.size() - tail;
    // The longest common subsequence of the lines between, from the ends.
    const std::size_t cols = m - head + 1;
    std::vector<uint32_t> lcs((n - head + 1) * cols, 0);
    auto at = [&](std::size_t i, std::size_t j) -> uint32_t & { return lcs[(i - head) * cols + (j - head)]; };
    for (std::size_t i = n; i-- > head;)
        for (std::size_t j = m; j-- > head;)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<edit_t> edits;
    for (std::size_t i = 0; i < head; ++i)
        edits.push_back({' ', i, i});
    for (std::size_t i = head, j = head; i < n || j < m;) {
        if (i < n && j < m && a[i] == b[j])
            edits.push_back({' ', i++, j++});
        else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1)))
            edits.push_back({'-', i++, j});
        else
            edits.push_back({'+', i, j++});
    }
    for (std::size_t t = 0; t < tail; ++t)
        edits.push_back({' ', n + t, m + t});
    return edits;
}

// The hunk of the change at edits[k] onto `out`: from CONTEXT lines before
// it to CONTEXT after the last change that follows within twice that.
// Returns where the hunk ends.
std::size_t addhunk(std::string &out, const std::vector<edit_t> &edits, std::size_t k,
                    const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    constexpr std::size_t CONTEXT = 3;
    const std::size_t start = k >= CONTEXT ? k - CONTEXT : 0;
    std::size_t end = k;
    for (std::size_t gap = 0; end < edits.size() && gap <= 2 * CONTEXT; ++end)
        gap = edits[end].op == ' ' ? gap + 1 : 0;
    while (end > k && edits[end - 1].op == ' ')
        --end;
    end = std::min(edits.size(), end + CONTEXT);
    std::size_t acount = 0, bcount = 0;
    for (std::size_t e = start; e < end; ++e) {
        acount += edits[e].op != '+';
        bcount += edits[e].op != '-';
    }
    // An empty side is named by the line before it, as diff does.
    out += "@@ -" + std::to_string(edits[start].ai + (acount ? 1 : 0)) + "," + std::to_string(acount) + " +" +
           std::to_string(edits[start].bi + (bcount ? 1 : 0)) + "," + std::to_string(bcount) + " @@\n";
    for (std::size_t e = start; e < end; ++e)
        out += edits[e].op + (edits[e].op == '+' ? b[edits[e].bi] : a[edits[e].ai]) + "\n";
    return end;
}

} // namespace

std::vector<std::pair<std::string, setvalue_t>> listsettings()
{
    std::vector<std::pair<std::string, setvalue_t>> out;
    for (const mainsetting_t &m : mains) {
        if (m.kind == SK_TEXT)
            out.emplace_back(m.name, data.*m.text);
        else if (m.kind == SK_FLAG)
            out.emplace_back(m.name, data.*m.flag ? "yes" : "no");
        else
            out.emplace_back(m.name, std::to_string(data.detectwait));
    }
    for (int16_t slot : COLORORDER)
        out.emplace_back(colorkeyword(slot), std::string(colors[static_cast<std::size_t>(data.color[static_cast<std::size_t>(slot)])]));
    for (int16_t a = 0; a < data.archives; ++a) {
        out.emplace_back("Arc." + std::to_string(a + 1), arcat(a).arctag);
        const std::string key = arckey(a);
        for (const arcfield_t &f : arcfields)
            out.emplace_back(key + "." + std::string(f.name), arcvalue(arcat(a), &f, 0));
    }
    for (int16_t i = 0; i < MAX_IGNORES; ++i)
        out.emplace_back("Ignore." + std::to_string(i + 1), data.ignore[static_cast<std::size_t>(i)]);
    for (int16_t i = 0; i < MAX_PROTOS; ++i)
        out.emplace_back("Protocol." + std::to_string(i + 1), data.protocol[static_cast<std::size_t>(i)].protocol);
    return out;
}

int16_t getsetting(std::string_view name, setvalue_t &value)
{
    const std::vector<std::string_view> p = parts(name);
    if (sameword(p[0], "Arc")) {
        const arcfield_t *field;
        int16_t line;
        const int16_t a = arcname(p, field, line) ? findarc(p[1]) : -1;
        if (a < 0)
            return SET_UNKNOWN;
        value = arcvalue(arcat(a), field, line);
        return SET_OK;
    }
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
    const std::vector<std::string_view> p = parts(name);
    if (p.size() == 1) {
        for (const mainsetting_t &m : mains)
            if (sameword(m.name, name))
                return setmain(m, value, why);
        for (int16_t slot = 0; slot < MAX_COLORSLOTS; ++slot)
            if (sameword(colorkeyword(slot), name))
                return setcolour(slot, value, why);
        return SET_UNKNOWN;
    }
    if (sameword(p[0], "Arc"))
        return setarc(p, value, why);
    if (p.size() == 2 && sameword(p[0], "Ignore"))
        if (int16_t n = numberof(p[1], MAX_IGNORES))
            return typed(value, RULE_TAG, data.ignore[static_cast<std::size_t>(n - 1)], why);
    if (p.size() == 2 && sameword(p[0], "Protocol"))
        if (int16_t n = numberof(p[1], MAX_PROTOS))
            return typed(value, RULE_PROTOCOL, data.protocol[static_cast<std::size_t>(n - 1)].protocol, why);
    return SET_UNKNOWN;
}

std::vector<std::string> nearnames(std::string_view name)
{
    std::vector<std::pair<std::size_t, std::string>> scored;
    std::vector<std::string> names;
    for (const auto &[n, v] : listsettings())
        names.push_back(n);
    for (const arcfield_t &f : arcfields)
        names.push_back("Arc.TAG." + std::string(f.name));
    for (const std::string &n : names) {
        std::size_t d = distance(name, n);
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

std::string unifieddiff(const std::string &before, const std::string &after, const std::string &label)
{
    const std::vector<std::string> a = splitcrlf(before), b = splitcrlf(after);
    const std::vector<edit_t> edits = lineedits(a, b);
    std::string out;
    for (std::size_t k = 0; k < edits.size();) {
        if (edits[k].op == ' ') {
            ++k;
            continue;
        }
        if (out.empty())
            out = "--- " + label + "\n+++ " + label + " (after the changes)\n";
        k = addhunk(out, edits, k, a, b);
    }
    return out;
}
