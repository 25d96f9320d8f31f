// The save of a configuration file, step by step as the table in save.h has them.
#include "config/save.h"

#include "config/paths.h"
#include "config/savefiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- The series of kept names.

// What `c` may be in a DOS file name.
constexpr bool dosnamechar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

const std::string PRUNEHOW = std::string("; ") + KEPT_PRUNE;

// The file that a save of `path` replaces.
struct target_t {
    std::string path; // the end of the links from the configuration's name
    bool exists = false;
    struct stat st{};
};

// Follows symbolic links from `path` to the file they lead to, which need
// not exist yet. False (errno set) on too many links or an unreadable one.
bool followlinks(const std::string &path, target_t &t)
{
    t.path = path;
    for (int hops = 0; hops < 40; ++hops) {
        t.exists = ::lstat(t.path.c_str(), &t.st) == 0;
        if (!t.exists && errno != ENOENT)
            return false;
        if (!t.exists || !S_ISLNK(t.st.st_mode))
            return true;
        std::vector<char> buf(static_cast<size_t>(t.st.st_size > 0 ? t.st.st_size : 255) + 1);
        ssize_t len = ::readlink(t.path.c_str(), buf.data(), buf.size());
        if (len < 0)
            return false;
        std::string link(buf.data(), static_cast<size_t>(len));
        t.path = link.front() == '/' ? link : joinpath(dirof(t.path), link);
    }
    errno = ELOOP;
    return false;
}

// "" when the file `path` leads to may be replaced, else why not.
std::string findtarget(const std::string &path, target_t &t)
{
    if (!followlinks(path, t))
        return errno == ELOOP ? "cannot write " + path + ": it is " + linkwords(path) + ", not a file"
                              : failure("cannot follow the link", path, errno);
    if (t.exists && !S_ISREG(t.st.st_mode))
        return "cannot write " + path + ": it is " + notfilekind(t.st.st_mode) + ", not a file";
    // Replacing the file would get round a write protection the sysop set.
    if (t.exists && ::access(t.path.c_str(), W_OK) != 0)
        return failure("cannot write", path, errno);
    return "";
}

struct stat statof(const fileid_t &id)
{
    struct stat st{};
    st.st_mode = id.mode ? id.mode : S_IFREG | 0600;
    st.st_uid = id.uid;
    st.st_gid = id.gid;
    return st;
}

// One save in progress: the plan, where things are, and what it found.
struct saving_t {
    const std::string &path;
    const keepplan_t &plan;
    saveresult_t &r;
    target_t target;
    std::string dir;          // of the file replaced
    std::string keepdir;      // of the configuration's name, where the copies go
    std::string name;         // the configuration's file name, whose series they take
    bool keepnamed = true;    // every kept copy's name is on disk
    bool raced = false;       // what was replaced was not what the plan expected
};

// Why a save is refused when the series beside `s.path` has no free name
// left for it: for a `copy` it owes, or for the name it passes through.
std::string fullseries(const saving_t &s, bool copy)
{
    const std::string series = keptseries(s.name);
    if (!copy)
        return "cannot save " + s.path + ": every save passes through one free name of " + series +
               " beside it, and they are all taken" + PRUNEHOW;
    return "cannot keep a copy beside " + s.path + ": " + series + " are all taken" + PRUNEHOW;
}

// "" when the series beside `s.path` has the `needed` free names (one or
// two) that the save keeps its first copy under and passes through, else
// the refusal, for a save that owes a `copy` or none.
std::string seriesroom(const saving_t &s, int needed, bool copy)
{
    if (!nextkept(s.path, needed - 1).empty())
        return "";
    if (needed == 1 || nextkept(s.path, 0).empty())
        return fullseries(s, copy);
    return "cannot keep a copy beside " + s.path + ": it takes one free name of " + keptseries(s.name) +
           " and the save passes through another, but only one is free" + PRUNEHOW;
}

