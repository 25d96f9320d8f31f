// Finding KOLP.CFG the way DOS did (current directory, then PATH, names
// compared without regard to letter case) and replacing it safely.
#include "config/cfgchar.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

// The save; without `durable` the two syncs are left out, which only the
// benchmarks ask for.
writeresult_t replacefile(const std::string &path, const std::string &bytes, bool durable)
{
    writeresult_t result;
    std::string target;
    struct stat old;
    bool exists = false;
    if (!followlinks(path, target, old, exists)) {
        result.error = failure("cannot follow the link", path, errno);
        return result;
    }
    const std::string dir = dirof(target);
    const std::string base = baseof(target);

    if (exists && !S_ISREG(old.st_mode)) {
        result.error = failure("cannot write", path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        return result;
    }
    // Replacing the file would get round a write protection the sysop set.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        result.error = failure("cannot write", path, errno);
        return result;
    }

    removestale(dir, base);
    std::string temp;
    struct stat now;
    int fd = createtemp(dir, base, temp, now);
    if (fd < 0) {
        result.error = failure("cannot create a temporary file for", path, errno);
        return result;
    }
    auto abandon = [&](std::string_view step, std::string_view what) {
        int err = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        result.error = failure(step, what, err);
        return result;
    };

    if (exists) {
        const mode_t mode = old.st_mode & 07777;
        if ((now.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
            return abandon("cannot set the permissions of", path);
        // Keeping the owner needs privileges we may not have; the file is
        // then ours, as any newly written file would be.
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            if (::fchown(fd, old.st_uid, old.st_gid) == 0)
                (void)::fchmod(fd, mode); // chown clears set-id bits
    }
    if (!writeall(fd, bytes))
        return abandon("cannot write", path);
    if (durable && ::fsync(fd) != 0)
        return abandon("cannot write", path);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon("cannot replace", path);
    // The data is on disk (fsync succeeded), so a late close error changes nothing.
    ::close(fd);

    if (!durable) {
        result.ok = true;
        return result;
    }
    // A directory we may not read, or a file system that cannot sync one,
    // is no failure of the save: the file itself is complete on disk.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0 && ::fsync(dfd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        result.error = failure("cannot sync the directory of", path, errno);
        ::close(dfd);
        return result;
    }
    if (dfd >= 0)
        ::close(dfd);
    result.ok = true;
    return result;
}

} // namespace

writeresult_t writefile(const std::string &path, const std::string &bytes)
{
    return replacefile(path, bytes, true);
}
