// The runs for scripts: --list, --get, and --set/--unset with --dry-run
// and --force. A set reads the file as the editor does, applies every
// change under the field editor's rules, and saves through the editor's
// own save, or writes nothing at all.

#include "app/scripting.h"

#include "app/copies.h"
#include "app/driver.h"
#include "app/linediff.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/tell.h"
#include "config/data.h"
#include "config/paths.h"
#include "config/readcfg.h"
#include "config/save.h"
#include "config/cfgchar.h"
#include "config/table.h"
#include "config/writecfg.h"
#include "platform/cp437.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the sysop gave for a setting, in their words: "--set NAME",
// "--set NAME+=" or "--unset NAME".
std::string asked(const change_t &c)
{
    if (!c.from.empty())
        return c.from + ": " + utf8forterminal(c.name);
    return (c.value ? "--set " : "--unset ") + utf8forterminal(c.name) + (c.append ? "+=" : "");
}

// A line of --list names an archiver by its number in the file it was
// listed from; here it stands for the archiver of the same tag. Arc.N=TAG
// maps N to the archiver tagged TAG, made at the end where none is (the
// name given then is the new one's number, whatever TAG holds), and
// becomes no change where one is; Arc.N.FIELD after it names that one.
// `arcs` holds each N mapped so far (0: none). False where the tag cannot
// be CP437.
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

std::string slotname(const slots_t &l, int16_t n)
{
    return std::string(settingof(l.key).name) + "." + std::to_string(n);
}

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

// The entries of each list that the save's closing up moves, on `err`
// after `where`: those after an entry emptied move up.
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

// Says on `err` why the settings read are not all the file's, if they are not.
void tellstop(const session_t &s, std::FILE *err)
{
    const std::string line = stopline(s);
    if (line.empty())
        return;
    std::fprintf(err, "zavuzed: %s\n", line.c_str());
    std::fputs(s.info.incomplete ? "zavuzed: reading stopped at that line: the settings after it are the defaults\n"
                                 : "zavuzed: the settings are the defaults\n",
               err);
}

// Whether the value of `name` is the file's: a file read whole (or none
// at all, whose values are the defaults by right) has every value.
bool reached(const session_t &s, const std::string &name)
{
    return !s.info.incomplete || s.info.line == 0 || settingread(name, s.info.where);
}

// Why a value is not the file's.
std::string notread(const session_t &s)
{
    return "not read: reading stopped at line " + std::to_string(s.info.line) + ", before this setting";
}

// "--unknown name" and the names near it, after `where`.
void tellunknown(const std::string &name, std::FILE *err, const std::string &where = "")
{
    std::fprintf(err, "zavuzed: %sno setting is named '%s'", where.c_str(), utf8forterminal(name).c_str());
    const std::vector<std::string> near = nearnames(name);
    for (std::size_t i = 0; i < near.size(); ++i)
        std::fprintf(err, "%s%s", i ? ", " : "; did you mean ", cp437toutf8(near[i]).c_str());
    std::fputs(near.empty() ? "; zavuzed --list shows them all\n" : "?\n", err);
}

// Whether a set may go on from what was read; if not, says why on `err`.
// A set writes the whole file from what was read, so whatever was not read
// would be lost to it: with `force` the save goes on and keeps the file as
// it was, as the editor's save does.
bool maysave(const session_t &s, bool force, std::FILE *err)
{
    const std::string line = stopline(s);
    if (line.empty())
        return true;
    std::fprintf(err, "zavuzed: %s\n", line.c_str());
    if (!s.info.notfile.empty()) {
        std::fputs("zavuzed: nothing is saved: it is no file to replace\n", err);
        return false;
    }
    const std::string what = s.info.incomplete  ? "reading stopped at that line, so the settings after it would be lost"
                             : s.info.path.empty() ? "no file was found, so a new one would be written"
                                                   : "it could not be read, so its settings would be lost";
    if (force) {
        std::fprintf(err, "zavuzed: %s; saving anyway (--force)\n", what.c_str());
        return true;
    }
    std::fprintf(err, "zavuzed: %s; nothing is saved (--force saves anyway%s)\n", what.c_str(),
                 s.info.path.empty() ? "" : ", keeping the file as it was beside it");
    return false;
}

