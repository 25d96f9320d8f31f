// The runs for scripts: --list, --get, and --set/--unset with --dry-run
// and --force. A set reads the file as the editor does, applies every
// change under the field editor's rules, and saves through the editor's
// own save, or writes nothing at all.

#include "app/scripting.h"

#include "app/copies.h"
#include "app/driver.h"
#include "app/linediff.h"
#include "app/session.h"
#include "app/setnames.h"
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
