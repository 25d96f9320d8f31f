/*
 * Turns a dotted setting name into a key and a 0-based index, then prints the explanation of that
 * entry, or of every entry when no name is given. The configuration is read into a session first,
 * because the explanations draw on what that read found. Name lookup changes nothing but its two
 * output arguments, and these count only when it returns true. Help goes to one stream and
 * complaints to the other, so a stopped read or an unknown name never mixes into the help text.
 */
#include "app/explaincli.h"

#include "app/driver.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/tell.h"
#include "config/cfgchar.h"
#include "config/explain.h"
#include "platform/cp437.h"
#include "platform/wraptext.h"
#include "screen/msgwin.h"

#include <vector>

#include <sys/stat.h>

namespace {


// The archiver `t` names: by tag or number among those defined, else by
// a number of a slot still free.
int16_t arcnamed(std::string_view t)
{
    // A `numberof` result of 0 means no valid number and becomes -1 here, which `arcsetting`
    // rejects. With two archivers defined, "3" matches neither and gives slot 2.
    const int16_t a = findarc(t);
    return a >= 0 ? a : static_cast<int16_t>(numberof(t, MAX_ARCS) - 1);
}

// Arc.T, Arc.T.Field, Arc.T.Field.L.
bool arcsetting(const std::vector<std::string_view> &p, int16_t &key, int16_t &index)
{
    // The size test must come first, since it guards `p[1]`. `index` is assigned even when the
    // name is then refused.
    if (p.size() < 2 || p.size() > 4 || (index = arcnamed(p[1])) < 0)
        return false;
    if (p.size() == 2) {
        key = KW_DEFINEARC;
        return true;
    }
    for (keyid_t k : PANELVIEW)
        if (namedby(settingof(k), p[2])) {
            key = k;
            // The first field that matches decides. A fourth part is accepted only for a command
            // and only as a valid line number, which is checked but not passed back: Arc.1.Field.2
            // gives the same key and index as Arc.1.Field.
            return p.size() == 3 || (settingof(k).command && numberof(p[3], MAX_LINES) > 0);
        }
    return false;
}

// The text for `out`: each paragraph wrapped as the help window wraps it, in UTF-8.
void put(std::FILE *out, const std::string &text)
{
    // Wrapping comes before the conversion, while each character is still one byte; in UTF-8 a
    // line may hold more bytes than columns.
    for (std::string_view para : splitlines(text))
        for (const std::string &l : wraptext(para, HELPTEXTW))
            std::fprintf(out, "%s\n", cp437toutf8(l).c_str());
}

void putall(std::FILE *out, const readinfo_t &info, const drives_t &drives)
{
    auto each = [out, &info, &drives](auto view, int16_t index) {
        for (keyid_t k : view) {
            std::fputc('\n', out);
            put(out, explaintext(k, index, info, drives));
        }
    };
    // Keeps a blank line from opening the output; every later entry and door puts one before
    // itself.
    bool first = true;
    for (keyid_t k : MAINVIEW) {
        if (!first)
            std::fputc('\n', out);
        first = false;
        put(out, explaintext(k, 0, info, drives));
    }
    for (const door_t &d : DOORS) {
        std::fputc('\n', out);
        put(out, explainscreen(d.screen));
        switch (d.screen) {
        case ON_COLORS:
            each(COLORVIEW, 0);
            break;
        case ON_ARCLIST:
            each(std::array<keyid_t, 1>{KW_DEFINEARC}, -1);
            each(PANELVIEW, -1);
            break;
        case ON_IGNORE:
            each(std::array<keyid_t, 1>{KW_IGNOREFILE}, -1);
            break;
        // Any screen without a case of its own lands here, so a new door needs its own case or it
        // is listed with the protocol entry.
        default:
            each(std::array<keyid_t, 1>{KW_DEFINEPROTOCOL}, -1);
            break;
        }
    }
}

} // namespace

bool explainednamed(std::string_view name, int16_t &key, int16_t &index)
{
    const std::vector<std::string_view> p = nameparts(name);
    index = 0;
    if (p.size() == 1) {
        // The views are copied into vectors so that one loop can take both. The main screen is
        // searched first and wins where a name fits both.
        for (const auto &view : {std::vector<keyid_t>(MAINVIEW.begin(), MAINVIEW.end()),
                                 std::vector<keyid_t>(COLORVIEW.begin(), COLORVIEW.end())})
            for (keyid_t k : view)
                if (namedby(settingof(k), name)) {
                    key = k;
                    return true;
                }
        return false;
    }
    if (sameword(p[0], settingof(KW_DEFINEARC).name))
        return arcsetting(p, key, index);
    for (keyid_t k : {KW_IGNOREFILE, KW_DEFINEPROTOCOL}) {
        const int16_t most = k == KW_IGNOREFILE ? MAX_IGNORES : MAX_PROTOS;
        if (p.size() == 2 && sameword(p[0], settingof(k).name) && numberof(p[1], most)) {
            key = k;
            // Users count from 1 and the index from 0: Ignore.8 gives 7.
            index = static_cast<int16_t>(numberof(p[1], most) - 1);
            return true;
        }
    }
    return false;
}

int explainconfig(const std::string &name, const std::optional<std::string> &setting, std::FILE *out, std::FILE *err,
                  const drives_t &drives)
{
    session_t s;
    s.name = name;
    readsession(s);
    // A stopped read is only reported; the help still follows and the exit status is not affected.
    if (const std::string line = stopline(s); !line.empty())
        std::fprintf(err, "zavuzed: %s\nzavuzed: %s\n", line.c_str(),
                     s.info.incomplete ? "reading stopped at that line: the values after it are the defaults"
                                       : "the values are the defaults");
    if (!setting) {
        putall(out, s.info, drives);
        // `put` ignores write errors, so a full disk or closed pipe turns into a failing status
        // only here.
        return outputdone(out, 0);
    }
    std::string cp437;
    int16_t key = 0, index = 0;
    if (!utf8tocp437exact(*setting, cp437) || !explainednamed(cp437, key, index)) {
        std::fprintf(err, "zavuzed: no setting is named '%s'", utf8forterminal(*setting).c_str());
        const std::vector<std::string> near = nearnames(cp437);
        for (std::size_t i = 0; i < near.size(); ++i)
            std::fprintf(err, "%s%s", i ? ", " : "; did you mean ", cp437toutf8(near[i]).c_str());
        std::fputs(near.empty() ? "; zavuzed --explain shows them all\n" : "?\n", err);
        // A file given right after the option is taken as a setting name; if such a path exists,
        // the hint shows how to give it as a PLACE.
        struct stat st;
        if (::stat(setting->c_str(), &st) == 0)
            std::fprintf(err, "zavuzed: every setting at a PLACE: zavuzed --explain ./%s\n", utf8forterminal(*setting).c_str());
        return EXIT_USAGE;
    }
    put(out, explaintext(key, index, s.info, drives));
    return outputdone(out, 0);
}
