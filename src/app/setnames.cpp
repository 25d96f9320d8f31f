// What a change given on the command line names: an archiver by its tag
// (for --set-from), and an entry of a numbered list that closes up when
// saved (Protocol+=, Ignore.N past the first free one).
#include "app/setnames.h"

#include "app/settings.h"
#include "app/tell.h"
#include "config/cfgchar.h"
#include "config/data.h"
#include "config/table.h"
#include "platform/cp437.h"

#include <array>
#include <string_view>

namespace {

// A list whose entries are numbered, and close up when saved: an entry
// emptied, the ones after it move up.
struct slots_t {
    int16_t key;      // its keyword: the entries are named NAME.1, NAME.2...
    int16_t count;    // how many it holds
    const char *what; // for a message
};
constexpr slots_t SLOTS[] = {
    {KW_DEFINEPROTOCOL, MAX_PROTOS, "protocol lines"},
    {KW_IGNOREFILE, MAX_IGNORES, "extensions to ignore"},
};

// The list named `name` (letter case aside), or null.
const slots_t *slotsnamed(std::string_view name)
{
    for (const slots_t &l : SLOTS)
        if (sameword(name, settingof(l.key).name))
            return &l;
    return nullptr;
}

std::string slotname(const slots_t &l, int16_t n) { return settingname(l.key, static_cast<int16_t>(n - 1)); }

// Whether entry `n` (from 1) of `l` holds something now.
bool slotheld(const slots_t &l, int16_t n)
{
    setvalue_t v;
    return getsetting(slotname(l, n), v) == SET_OK && v && !v->empty();
}

// The number of the first entry of `l` that holds nothing, 0 when all hold something.
int16_t firstfree(const slots_t &l)
{
    for (int16_t n = 1; n <= l.count; ++n)
        if (!slotheld(l, n))
            return n;
    return 0;
}

// The entry of a list that `c` names by number (Protocol.7), into `l` and
// `n`; false for any other name.
bool slotof(const change_t &c, const slots_t *&l, int16_t &n)
{
    const std::size_t dot = c.name.find('.');
    l = dot == std::string::npos ? nullptr : slotsnamed(std::string_view(c.name).substr(0, dot));
    n = l ? numberof(std::string_view(c.name).substr(dot + 1), l->count) : 0;
    return n > 0;
}

// "Protocol.3" or "Protocol.3 to Protocol.5".
std::string slotrange(const slots_t &l, int16_t from, int16_t to)
{
    return slotname(l, from) + (from == to ? "" : " to " + slotname(l, to));
}

} // namespace

std::string asked(const change_t &c)
{
    if (!c.from.empty())
        return c.from + ": " + utf8forterminal(c.name);
    return (c.value ? "--set " : "--unset ") + utf8forterminal(c.name) + (c.append ? "+=" : "");
}

bool bytag(change_t &c, std::array<int16_t, MAX_ARCS + 1> &arcs, bool &skip)
{
    skip = false;
    const std::string_view arc = settingof(KW_DEFINEARC).name;
    if (c.name.size() <= arc.size() || !sameword(std::string_view(c.name).substr(0, arc.size()), arc) ||
        c.name[arc.size()] != '.')
        return true;
    const std::string rest = c.name.substr(arc.size() + 1);
    const std::size_t dot = rest.find('.');
    const int16_t n = numberof(std::string_view(rest).substr(0, dot), MAX_ARCS);
    if (!n)
        return true;
    if (dot != std::string::npos) { // a field
        if (arcs[static_cast<std::size_t>(n)])
            c.name = std::string(arc) + "." + std::to_string(arcs[static_cast<std::size_t>(n)]) + rest.substr(dot);
        return true;
    }
    std::string tag;
    if (!c.value || c.value->empty())
        return true; // an untagged one, or a removal: by number, as given
    if (!utf8tocp437exact(*c.value, tag))
        return false;
    for (int16_t a = 0; a < data.archives; ++a)
        if (isset(data.arcdata[static_cast<std::size_t>(a)].arctag) &&
            sameword(*data.arcdata[static_cast<std::size_t>(a)].arctag, tag)) {
            arcs[static_cast<std::size_t>(n)] = static_cast<int16_t>(a + 1);
            skip = true;
            return true;
        }
    arcs[static_cast<std::size_t>(n)] = static_cast<int16_t>(data.archives + 1);
    c.name = std::string(arc) + "." + std::to_string(data.archives + 1);
    return true;
}

void tellmoved(std::FILE *err, const std::string &where)
{
    for (const slots_t &l : SLOTS) {
        int16_t held = 0;
        // Runs of entries that move by the same count: from, to, by.
        std::vector<std::array<int16_t, 3>> runs;
        for (int16_t n = 1; n <= l.count; ++n) {
            if (!slotheld(l, n))
                continue;
            const int16_t by = static_cast<int16_t>(n - ++held);
            if (by == 0)
                continue;
            if (!runs.empty() && runs.back()[1] == n - 1 && runs.back()[2] == by)
                runs.back()[1] = n;
            else
                runs.push_back({n, n, by});
        }
        for (const auto &[from, to, by] : runs)
            std::fprintf(err, "zavuzed: %s%s move%s up to %s, as the %s close up when saved\n", where.c_str(),
                         slotrange(l, from, to).c_str(), from == to ? "s" : "",
                         slotrange(l, static_cast<int16_t>(from - by), static_cast<int16_t>(to - by)).c_str(), l.what);
    }
}

int slotchange(change_t &c, std::FILE *err, const std::string &where, std::vector<std::string> &added)
{
    const slots_t *list = nullptr;
    int16_t n = 0;
    if (c.append) {
        list = slotsnamed(c.name);
        if (!list) {
            std::fprintf(err, "zavuzed: %s%s: only a list takes +=: Protocol+= or Ignore+=\n", where.c_str(),
                         asked(c).c_str());
            return EXIT_USAGE;
        }
        if (!(n = firstfree(*list))) {
            std::fprintf(err, "zavuzed: %s%s: all %d %s hold something; nothing is saved\n", where.c_str(),
                         asked(c).c_str(), static_cast<int>(list->count), list->what);
            return 1;
        }
        const std::string given = asked(c);
        c.name = slotname(*list, n); // what a refusal of the value then names
        c.append = false;
        added.push_back(given + " takes " + c.name);
        return 0;
    }
    if (!c.value || c.value->empty() || !slotof(c, list, n) || slotheld(*list, n))
        return 0;
    // An entry past the first free one would not keep its number.
    if (const int16_t free = firstfree(*list); free && n > free) {
        std::fprintf(err,
                     "zavuzed: %s%s: %s is the first that holds nothing, and the %s close up when "
                     "saved; give %s, or %s+=; nothing is saved\n",
                     where.c_str(), asked(c).c_str(), slotname(*list, free).c_str(), list->what,
                     slotname(*list, free).c_str(), std::string(settingof(list->key).name).c_str());
        return 1;
    }
    return 0;
}