// Whether the name `to` still leads to the file open as `st`.
bool stillnamed(const std::string &to, const struct stat &st)
{
    struct stat named;
    return ::lstat(to.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev;
}

// Fills the copy open on `fd` with what `fill` writes, with the
// permissions of `like`, synced. False, errno set, when it could not.
bool fillcopy(int fd, const struct stat &like, const fill_t &fill)
{
    struct stat now;
    return ::fstat(fd, &now) == 0 && likeness(fd, now, like) && fill(fd) && ::fsync(fd) == 0;
}

// Puts a copy under the free name `to`: the file with no name open on
// `nameless` linked in whole, or else a file made there and filled, which
// is removed again where it could not be filled whole; `named` is left
// open on it. 0, EEXIST where the name was taken meanwhile, else errno.
int nameat(const std::string &to, fd_t &nameless, fd_t &named, const struct stat &like, const fill_t &fill)
{
    if (nameless.fd >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(nameless.fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
        ::close(nameless.fd); // no /proc: by name after all
        nameless.fd = -1;
    }
    named.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (named.fd < 0)
        return errno;
    struct stat now{};
    if (::fstat(named.fd, &now) == 0 && fillcopy(named.fd, like, fill))
        return 0;
    const int err = errno == EEXIST ? EIO : errno;
    // Ours, made a moment ago, as long as the name still leads to it.
    if (stillnamed(to, now))
        ::unlink(to.c_str());
    return err;
}

// A copy of what `fill` writes, with the permissions of `like`, synced and
// named under the first free name of the series: R of the table. Written
// first as a file with no name at all (O_TMPFILE) and linked in whole,
// where the file system allows; else straight under its kept name.
bool writecopy(saving_t &s, const struct stat &like, const fill_t &fill, int16_t why)
{
    fd_t nameless(::open(s.keepdir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (nameless.fd >= 0 && !fillcopy(nameless.fd, like, fill)) {
        s.r.error = failure("cannot keep a copy of", s.path, errno);
        return false;
    }
    for (int n = 0; n < KEPT_NAMES; ++n) {
        const std::string name = keptname(s.name, n);
        if (!casematches(s.keepdir, name).empty())
            continue;
        const std::string to = joinpath(s.keepdir, name);
        fd_t named;
        const int err = nameat(to, nameless, named, like, fill);
        if (err == EEXIST)
            continue;
        if (err != 0) {
            s.r.error = failure("cannot keep a copy of", s.path, err);
            return false;
        }
        s.r.kept.push_back({to, why});
        if (!syncdir(s.keepdir, nameless.fd >= 0 ? nameless.fd : named.fd)) {
            s.r.error = failure("cannot sync the directory of", to, errno);
            return false;
        }
        return true;
    }
    s.r.error = fullseries(s, true);
    return false;
}

bool keepread(saving_t &s)
{
    if (writecopy(s, statof(s.plan.read), bytesof(*s.plan.readbytes), KEEP_READ))
        return true;
    s.r.error = "cannot keep the file as it was read: " + s.r.error;
    return false;
}

bool readkept(const saveresult_t &r)
{
    for (const kept_t &k : r.kept)
        if (k.why == KEEP_READ)
            return true;
    return false;
}

// Whether the rule keeps `v`, the version under the name at the exchange,
// and why. A version whose bytes could not be read is never proven the
// one seen, so it is kept.
bool keepwhy(const keepplan_t &plan, const fileid_t &v, int16_t &why)
{
    const bool isread = plan.keepread && sameversion(v, plan.read);
    const bool seen = sameversion(v, plan.expect);
    why = isread ? KEEP_READ : v.unread && seen ? KEEP_UNREAD : KEEP_OTHER;
    return v.exists && (isread || plan.keepexpect || v.unread || !seen);
}

// Steps 5 and 6': whether `fresh`, which the name was given, still holds
// our `bytes`, looked at through the descriptor they were written with.
// Where it does, `written` is its version. A rename over the name after
// that is a later save's, whose own rule keeps what it replaced.
bool stillours(const temp_t &fresh, const std::string &bytes, fileid_t &written)
{
    fileid_t held;
    if (!fileid(fresh.f.fd, held) || held.size != static_cast<int64_t>(bytes.size()))
        return false;
    hasher_t h = newhasher();
    hashfeed(h, bytes);
    if (held.hash != hashvalue(h))
        return false;
    written = held;
    return true;
}

// After the new text went in: proven ours, or the save was not made and
// what stands there stays, with `k` (where the exchange put the file
// replaced, "" where it is no more) kept beside it.
bool placed(saving_t &s, temp_t &fresh, const std::string &bytes, const std::string &k)
{
    fresh.placed();
    if (stillours(fresh, bytes, s.r.written))
        return true;
    s.r.end = SAVE_NOTMADE;
    s.r.error = "another program wrote into the new text of " + s.path + " before it was put in place";
    if (!k.empty()) {
        int16_t why = KEEP_REPLACED;
        if (!keepwhy(s.plan, s.r.found, why))
            why = KEEP_REPLACED;
        s.r.kept.push_back({k, why});
    }
    (void)syncdir(s.dir, fresh.f.fd);
    if (s.keepdir != s.dir)
        (void)syncdir(s.keepdir, fresh.f.fd);
    return false;
}

// Steps 3' to 6' where two names cannot be exchanged: look, keep, rename.
bool replacebylook(saving_t &s, temp_t &fresh, const std::string &bytes)
{
    fd_t f;
    int err = lookid(s.target.path, s.r.found, f.fd);
    if (err != 0) {
        s.r.error = failure("cannot read", s.path, err);
        return false;
    }
    if (!sameversion(s.r.found, s.plan.expect)) {
        s.r.end = SAVE_CHANGED;
        return false;
    }
    int16_t why = KEEP_OTHER;
    const bool keep = keepwhy(s.plan, s.r.found, why);
    if (keep && f.fd < 0) {
        s.r.error = failure("cannot keep a copy of", s.path, EACCES);
        return false;
    }
    if (keep && !writecopy(s, statof(s.r.found), copyof(f.fd), why))
        return false;
    if (::rename(fresh.path.c_str(), s.target.path.c_str()) != 0) {
        s.r.error = failure("cannot replace", s.path, errno);
        return false;
    }
    return placed(s, fresh, bytes, "");
}

// Step 3: moves the file at `from` to the first free name of the series,
// never replacing anything there. The name taken, or "" with errno set:
// ENOSPC where the series is full, ENOTSUP where the file system has
// neither a rename that refuses to replace nor hard links.
std::string claimname(const saving_t &s, const std::string &from)
{
    for (int n = 0; n < KEPT_NAMES; ++n) {
        const std::string name = keptname(s.name, n);
        if (!casematches(s.keepdir, name).empty())
            continue;
        const std::string to = joinpath(s.keepdir, name);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return "";
        // No rename that refuses to replace here: a second link does the same.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return to;
        }
        if (errno == EEXIST)
            continue;
        if (errno == EPERM)
            errno = ENOTSUP;
        return "";
    }
    errno = ENOSPC;
    return "";
}

constexpr int SWAP_DONE = 0, SWAP_NONE = 1, SWAP_UNSUPPORTED = 2, SWAP_FAILED = 3;

// Step 4: puts the file at `from` in the place of the target in one step.
// SWAP_DONE: exchanged, what was there is now at `from`. SWAP_NONE: there
// was nothing, and `from` is gone. A file appearing or vanishing at the
// last moment is met with the other kind of rename.
int exchange(const std::string &from, const std::string &to, bool exists)
{
    for (int tries = 0; tries < 8; ++tries) {
        unsigned flags = exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0)
            return exists ? SWAP_DONE : SWAP_NONE;
        if (exists && errno == ENOENT)
            exists = false;
        else if (!exists && errno == EEXIST)
            exists = true;
        else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
            return SWAP_UNSUPPORTED;
        else
            return SWAP_FAILED;
    }
    errno = EAGAIN;
    return SWAP_FAILED;
}

// What the file at `k` is, hashed where it may be read; `g` is left open
// on it for reading, or -1.
void lookkept(const std::string &k, fileid_t &id, fd_t &g)
{
    id = fileid_t{};
    g.fd = ::open(k.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (g.fd >= 0 && ::fstat(g.fd, &st) == 0 && S_ISREG(st.st_mode) && fileid(g.fd, id))
        return;
    if (::lstat(k.c_str(), &st) != 0)
        return;
    statinto(st, id); // unreadable, or no file at all: kept unseen
    id.unread = true;
}

// Step 6: what the exchange put at `k`, looked at through `g`, stays
// there if the rule keeps it, else it is removed.
bool sortout(saving_t &s, const std::string &k, const fd_t &g)
{
    int16_t why = KEEP_OTHER;
    if (keepwhy(s.plan, s.r.found, why)) {
        s.r.kept.push_back({k, why});
        s.keepnamed = false;
        return true;
    }
    ::unlink(k.c_str());
    // A program holding the file open from before the exchange may have
    // written into it since it was hashed: looked at once more now that no
    // name leads to it, and copied if so.
    fileid_t last;
    struct stat st;
    if (g.fd >= 0 && fileid(g.fd, last) && !sameversion(last, s.r.found)) {
        s.raced = true;
        bool kept = false;
        if (::fstat(g.fd, &st) != 0)
            s.r.error = failure("cannot keep a copy of", s.path, errno);
        else
            kept = writecopy(s, st, copyof(g.fd), KEEP_OTHER);
        if (!kept) {
            s.r.end = SAVE_UNCONFIRMED; // the new text is in place all the same
            return false;
        }
    }
    return true;
}

// Steps 3 to 6.
bool replace(saving_t &s, temp_t &fresh, const std::string &bytes)
{
    const std::string t = fresh.path;
    std::string k = claimname(s, t);
    if (k.empty() && errno == ENOSPC) {
        s.r.error = fullseries(s, false);
        return false;
    }
    if (k.empty() && errno != EXDEV && errno != ENOTSUP) {
        s.r.error = failure("cannot replace", s.path, errno);
        return false;
    }
    if (k.empty())
        return replacebylook(s, fresh, bytes);
    fresh.kept(k);
    switch (exchange(k, s.target.path, s.target.exists)) {
    case SWAP_DONE: {
        fd_t g;
        lookkept(k, s.r.found, g);
        s.raced = !sameversion(s.r.found, s.plan.expect);
        return placed(s, fresh, bytes, k) && sortout(s, k, g);
    }
    case SWAP_NONE:
        s.r.found = fileid_t{};
        s.raced = s.plan.expect.exists;
        return placed(s, fresh, bytes, "");
    case SWAP_UNSUPPORTED:
        // Back to T, so that K is free for a copy of the file replaced.
        if (::rename(k.c_str(), t.c_str()) != 0) {
            s.r.error = failure("cannot replace", s.path, errno);
            return false;
        }
        fresh.movedto(t);
        return replacebylook(s, fresh, bytes);
    default:
        s.r.error = failure("cannot replace", s.path, errno);
        return false;
    }
}

// Step 8, and how the save ends.
void confirm(saving_t &s, int samefs)
{
    s.r.end = SAVE_UNCONFIRMED;
    if (!syncdir(s.dir, samefs)) {
        s.r.error = failure("cannot sync the directory of", s.path, errno);
        return;
    }
    if (!s.keepnamed && s.keepdir != s.dir && !syncdir(s.keepdir, samefs)) {
        s.r.error = failure("cannot sync the directory of", s.r.kept.front().path, errno);
        return;
    }
    s.r.end = s.raced ? SAVE_RACED : SAVE_DONE;
}

// Steps 0 and 1's plan: whether the version read is owed a copy, and
// whether it is sure to be gone from the name (so kept first).
bool readowed(const keepplan_t &plan) { return plan.keepread && plan.readbytes && plan.read.exists; }
bool readfirst(const keepplan_t &plan) { return readowed(plan) && !sameversion(plan.expect, plan.read); }

// Whether the save keeps a copy where the file is what the plan expects.
bool owescopy(const keepplan_t &plan)
{
    int16_t why = KEEP_OTHER;
    return readfirst(plan) || keepwhy(plan, plan.expect, why);
}

} // namespace

std::string keptname(const std::string &name, int n)
{
    const size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const bool dos = !stem.empty() && stem.size() <= 8 && std::all_of(stem.begin(), stem.end(), dosnamechar);
    if (dos)
        for (char &c : stem)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    char ext[8];
    std::snprintf(ext, sizeof ext, n == 0 ? ".BAK" : ".B%02d", n);
    return stem + ext;
}

std::string keptseries(const std::string &name)
{
    return keptname(name, 0) + " and " + keptname(name, 1) + " to " + keptname(name, KEPT_NAMES - 1);
}

std::string nextkept(const std::string &path, int n)
{
    const std::string dir = dirof(path), name = baseof(path);
    for (int i = 0; i < KEPT_NAMES; ++i)
        if (casematches(dir, keptname(name, i)).empty() && n-- == 0)
            return joinpath(dir, keptname(name, i));
    return "";
}

void droptemp() { droptracked(); }

keepplan_t plannow(const std::string &path)
{
    keepplan_t plan;
    lookid(path, plan.expect);
    return plan;
}


saveresult_t savefile(const std::string &path, const std::string &bytes, const keepplan_t &plan)
{
    saveresult_t r;
    saving_t s{path, plan, r, {}, "", dirof(path), baseof(path)};
    if (!(r.error = findtarget(path, s.target)).empty())
        return r;
    s.dir = dirof(s.target.path);

    // Steps 0 and 1: what is sure to be kept is made first, so that a
    // failure to keep it stops the save before anything is replaced.
    if (!(r.error = seriesroom(s, readfirst(plan) ? 2 : 1, owescopy(plan))).empty())
        return r;
    if (readfirst(plan) && !keepread(s))
        return r;

    temp_t fresh; // step 2
    r.error = maketemp(fresh, s.dir, baseof(s.target.path), s.target.exists ? &s.target.st : nullptr,
                       bytesof(bytes), path);
    if (!r.error.empty() || !replace(s, fresh, bytes))
        return r;

    // Step 7: the version read was replaced by another program's meanwhile.
    if (readowed(plan) && !readkept(r) && !sameversion(r.found, plan.read) && !keepread(s)) {
        r.end = SAVE_UNCONFIRMED;
        return r;
    }
    confirm(s, fresh.f.fd);
    return r;
}

saveresult_t dryrun(const std::string &path, const keepplan_t &plan)
{
    saveresult_t r;
    saving_t s{path, plan, r, {}, "", dirof(path), baseof(path)};
    if (!(r.error = findtarget(path, s.target)).empty())
        return r;
    s.dir = dirof(s.target.path);
    if (::access(s.dir.c_str(), W_OK | X_OK) != 0) {
        r.error = failure("cannot create a temporary file for", path, errno);
        return r;
    }
    const int first = readfirst(plan) ? 1 : 0;
    if (!(r.error = seriesroom(s, first + 1, owescopy(plan))).empty())
        return r;
    if (first)
        r.kept.push_back({nextkept(path, 0), KEEP_READ});
    int16_t why = KEEP_OTHER;
    if (keepwhy(plan, plan.expect, why))
        r.kept.push_back({nextkept(path, first), why});
    r.found = plan.expect;
    r.end = SAVE_DONE;
    return r;
}

std::string syncsaved(const std::string &path)
{
    target_t t;
    if (!followlinks(path, t))
        return failure("cannot follow the link", path, errno);
    if (!t.exists)
        return "";
    fd_t f(::open(t.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (f.fd < 0)
        f.fd = ::open(t.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f.fd < 0 || ::fsync(f.fd) != 0)
        return failure("cannot sync", path, errno);
    if (!syncdir(dirof(t.path), f.fd))
        return failure("cannot sync the directory of", path, errno);
    if (dirof(t.path) != dirof(path) && !syncdir(dirof(path), -1))
        return failure("cannot sync the directory of the copies of", path, errno);
    return "";
}