// Whether `s` is well-formed UTF-8 throughout, as a value on the command line must be.
bool wellformed(std::string_view s)
{
    std::string pend;
    char32_t u;
    for (char ch : s) {
        const auto b = static_cast<uint8_t>(ch);
        if (!pend.empty()) {
            if (utf8step(pend, b, u) == U8_BAD)
                return false;
        } else if (b >= 0x80) {
            if (!utf8lead(b))
                return false;
            pend += ch;
        }
    }
    return pend.empty();
}

// Where `c` names an entry of a list: NAME+= made the first free entry's
// name (what it took added to `added`), and a number past the first free
// one refused. Returns 0, or the exit status, said on `err` after `where`.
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

// The value of `c` in CP437, into `value` (absent for an unset). Returns
// 0, or 1 for a value not valid UTF-8 or with a character CP437 lacks,
// said on `err` after `where`.
int cp437value(const change_t &c, setvalue_t &value, std::FILE *err, const std::string &where)
{
    if (!c.value)
        return 0;
    // Control codes are the field rule's to refuse, in its words.
    std::string cp437;
    const bool control = std::any_of(c.value->begin(), c.value->end(),
                                     [](char ch) { return static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F; });
    if (!wellformed(*c.value)) {
        std::fprintf(err, "zavuzed: %s%s: the value is not valid UTF-8; nothing is saved\n", where.c_str(),
                     asked(c).c_str());
        return 1;
    }
    if (!control && !utf8tocp437exact(*c.value, cp437)) {
        std::fprintf(err,
                     "zavuzed: %s%s: the value has a character the file's character set, CP437, has no "
                     "byte for; nothing is saved\n",
                     where.c_str(), asked(c).c_str());
        return 1;
    }
    value = control ? *c.value : std::move(cp437);
    return 0;
}

// Every change in order, into `data`: the first refused or unknown one
// stops them all, said on `err` after `where` (the file's "PATH: " when
// there are several). Returns 0, or the exit status.
int applyall(const std::vector<change_t> &changes, std::FILE *err, const std::string &where)
{
    std::vector<std::string> added; // what each += took, said once every change is in
    std::array<int16_t, MAX_ARCS + 1> arcs{};
    for (const change_t &given : changes) {
        change_t c = given;
        bool skip = false;
        if (!c.from.empty() && !bytag(c, arcs, skip)) {
            std::fprintf(err,
                         "zavuzed: %s%s: the value has a character the file's character set, CP437, has no byte "
                         "for; nothing is saved\n",
                         where.c_str(), asked(c).c_str());
            return 1;
        }
        if (skip)
            continue;
        setvalue_t value;
        if (int status = slotchange(c, err, where, added); status || (status = cp437value(c, value, err, where)))
            return status;
        // Names are CP437 too, where a tag is part of one.
        std::string name, why;
        const int16_t r = utf8tocp437exact(c.name, name) ? applysetting(name, value, why) : SET_UNKNOWN;
        if (r == SET_UNKNOWN) {
            tellunknown(c.name, err, where);
            return EXIT_USAGE;
        }
        if (r == SET_REFUSED) {
            std::fprintf(err, "zavuzed: %s%s: %s; nothing is saved\n", where.c_str(), asked(c).c_str(),
                         cp437toutf8(why).c_str());
            return 1;
        }
    }
    for (const std::string &a : added)
        std::fprintf(err, "zavuzed: %s%s\n", where.c_str(), a.c_str());
    tellmoved(err, where);
    return 0;
}

