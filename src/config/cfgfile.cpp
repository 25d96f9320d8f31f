// Finding KOLP.CFG the way DOS did (current directory, then PATH, names
// compared without regard to letter case) and replacing it safely.
#include "config/cfgchar.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string joinpath(const std::string &dir, const std::string &name)
{
    if (dir.empty() || dir == ".")
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool isfile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entries of `dir` whose names match `name` but for letter case, in
// name order so that the choice among several does not depend on the
// directory's order.
std::vector<std::string> casematches(const std::string &dir, const std::string &name)
{
    std::vector<std::string> found;
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return found;
    while (const dirent *e = ::readdir(d))
        if (sameword(e->d_name, name))
            found.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// `name` in `dir` as a readable regular file: the exact name, else a match
// but for letter case. "" if neither.
std::string lookin(const std::string &dir, const std::string &name)
{
    std::string exact = joinpath(dir, name);
    if (isfile(exact))
        return exact;
    for (const std::string &match : casematches(dir, name)) {
        std::string path = joinpath(dir, match);
        if (isfile(path))
            return path;
    }
    return {};
}

std::string failure(std::string_view step, std::string_view what, int err)
{
    return std::string(step) + " " + std::string(what) + ": " + std::strerror(err);
}

std::string dirof(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseof(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file they lead to, which need
// not exist yet; `exists` tells whether it does, and `st` is then its
// status. False (errno set) on a loop or an unreadable link.
bool followlinks(const std::string &path, std::string &target, struct stat &st, bool &exists)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        exists = ::lstat(target.c_str(), &st) == 0;
        if (!exists || !S_ISLNK(st.st_mode))
            return true;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t len = ::readlink(target.c_str(), buf.data(), buf.size());
        if (len < 0)
            return false;
        std::string link(buf.data(), static_cast<size_t>(len));
        target = link.front() == '/' ? link : joinpath(dirof(target), link);
    }
    errno = ELOOP;
    return false;
}

constexpr std::string_view TEMPMARK = ".tmp";
constexpr size_t TEMPSUFFIX = 6;
constexpr std::string_view TEMPCHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The temporary files of a save of `base` are named ".<base>.tmpXXXXXX".
bool istempof(std::string_view entry, const std::string &base)
{
    size_t head = 1 + base.size() + TEMPMARK.size();
    if (entry.size() != head + TEMPSUFFIX || entry.front() != '.' ||
        entry.substr(1, base.size()) != base || entry.substr(1 + base.size(), TEMPMARK.size()) != TEMPMARK)
        return false;
    return entry.substr(head).find_first_not_of(TEMPCHARS) == std::string_view::npos;
}

// A save holds a lock on its temporary file until the file is renamed, so
// a temporary file that can be locked belongs to a save that was killed.
void removestale(const std::string &dir, const std::string &base)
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
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Creates and locks a fresh temporary file for `base` in `dir`; the mode
// 0666 lets the umask decide a new file's permissions. `st` is its status.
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

bool writeall(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string findconfig(const char *file)
{
    std::string name = file;
    if (name.find('/') != std::string::npos)
        return isfile(name) ? name : std::string{};
    std::string found = lookin(".", name);
    if (!found.empty())
        return found;
    const char *path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        // An empty entry names the current directory, searched already.
        if (dir.empty())
            continue;
        found = lookin(dir, name);
        if (!found.empty())
            return found;
    }
    return {};
}

std::string savename(const char *file)
{
    std::string name = file;
    struct stat st;
    if (name.find('/') != std::string::npos || ::lstat(name.c_str(), &st) == 0)
        return name;
    for (const std::string &match : casematches(".", name))
        if (::lstat(match.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            return match;
    return name;
}

namespace {

// The temporary file being written, for a fatal signal's handler: a fixed
// buffer, since the handler may not allocate, and a flag set only while
// the path in it is whole.
char pendingtemp[4096];
volatile sig_atomic_t pendingset = 0;

void armtemp(const std::string &path)
{
    pendingset = 0;
    if (path.size() >= sizeof pendingtemp)
        return; // too long to keep: a killed save leaves it to the next one
    std::memcpy(pendingtemp, path.c_str(), path.size() + 1);
    pendingset = 1;
}

void disarmtemp() { pendingset = 0; }

// A temporary file made, filled and synced, not yet renamed.
struct temp_t {
    int fd = -1;
    std::string path;
};

// Makes the temporary file for `base` in `dir` with what `fill` writes
// into it, given the permissions and owner of `like` (null: a new file,
// 0666 less the umask), and synced. "" on success, else the
// failing step with `shownas` and the system's reason; then no file is left.
std::string filltemp(temp_t &t, const std::string &dir, const std::string &base, const std::string &shownas,
                     const struct stat *like, const std::function<bool(int)> &fill)
{
    removestale(dir, base);
    struct stat now;
    t.fd = createtemp(dir, base, t.path, now);
    if (t.fd < 0)
        return failure("cannot create a temporary file for", shownas, errno);
    armtemp(t.path);
    auto abandon = [&](std::string_view step) {
        int err = errno;
        disarmtemp();
        ::unlink(t.path.c_str());
        ::close(t.fd);
        t.fd = -1;
        return failure(step, shownas, err);
    };
    if (like) {
        const mode_t mode = like->st_mode & 07777;
        if ((now.st_mode & 07777) != mode && ::fchmod(t.fd, mode) != 0)
            return abandon("cannot set the permissions of");
        // Keeping the owner needs privileges we may not have; the file is
        // then ours, as any newly written file would be.
        if (now.st_uid != like->st_uid || now.st_gid != like->st_gid)
            if (::fchown(t.fd, like->st_uid, like->st_gid) == 0)
                (void)::fchmod(t.fd, mode); // chown clears set-id bits
    }
    if (!fill(t.fd))
        return abandon("cannot write");
    if (::fsync(t.fd) != 0)
        return abandon("cannot write");
    return "";
}

// Drops a filled temporary file that will not be renamed.
void droptempfile(temp_t &t)
{
    disarmtemp();
    int err = errno;
    ::unlink(t.path.c_str());
    ::close(t.fd);
    t.fd = -1;
    errno = err;
}

std::function<bool(int)> bytesof(const std::string &bytes)
{
    return [&bytes](int fd) { return writeall(fd, bytes); };
}

// Syncs directory `dir`. A directory we may not read, or a file system
// that cannot sync one, is no failure: the files themselves are on disk.
bool syncdir(const std::string &dir)
{
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return true;
    bool ok = ::fsync(dfd) == 0 || errno == EINVAL || errno == ENOTSUP;
    int err = errno;
    ::close(dfd);
    errno = err;
    return ok;
}

// The file a save of `path` replaces: the end of its links, `target`, with
// its status in `old` when it `exists`. "" when it may be replaced, else why not.
std::string savetarget(const std::string &path, std::string &target, struct stat &old, bool &exists)
{
    if (!followlinks(path, target, old, exists))
        return failure("cannot follow the link", path, errno);
    if (exists && !S_ISREG(old.st_mode))
        return failure("cannot write", path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // Replacing the file would get round a write protection the sysop set.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return failure("cannot write", path, errno);
    return "";
}

} // namespace

writeresult_t writefile(const std::string &path, const std::string &bytes)
{
    writeresult_t result;
    std::string target;
    struct stat old;
    bool exists = false;
    result.error = savetarget(path, target, old, exists);
    if (!result.error.empty())
        return result;
    const std::string dir = dirof(target);

    temp_t t;
    result.error = filltemp(t, dir, baseof(target), path, exists ? &old : nullptr, bytesof(bytes));
    if (t.fd < 0)
        return result;
    disarmtemp();
    if (::rename(t.path.c_str(), target.c_str()) != 0) {
        droptempfile(t);
        result.error = failure("cannot replace", path, errno);
        return result;
    }
    // The data is on disk (fsync succeeded), so a late close error changes nothing.
    ::close(t.fd);

    if (!syncdir(dir)) {
        result.error = failure("cannot sync the directory of", path, errno);
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

std::string keepfailure(const std::string &name, std::string_view why)
{
    return "cannot keep the old file as " + baseof(name) + ": " + std::string(why);
}

// Writes a kept file at `name` from `fill`, as a file of its own: a link
// named so is replaced, not followed. `like` gives its mode and owner.
std::string keepfile(const std::string &name, const struct stat &like, const std::function<bool(int)> &fill)
{
    temp_t t;
    std::string err = filltemp(t, dirof(name), baseof(name), name, &like, fill);
    if (t.fd < 0)
        return err;
    disarmtemp();
    if (::rename(t.path.c_str(), name.c_str()) != 0) {
        droptempfile(t);
        return failure("cannot replace", name, errno);
    }
    ::close(t.fd);
    return "";
}

// Every byte of the file open on `from`, from its start.
std::function<bool(int)> copyof(int from)
{
    return [from](int to) {
        std::array<char, 65536> buf;
        for (off_t at = 0;;) {
            ssize_t got = ::pread(from, buf.data(), buf.size(), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got == 0;
            if (!writeall(to, std::string(buf.data(), static_cast<size_t>(got))))
                return false;
            at += got;
        }
    };
}

struct stat statof(const fileid_t &id)
{
    struct stat st{};
    st.st_mode = id.mode;
    st.st_uid = id.uid;
    st.st_gid = id.gid;
    return st;
}

// Moves the replaced file, now at `from` and open on `fd`, to `name`; on
// another file system, a copy is made there instead. "" on success.
std::string movekept(const std::string &from, int fd, const std::string &name)
{
    if (::rename(from.c_str(), name.c_str()) == 0)
        return "";
    if (errno != EXDEV || fd < 0)
        return keepfailure(name, std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return keepfailure(name, std::strerror(errno));
    if (std::string err = keepfile(name, st, copyof(fd)); !err.empty())
        return keepfailure(name, err);
    ::unlink(from.c_str());
    return "";
}

// Whether `name` can take a kept file: a directory in its place cannot be
// renamed over.
std::string cankeep(const std::string &name)
{
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return keepfailure(name, std::strerror(EISDIR));
    std::string dir = dirof(name);
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return keepfailure(name, std::strerror(errno));
    return "";
}

constexpr int SWAP_DONE = 0, SWAP_NONE = 1, SWAP_UNSUPPORTED = 2, SWAP_FAILED = 3;

// Puts `temp` in the place of `target` in one step. SWAP_DONE: swapped,
// the file that was there is now at `temp`. SWAP_NONE: there was none, and
// `temp` is gone. A file appearing or vanishing at the last moment is
// met with the other kind of rename.
int swapin(const std::string &temp, const std::string &target, bool exists)
{
    for (int tries = 0; tries < 8; ++tries) {
        unsigned flags = exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), flags) == 0)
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

} // namespace

std::string nameindir(const std::string &dir, const char *file)
{
    struct stat st;
    std::string exact = joinpath(dir, file);
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    for (const std::string &match : casematches(dir, file)) {
        std::string path = joinpath(dir, match);
        if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            return path;
    }
    return exact;
}

void droptemp()
{
    if (pendingset)
        ::unlink(pendingtemp);
}

saveresult_t savefile(const std::string &path, const std::string &bytes, const keepplan_t &plan)
{
    saveresult_t result;
    std::string target;
    struct stat old;
    bool exists = false;
    result.error = savetarget(path, target, old, exists);
    if (!result.error.empty())
        return result;
    const std::string dir = dirof(target);

    // What is sure to be kept is made ready first, so that a name that
    // cannot take it stops the save before anything is replaced.
    const bool originalfirst = plan.original && !sameversion(plan.expect, plan.read);
    size_t sure = 0;
    if (plan.keepexpected)
        sure = originalfirst ? (plan.expect.exists ? 2 : 1) : (plan.expect.exists ? 1 : 0);
    if (sure > plan.names.size()) {
        result.error = keepfailure(path, "no name left for it");
        return result;
    }
    for (size_t i = 0; i < sure; ++i)
        if (std::string err = cankeep(plan.names[i]); !err.empty()) {
            result.error = err;
            return result;
        }

    temp_t t;
    result.error = filltemp(t, dir, baseof(target), path, exists ? &old : nullptr, bytesof(bytes));
    if (t.fd < 0)
        return result;
    auto written = [&] {
        result.replaced = true;
        statid(t.fd, result.written);
        hasher_t h = newhasher();
        hashfeed(h, bytes);
        result.written.hash = hashvalue(h);
        ::close(t.fd);
        t.fd = -1;
    };
    bool originalkept = false;
    auto keeporiginal = [&]() -> std::string {
        struct stat st = statof(plan.read.mode ? plan.read : plan.expect);
        if (!st.st_mode)
            st.st_mode = S_IFREG | 0600;
        const std::string &text = *plan.original;
        std::string err = keepfile(plan.names[0], st, bytesof(text));
        if (err.empty()) {
            originalkept = true;
            result.kept.push_back(plan.names[0]);
        }
        return err;
    };
    if (originalfirst && plan.keepexpected)
        if (std::string err = keeporiginal(); !err.empty()) {
            droptempfile(t);
            result.error = "cannot keep the settings read as " + baseof(plan.names[0]) + ": " + err;
            return result;
        }

    // From here the temporary name may hold the replaced file: a signal
    // must leave it be.
    disarmtemp();
    int swap = swapin(t.path, target, exists);
    if (swap == SWAP_UNSUPPORTED) {
        // No swap in one step here: the file is looked at once more, and
        // kept by a copy, right before a plain rename.
        fileid_t now;
        int fd = -1;
        int err = lookid(target, now, fd);
        if (err != 0 || !sameversion(now, plan.expect)) {
            if (fd >= 0)
                ::close(fd);
            droptempfile(t);
            result.changed = err == 0;
            result.error = err == 0 ? "" : failure("cannot read", path, err);
            return result;
        }
        if (now.exists && plan.keepexpected) {
            const std::string &name = plan.names[originalkept ? 1 : 0];
            struct stat st = statof(now);
            std::string kerr = fd >= 0 ? keepfile(name, st, copyof(fd)) : keepfailure(name, std::strerror(EACCES));
            if (fd >= 0)
                ::close(fd);
            if (!kerr.empty()) {
                droptempfile(t);
                result.error = kerr;
                return result;
            }
            result.kept.push_back(name);
        } else if (fd >= 0) {
            ::close(fd);
        }
        if (::rename(t.path.c_str(), target.c_str()) != 0) {
            droptempfile(t);
            result.error = failure("cannot replace", path, errno);
            return result;
        }
        written();
    } else if (swap == SWAP_FAILED) {
        droptempfile(t);
        result.error = failure("cannot replace", path, errno);
        return result;
    } else {
        written();
        fileid_t gone; // what the new file replaced
        int gfd = -1;
        if (swap == SWAP_DONE) {
            // Locked, so that another save does not take it for a stale
            // temporary file of its own while it is here.
            gfd = ::open(t.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (gfd >= 0)
                (void)::flock(gfd, LOCK_EX | LOCK_NB);
            struct stat st;
            if (gfd >= 0 && ::fstat(gfd, &st) == 0 && S_ISREG(st.st_mode)) {
                if (!fileid(gfd, gone))
                    gone.unread = true;
            } else if (::lstat(t.path.c_str(), &st) == 0) {
                gone.exists = true; // unreadable, or no file at all: kept unseen
                gone.unread = true;
                gone.dev = st.st_dev;
                gone.ino = st.st_ino;
                gone.mode = st.st_mode;
            }
        }
        const bool asexpected = sameversion(gone, plan.expect) && !(gone.unread && !plan.expect.unread);
        result.raced = !asexpected;
        const bool keep = gone.exists && (!asexpected || plan.keepexpected);
        // The original is owed where the file replaced is not the version read.
        const bool owed = plan.original && !originalkept && !sameversion(gone, plan.read);
        if (swap == SWAP_DONE && !keep) {
            ::unlink(t.path.c_str());
            // A program holding the file open from before the swap may
            // have written into it since it was hashed: looked at once
            // more now that no name leads to it, and copied if so.
            fileid_t last;
            if (gfd >= 0 && fileid(gfd, last) && !sameversion(last, gone) && !plan.names.empty()) {
                result.raced = true;
                struct stat st;
                std::string err = ::fstat(gfd, &st) == 0 ? keepfile(plan.names[0], st, copyof(gfd))
                                                         : std::string(std::strerror(errno));
                if (err.empty())
                    result.kept.push_back(plan.names[0]);
                else
                    result.error = keepfailure(plan.names[0], err);
            }
        } else if (keep) {
            size_t slot = originalkept || owed ? 1 : 0;
            std::string err = slot < plan.names.size() ? movekept(t.path, gfd, plan.names[slot])
                                                       : keepfailure(path, "no name left for it");
            if (err.empty())
                result.kept.push_back(plan.names[slot]);
            else {
                result.error = err;
                result.left = t.path;
            }
        }
        if (owed && result.error.empty())
            if (std::string err = keeporiginal(); !err.empty())
                result.error = "cannot keep the settings read as " + baseof(plan.names[0]) + ": " + err;
        if (gfd >= 0)
            ::close(gfd);
        if (!result.error.empty())
            return result;
    }

    if (!syncdir(dir)) {
        result.error = failure("cannot sync the directory of", path, errno);
        return result;
    }
    for (const std::string &name : result.kept)
        if (dirof(name) != dir && !syncdir(dirof(name))) {
            result.error = failure("cannot sync the directory of", name, errno);
            return result;
        }
    result.ok = true;
    return result;
}

