// The save of KOLP.CFG, step by step as the table in save.h has them.
#include "config/save.h"

#include "config/paths.h"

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

std::string failure(std::string_view step, std::string_view what, int err)
{
    return std::string(step) + " " + std::string(what) + ": " + std::strerror(err);
}

// A descriptor closed by its owner.
struct fd_t {
    int fd = -1;
    fd_t() = default;
    explicit fd_t(int f) : fd(f) {}
    fd_t(const fd_t &) = delete;
    fd_t &operator=(const fd_t &) = delete;
    ~fd_t()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// ---- The temporary name a fatal signal's handler removes.
//
// A fixed buffer, since the handler may not allocate, and a flag set only
// while the path in it is whole: the fence keeps the compiler from setting
// the flag before the copy is done.
char pendingtemp[4096];
volatile sig_atomic_t pendingset = 0;

void arm(const std::string &path)
{
    pendingset = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.size() >= sizeof pendingtemp)
        return; // too long to keep: a killed save leaves it to the next one
    std::memcpy(pendingtemp, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pendingset = 1;
}

void disarm()
{
    pendingset = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// ---- Temporary files: ".<base>.tmpXXXXXX", only ever our bytes not yet in place.

constexpr std::string_view TEMPMARK = ".tmp";
constexpr size_t TEMPSUFFIX = 6;
constexpr std::string_view TEMPCHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool istempof(std::string_view entry, const std::string &base)
{
    size_t head = 1 + base.size() + TEMPMARK.size();
    if (entry.size() != head + TEMPSUFFIX || entry.front() != '.' || entry.substr(1, base.size()) != base ||
        entry.substr(1 + base.size(), TEMPMARK.size()) != TEMPMARK)
        return false;
    return entry.substr(head).find_first_not_of(TEMPCHARS) == std::string_view::npos;
}

// A save holds a lock on its temporary file while it writes it, so one
// that can be locked belongs to a save that was killed.
void sweep(const std::string &dir, const std::string &base)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (const dirent *e = ::readdir(d))
        if (istempof(e->d_name, base))
            stale.push_back(joinpath(dir, e->d_name));
    ::closedir(d);
    for (const std::string &path : stale) {
        fd_t f(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held, named;
        if (f.fd >= 0 && ::flock(f.fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(f.fd, &held) == 0 &&
            S_ISREG(held.st_mode) && ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlink(path.c_str());
    }
}

// Bytes of ours in a file of their own, not yet where they belong. The
// owner removes them unless they were put in place.
struct temp_t {
    fd_t f;
    std::string path; // where the bytes stand now; "" once they are in place
    temp_t() = default;
    temp_t(const temp_t &) = delete;
    temp_t &operator=(const temp_t &) = delete;
    ~temp_t()
    {
        if (!path.empty()) {
            disarm();
            ::unlink(path.c_str());
        }
    }
    void movedto(const std::string &to)
    {
        path = to;
        arm(path);
    }
    // In place: from here the name may hold someone else's file.
    void placed()
    {
        disarm();
        path.clear();
    }
};

// Creates and locks a fresh temporary file for `base` in `dir`; the mode
// 0666 lets the umask decide a new file's permissions.
int createtemp(const std::string &dir, const std::string &base, std::string &temp, struct stat &st)
{
    // Fresh randomness each time: processes forked after a save must not
    // repeat each other's names.
    std::random_device pick;
    std::uniform_int_distribution<size_t> index(0, TEMPCHARS.size() - 1);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = "." + base + std::string(TEMPMARK);
        for (size_t i = 0; i < TEMPSUFFIX; ++i)
            name += TEMPCHARS[index(pick)];
        temp = joinpath(dir, name);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another save may have taken the file for stale between our open
        // and our lock; then it is gone and we start again.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool writeall(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

using fill_t = std::function<bool(int)>;

fill_t bytesof(const std::string &bytes)
{
    return [&bytes](int fd) { return writeall(fd, bytes); };
}

// Every byte of the file open on `from`, from its start.
fill_t copyof(int from)
{
    return [from](int to) {
        std::array<char, 65536> buf;
        for (off_t at = 0;;) {
            ssize_t got = ::pread(from, buf.data(), buf.size(), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got == 0;
            if (!writeall(to, std::string_view(buf.data(), static_cast<size_t>(got))))
                return false;
            at += got;
        }
    };
}

// Makes `t` in `dir` for `base` with what `fill` writes, the permissions
// and owner of `like` (null: a new file's), synced. "" on success, else the
// failing step with `shownas` and the system's reason; then nothing is left.
std::string maketemp(temp_t &t, const std::string &dir, const std::string &base, const struct stat *like,
                     const fill_t &fill, const std::string &shownas)
{
    sweep(dir, base);
    struct stat now;
    std::string path;
    t.f.fd = createtemp(dir, base, path, now);
    if (t.f.fd < 0)
        return failure("cannot create a temporary file for", shownas, errno);
    t.movedto(path);
    if (like) {
        const mode_t mode = like->st_mode & 07777;
        if ((now.st_mode & 07777) != mode && ::fchmod(t.f.fd, mode) != 0)
            return failure("cannot set the permissions of", shownas, errno);
        // Keeping the owner needs privileges we may not have; the file is
        // then ours, as any newly written file would be.
        if (now.st_uid != like->st_uid || now.st_gid != like->st_gid)
            if (::fchown(t.f.fd, like->st_uid, like->st_gid) == 0)
                (void)::fchmod(t.f.fd, mode); // chown clears set-id bits
    }
    if (!fill(t.f.fd) || ::fsync(t.f.fd) != 0)
        return failure("cannot write", shownas, errno);
    return "";
}

// Syncs directory `dir`. A directory we may not read, or a file system
// that cannot sync one, is no failure: the files themselves are on disk.
bool syncdir(const std::string &dir)
{
    fd_t d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return d.fd < 0 || ::fsync(d.fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// ---- The series of kept names.

std::string seriesfull(const std::string &path)
{
    return "cannot keep a copy beside " + path + ": " + KEPT_FULL + "; delete the ones you no longer need";
}

// Moves the file at `from` to the first free name of the series in `dir`,
// never replacing anything there. The name taken, or "" with errno set
// (ENOSPC: the series is full).
std::string claimname(const std::string &from, const std::string &dir)
{
    for (int n = 0; n < KEPT_NAMES; ++n) {
        const std::string name = keptname(n);
        if (!casematches(dir, name).empty())
            continue;
        const std::string to = joinpath(dir, name);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return "";
        // No rename that refuses to replace here: a second link does the
        // same, and where there are no links either, the look above must do.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return to;
        }
        if (errno == EEXIST)
            continue;
        if ((errno != EPERM && errno != ENOTSUP) || ::rename(from.c_str(), to.c_str()) != 0)
            return "";
        return to;
    }
    errno = ENOSPC;
    return "";
}

// The file that a save of `path` replaces.
struct target_t {
    std::string path; // the end of the links from the configuration's name
    bool exists = false;
    struct stat st{};
};

// Follows symbolic links from `path` to the file they lead to, which need
// not exist yet. False (errno set) on a loop or an unreadable link.
bool followlinks(const std::string &path, target_t &t)
{
    t.path = path;
    for (int hops = 0; hops < 40; ++hops) {
        t.exists = ::lstat(t.path.c_str(), &t.st) == 0;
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
        return errno == ELOOP ? "cannot write " + path + ": it is " + LINKLOOP + ", not a file"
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
    std::string keepdir; // beside the configuration's name
    fileid_t gone;       // what the new text replaced
};

// A copy of what `fill` writes, kept under the next free name: R of the table.
bool keepcopy(saving_t &s, const struct stat &like, const fill_t &fill, int16_t why)
{
    temp_t t;
    std::string err = maketemp(t, s.keepdir, baseof(s.target.path), &like, fill, s.path);
    if (err.empty()) {
        std::string name = claimname(t.path, s.keepdir);
        if (!name.empty()) {
            t.placed();
            s.r.kept.push_back({name, why});
            s.r.readkept = s.r.readkept || why == KEEP_READ;
            return true;
        }
        err = errno == ENOSPC ? seriesfull(s.path) : failure("cannot keep a copy of", s.path, errno);
    }
    s.r.error = why == KEEP_READ ? "cannot keep the file as it was read: " + err : err;
    return false;
}

bool keepread(saving_t &s) { return keepcopy(s, statof(s.plan.read), bytesof(*s.plan.readbytes), KEEP_READ); }

// Whether the rule keeps `v`, the version under the name at the swap.
int16_t keepwhy(const keepplan_t &plan, const fileid_t &v, bool &keep)
{
    const bool isread = plan.keepread && sameversion(v, plan.read);
    keep = v.exists && (isread || plan.keepexpect || !sameversion(v, plan.expect));
    return isread ? KEEP_READ : KEEP_OTHER;
}

void notewritten(saving_t &s, temp_t &fresh, const std::string &bytes)
{
    fresh.placed();
    s.r.replaced = true;
    statid(fresh.f.fd, s.r.written);
    hasher_t h = newhasher();
    hashfeed(h, bytes);
    s.r.written.hash = hashvalue(h);
}

// Steps 3 to 5 where two names cannot be exchanged: look, keep, rename.
bool replacebylook(saving_t &s, temp_t &fresh, const std::string &bytes)
{
    fd_t f;
    int err = lookid(s.target.path, s.gone, f.fd);
    if (err != 0) {
        s.r.error = failure("cannot read", s.path, err);
        return false;
    }
    if (!sameversion(s.gone, s.plan.expect)) {
        s.r.changed = true;
        return false;
    }
    bool keep = false;
    const int16_t why = keepwhy(s.plan, s.gone, keep);
    if (keep && f.fd < 0) {
        s.r.error = failure("cannot keep a copy of", s.path, EACCES);
        return false;
    }
    if (keep && !keepcopy(s, statof(s.gone), copyof(f.fd), why))
        return false;
    if (::rename(fresh.path.c_str(), s.target.path.c_str()) != 0) {
        s.r.error = failure("cannot replace", s.path, errno);
        return false;
    }
    notewritten(s, fresh, bytes);
    return true;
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

// Step 5: what the exchange put at `k` stays there if the rule keeps it,
// else it is removed.
bool sortout(saving_t &s, const std::string &k)
{
    fd_t g(::open(k.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (g.fd >= 0 && ::fstat(g.fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (!fileid(g.fd, s.gone))
            s.gone.unread = true;
    } else if (::lstat(k.c_str(), &st) == 0) {
        s.gone.exists = true; // unreadable, or no file at all: kept unseen
        s.gone.unread = true;
        s.gone.dev = st.st_dev;
        s.gone.ino = st.st_ino;
        s.gone.mode = st.st_mode;
    }
    s.r.raced = !sameversion(s.gone, s.plan.expect);
    bool keep = false;
    const int16_t why = keepwhy(s.plan, s.gone, keep);
    if (keep) {
        s.r.kept.push_back({k, why});
        s.r.readkept = s.r.readkept || why == KEEP_READ;
        return true;
    }
    ::unlink(k.c_str());
    // A program holding the file open from before the exchange may have
    // written into it since it was hashed: looked at once more now that no
    // name leads to it, and copied if so.
    fileid_t last;
    if (g.fd >= 0 && fileid(g.fd, last) && !sameversion(last, s.gone)) {
        s.r.raced = true;
        return ::fstat(g.fd, &st) == 0 && keepcopy(s, st, copyof(g.fd), KEEP_OTHER);
    }
    return true;
}

// Steps 3 to 5.
bool replace(saving_t &s, temp_t &fresh, const std::string &bytes)
{
    const std::string t = fresh.path;
    std::string k = claimname(fresh.path, s.keepdir);
    if (k.empty() && errno == ENOSPC) {
        s.r.error = seriesfull(s.path);
        return false;
    }
    if (k.empty() && errno != EXDEV) {
        s.r.error = failure("cannot replace", s.path, errno);
        return false;
    }
    if (k.empty())
        return replacebylook(s, fresh, bytes);
    fresh.movedto(k);
    // From the exchange on, K may hold the file replaced: no signal may remove it.
    disarm();
    switch (exchange(k, s.target.path, s.target.exists)) {
    case SWAP_DONE:
        notewritten(s, fresh, bytes);
        return sortout(s, k);
    case SWAP_NONE:
        notewritten(s, fresh, bytes);
        s.r.raced = s.plan.expect.exists;
        return true;
    case SWAP_UNSUPPORTED:
        // Back to T, so that K is free for a copy of the file replaced.
        if (::rename(k.c_str(), t.c_str()) != 0) {
            s.r.error = failure("cannot replace", s.path, errno);
            fresh.movedto(k);
            return false;
        }
        fresh.movedto(t);
        return replacebylook(s, fresh, bytes);
    default:
        s.r.error = failure("cannot replace", s.path, errno);
        fresh.movedto(k);
        return false;
    }
}

} // namespace

std::string keptname(int n)
{
    if (n == 0)
        return "KOLP.BAK";
    char name[16];
    std::snprintf(name, sizeof name, "KOLP.B%02d", n);
    return name;
}

std::string nextkept(const std::string &path, int n)
{
    const std::string dir = dirof(path);
    for (int i = 0; i < KEPT_NAMES; ++i)
        if (casematches(dir, keptname(i)).empty() && n-- == 0)
            return joinpath(dir, keptname(i));
    return "";
}

keepplan_t plannow(const std::string &path)
{
    keepplan_t plan;
    lookid(path, plan.expect);
    return plan;
}

void droptemp()
{
    if (pendingset) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ::unlink(pendingtemp);
    }
}

saveresult_t savefile(const std::string &path, const std::string &bytes, const keepplan_t &plan)
{
    saveresult_t r;
    saving_t s{path, plan, r, {}, dirof(path), {}};
    if (!(r.error = findtarget(path, s.target)).empty())
        return r;
    const std::string dir = dirof(s.target.path);

    // Step 1: what is sure to be kept is made first, so that a failure to
    // keep it stops the save before anything is replaced.
    const bool readowed = plan.keepread && plan.readbytes && plan.read.exists;
    if (readowed && !sameversion(plan.expect, plan.read) && !keepread(s))
        return r;

    temp_t fresh; // step 2
    r.error = maketemp(fresh, dir, baseof(s.target.path), s.target.exists ? &s.target.st : nullptr, bytesof(bytes),
                       path);
    if (!r.error.empty() || !replace(s, fresh, bytes))
        return r;

    // Step 6: the version read was replaced by another program's meanwhile.
    if (readowed && !r.readkept && !sameversion(s.gone, plan.read) && !keepread(s))
        return r;

    // Step 7.
    if (!syncdir(dir)) {
        r.error = failure("cannot sync the directory of", path, errno);
        return r;
    }
    if (s.keepdir != dir && !r.kept.empty() && !syncdir(s.keepdir)) {
        r.error = failure("cannot sync the directory of", r.kept.front().path, errno);
        return r;
    }
    r.confirmed = true;
    return r;
}