// The temporary file of a save in progress goes when the run is stopped.
void onfatal(int sig)
{
    droptemp();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

struct fences_t {
    static constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction old[std::size(SIGNALS)];
    fences_t()
    {
        struct sigaction sa{};
        sa.sa_handler = onfatal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
            sigaction(SIGNALS[i], &sa, &old[i]);
    }
    ~fences_t()
    {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
            sigaction(SIGNALS[i], &old[i], nullptr);
    }
};

// Says each of `told` on `err`, a line each, made safe for a terminal.
void tellall(const std::vector<std::string> &told, std::FILE *err)
{
    for (const std::string &t : told)
        std::fprintf(err, "zavuzed: %s\n", utf8forterminal(t).c_str());
}

// The editor's save of `data` for `s`, its messages on `err` (without the
// count of warnings unless `count`). Where the file changed since it was
// read, only `force` saves, keeping that version as F10 "save anyway"
// does. Returns the exit status.
int saveset(session_t &s, bool force, std::FILE *err, const drives_t &drives, bool count)
{
    fences_t fences;
    const saveresult_t r = saveconfig(s, [force](const fileid_t &, const keepplan_t &) { return force; });
    tellall(savetold(s, r), err);
    switch (r.end) {
    case SAVE_DONE:
    case SAVE_RACED:
        tellend(err, s, drives, count);
        return 0;
    case SAVE_DECLINED:
        std::fputs("zavuzed: --force saves anyway, keeping what it holds now beside it\n", err);
        if (!s.kept.empty()) // an earlier try kept the version read
            tellend(err, s, drives, count);
        return 1;
    case SAVE_UNCONFIRMED:
    case SAVE_NOTMADE:
    case SAVE_CHANGED:
    case SAVE_FAILED:
        break;
    }
    tellend(err, s, drives, count);
    return 1;
}

// The bytes `path` holds now, "" where it holds none that can be read.
std::string bytesnow(const std::string &path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        !readchunks(fd, [&](std::string_view b) { bytes += b; }))
        bytes.clear();
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// --dry-run: the save without its last step. The diff from the file's
// bytes as they stand to the text a save would write, on `out`, then the
// copies it would keep; the refusal it would give on `err`.
int dryset(session_t &s, bool force, std::FILE *out, std::FILE *err)
{
    const std::string to = savetarget(s);
    const std::string before = bytesnow(to);
    // All of it CP437, as --print gives the text, the name too.
    const std::string after = s.text ? *s.text : configtext();
    std::fputs(cp437foroutput(out, unifieddiff(before, after, utf8tocp437(utf8forterminal(savepath(s))))).c_str(), out);
    const saveresult_t r = saveconfig(s, [force](const fileid_t &, const keepplan_t &) { return force; }, true);
    if (r.end != SAVE_DONE) {
        tellall(savetold(s, r), err);
        if (r.end == SAVE_DECLINED)
            std::fputs("zavuzed: --force saves anyway, keeping what it holds now beside it\n", err);
        return outputdone(out, 1);
    }
    for (const kept_t &k : r.kept)
        std::fprintf(out, "%s would be kept (%s)\n", utf8forterminal(fullpath(k.path)).c_str(), keptwords(s, k).c_str());
    return outputdone(out, 0);
}

// --skip-bad-lines: where reading stopped at a bad line, the file read
// again on past every bad line, which alone are dropped, each named on
// `err`; the copy the save keeps of the file names them too. What stopped
// reading for another reason (an end-of-file mark, a file too large) is
// left as it was, for maysave to refuse.
void readonpast(session_t &s, std::FILE *err)
{
    readinfo_t &i = s.info;
    if (!i.incomplete || !i.bytes)
        return;
    const data_t stopped = data;
    cleardata();
    readinfo_t on;
    readconfigtext(*i.bytes, &on, true);
    if (on.skipped.empty()) {
        data = stopped;
        return;
    }
    const std::string path = utf8forterminal(fullpath(i.path));
    std::string lines;
    for (std::size_t n = 0; n < on.skipped.size(); ++n) {
        const badline_t &b = on.skipped[n];
        std::fprintf(err, "zavuzed: %s:%d: dropped: %s\n", path.c_str(), static_cast<int>(b.line),
                     cp437toutf8(badreason(b)).c_str());
        lines += (n == 0 ? "" : n + 1 == on.skipped.size() ? " and " : ", ") + std::to_string(b.line);
    }
    i.where = on.where;
    i.incomplete = false;
    i.line = 0;
    i.reason.clear();
    i.word.clear();
    s.keepread = true;
    s.keepwhy = std::string("the file as it was, with the bad line") + (on.skipped.size() > 1 ? "s " : " ") + lines +
                " that the save dropped";
}

// "PATH:" of the file `s` read (or would save, where none was read), as
// grep names the file of a line; "" unless `named`.
std::string fileprefix(const session_t &s, bool named)
{
    if (!named)
        return "";
    return utf8forterminal(s.info.path.empty() ? savepath(s) : fullpath(s.info.path)) + ":";
}

// Reads `s`, and applies every change of `run` to what was read, as a set
// does before its save; what it refuses is said on `err`, naming the file
// where `named`. Returns 0, or the exit status.
int readandapply(session_t &s, const setrun_t &run, std::FILE *err, bool named)
{
    readsession(s);
    if (run.skipbad)
        readonpast(s, err);
    if (!maysave(s, run.force, err))
        return 1;
    const std::string where = fileprefix(s, named);
    return applyall(run.changes, err, where.empty() ? "" : where + " ");
}

// What a set does once every change is in `data`: the dry run's diff, or
// the save, or nothing where the text would not change.
int finishset(session_t &s, const setrun_t &run, std::FILE *out, std::FILE *err, const drives_t &drives)
{
    if (configtext() == s.readtext && run.dryrun) // nothing changed: nothing would be written
        return run.check ? checkconfig(s.name, out, drives, run.strict) : 0;
    if (run.dryrun) {
        const int status = dryset(s, run.force, out, err);
        return status || !run.check ? status : checktext(savepath(s), configtext(), out, drives, run.strict);
    }
    if (configtext() == s.readtext) {
        // Nothing to write; but an earlier run's save may not be on disk yet.
        const std::string why = syncsaved(savetarget(s));
        if (why.empty())
            return run.check ? checkconfig(s.name, out, drives, run.strict) : 0;
        std::fprintf(err, "zavuzed: %s holds these settings, but ZAVUZED could not confirm them on disk: %s\n",
                     utf8forterminal(savepath(s)).c_str(), utf8forterminal(why).c_str());
        return 1;
    }
    const int status = saveset(s, run.force, err, drives, !run.check);
    // The warnings of what the save wrote, at its lines.
    if (run.check && !s.saved.empty())
        return worst(status, checktext(s.saved, configtext(), out, drives, run.strict));
    return status;
}

// One file of a set over several: what was read and the record changed,
// and its directory, to save it from.
struct setfile_t {
    session_t s;
    data_t record;
    int dir = -1;
    std::string path; // the full path a save writes, to find a file given twice
};

} // namespace

int listconfig(const std::string &name, std::FILE *out, std::FILE *err, bool named)
{
    session_t s;
    s.name = name;
    readsession(s);
    tellstop(s, err);
    const std::string prefix = fileprefix(s, named);
    for (const auto &[n, v] : listsettings()) {
        // A value reading did not reach is no value of the file's: marked
        // as a comment, which --set-from passes over.
        if (!reached(s, n))
            std::fprintf(out, "%s#%s: %s\n", prefix.c_str(), cp437toutf8(n).c_str(), notread(s).c_str());
        else
            std::fprintf(out, "%s%s=%s\n", prefix.c_str(), cp437toutf8(n).c_str(), v ? cp437toutf8(*v).c_str() : "");
    }
    return outputdone(out, 0);
}

int getconfig(const std::string &name, const std::string &setting, std::FILE *out, std::FILE *err, bool named)
{
    session_t s;
    s.name = name;
    readsession(s);
    tellstop(s, err);
    setvalue_t value;
    std::string cp437;
    // A name with characters CP437 lacks can be no setting's.
    if (!utf8tocp437exact(setting, cp437) || getsetting(cp437, value) == SET_UNKNOWN) {
        tellunknown(setting, err);
        return EXIT_USAGE;
    }
    if (!reached(s, cp437)) {
        std::fprintf(err, "zavuzed: %s: %s\n", utf8forterminal(setting).c_str(), notread(s).c_str());
        return EXIT_NOTREAD;
    }
    if (!value)
        return 1;
    std::fprintf(out, "%s%s\n", fileprefix(s, named).c_str(), cp437toutf8(*value).c_str());
    return outputdone(out, 0);
}

int setconfig(const std::string &name, const setrun_t &run, std::FILE *out, std::FILE *err, const drives_t &drives)
{
    session_t s;
    s.name = name;
    if (int status = readandapply(s, run, err, false))
        return status;
    return finishset(s, run, out, err, drives);
}

int setplaces(const std::vector<std::string> &places, const setrun_t &run, std::FILE *out, std::FILE *err,
              const drives_t &drives)
{
    if (places.size() < 2)
        return eachplace(places, [&](const std::string &name, bool) { return setconfig(name, run, out, err, drives); });
    // Every file read and changed first: one that refuses saves none.
    std::vector<setfile_t> files;
    int status = eachplace(places, [&](const std::string &name, bool named) {
        setfile_t &f = files.emplace_back();
        f.s.name = name;
        const int r = readandapply(f.s, run, err, named);
        f.record = data;
        f.path = savepath(f.s);
        f.dir = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (f.dir < 0) {
            std::fprintf(err, "zavuzed: %s: cannot open its directory: %s\n", utf8forterminal(f.path).c_str(),
                         std::strerror(errno));
            return worst(r, 1);
        }
        for (std::size_t i = 0; i + 1 < files.size(); ++i)
            if (files[i].path == f.path) {
                std::fprintf(err, "zavuzed: %s: given twice\n", utf8forterminal(f.path).c_str());
                return worst(r, EXIT_USAGE);
            }
        return r;
    });
    if (status != 0)
        std::fprintf(err, "zavuzed: nothing is saved in any of the %zu files\n", places.size());
    // Then each saved from its own directory, with its own messages.
    const bool save = status == 0;
    const int start = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (setfile_t &f : files) {
        if (save && ::fchdir(f.dir) != 0) {
            std::fprintf(err, "zavuzed: %s: cannot enter its directory: %s; not saved\n",
                         utf8forterminal(f.path).c_str(), std::strerror(errno));
            status = worst(status, 1);
        } else if (save) {
            data = f.record;
            status = worst(status, finishset(f.s, run, out, err, drives));
        }
        ::close(f.dir);
    }
    if (start >= 0) {
        if (::fchdir(start) != 0)
            status = worst(status, 1);
        ::close(start);
    }
    return status;
}

int namedlines(const std::string &name, std::FILE *out, const std::function<int(std::FILE *)> &run)
{
    char *buf = nullptr;
    std::size_t size = 0;
    std::FILE *to = ::open_memstream(&buf, &size);
    if (!to) {
        std::fprintf(stderr, "zavuzed: cannot hold the output: %s\n", std::strerror(errno));
        return 1;
    }
    int status = run(to);
    if (std::fclose(to) != 0)
        status = worst(status, 1);
    const std::string text(buf ? buf : "", size);
    std::free(buf);
    const std::string found = findconfig(name.c_str());
    const std::string prefix = utf8forterminal(fullpath(found.empty() ? savename(name.c_str()) : found)) + ":";
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        nl = nl == std::string::npos ? text.size() : nl + 1;
        std::fputs(prefix.c_str(), out);
        std::fwrite(text.data() + at, 1, nl - at, out);
        at = nl;
    }
    if (!text.empty() && text.back() != '\n')
        std::fputc('\n', out);
    return status;
}

int restorecopy(const std::string &name, const std::string &copy, const setrun_t &run, std::FILE *out,
                std::FILE *err)
{
    session_t s;
    s.name = name;
    readsession(s);
    const std::string to = savepath(s);
    const std::string shown = utf8forterminal(copy);
    struct stat want;
    if (::stat(copy.c_str(), &want) != 0) {
        std::fprintf(err, "zavuzed: %s: %s\n", shown.c_str(), std::strerror(errno));
        return 1;
    }
    // Only a copy of this file's own series beside it is put back.
    const std::vector<keptcopy_t> copies = keptcopies(to);
    const auto it = std::find_if(copies.begin(), copies.end(), [&](const keptcopy_t &k) {
        struct stat st;
        return ::stat(k.path.c_str(), &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino;
    });
    if (it == copies.end()) {
        std::fprintf(err, "zavuzed: %s is no kept copy of %s (%s beside it); nothing is saved\n", shown.c_str(),
                     utf8forterminal(to).c_str(), keptseries(baseof(to)).c_str());
        return 1;
    }
    std::string bytes;
    if (!readbytes(it->path, bytes)) {
        std::fprintf(err, "zavuzed: cannot read %s: %s; nothing is saved\n", shown.c_str(), std::strerror(errno));
        return 1;
    }
    if (!s.info.notfile.empty()) {
        std::fprintf(err, "zavuzed: %s is %s, not a file; nothing is saved\n", utf8forterminal(to).c_str(),
                     s.info.notfile.c_str());
        return 1;
    }
    // The copy's settings stand in the record, for the warnings after the save.
    cleardata();
    readconfigtext(bytes);
    s.text = bytes;
    // The version it replaces is kept in turn, whatever its text.
    if (s.base.exists) {
        s.keepread = true;
        s.keepwhy = "the file as it was before " + baseof(it->path) + " was put back";
    }
    if (s.info.bytes && *s.info.bytes == bytes) {
        std::fprintf(err, "zavuzed: %s holds the text of %s already; nothing is saved\n", utf8forterminal(to).c_str(),
                     shown.c_str());
        return 0;
    }
    if (run.dryrun)
        return dryset(s, run.force, out, err);
    return saveset(s, run.force, err, {}, true);
}
