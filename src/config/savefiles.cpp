// The file machinery of a save: the slots a fatal signal's handler removes
// temporary files by, the temporary files themselves and the sweep of those
// a killed save left, writing, copying, permissions and directory syncs.
#include "config/savefiles.h"

#include "config/paths.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <vector>

std::string failure(std::string_view step, std::string_view what, int err)
{
    return std::string(step) + " " + std::string(what) + ": " + std::strerror(err);
}

// ---- The temporary files a fatal signal's handler removes.
//
// Every temporary file of ours has a slot here while its name holds only
// our bytes. Fixed buffers, since the handler may not allocate, and a flag
// per slot set only while the path in it is whole: the fences keep the
// compiler from setting the flag before the copy is done.
namespace {

constexpr int TEMPSLOTS = 4;
struct tempslot_t {
    char path[4096];
    volatile sig_atomic_t set;
};
tempslot_t tempslots[TEMPSLOTS];

} // namespace

int track(int slot, const std::string &path)
{
    if (slot < 0)
        for (int i = 0; i < TEMPSLOTS && slot < 0; ++i)
            if (!tempslots[i].set)
                slot = i;
    if (slot < 0)
        return -1;
    tempslots[slot].set = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.size() >= sizeof tempslots[slot].path)
        return -1;
    std::memcpy(tempslots[slot].path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tempslots[slot].set = 1;
    return slot;
}

void untrack(int slot)
{
    if (slot < 0)
        return;
    tempslots[slot].set = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void droptracked()
{
    for (tempslot_t &t : tempslots)
        if (t.set) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
            ::unlink(t.path);
        }
}

// ---- Temporary files: ".<base>.tmpXXXXXX", only ever our bytes not yet in place.

namespace {

constexpr std::string_view TEMPMARK = ".tmp";
constexpr size_t TEMPSUFFIX = 6;
constexpr std::string_view TEMPCHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

} // namespace

bool istempof(std::string_view entry, const std::string &base)
{
    size_t head = 1 + base.size() + TEMPMARK.size();
    if (entry.size() != head + TEMPSUFFIX || entry.front() != '.' || entry.substr(1, base.size()) != base ||
        entry.substr(1 + base.size(), TEMPMARK.size()) != TEMPMARK)
        return false;
    return entry.substr(head).find_first_not_of(TEMPCHARS) == std::string_view::npos;
}

namespace {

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
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

} // namespace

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

fill_t bytesof(const std::string &bytes)
{
    return [&bytes](int fd) { return writeall(fd, bytes); };
}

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

bool likeness(int fd, const struct stat &now, const struct stat &like)
{
    const mode_t mode = like.st_mode & 07777;
    if ((now.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        return false;
    // Keeping the owner needs privileges we may not have; the file is
    // then ours, as any newly written file would be.
    if (now.st_uid != like.st_uid || now.st_gid != like.st_gid)
        if (::fchown(fd, like.st_uid, like.st_gid) == 0)
            (void)::fchmod(fd, mode); // chown clears set-id bits
    return true;
}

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
    if (like && !likeness(t.f.fd, now, *like))
        return failure("cannot set the permissions of", shownas, errno);
    if (!fill(t.f.fd) || ::fsync(t.f.fd) != 0)
        return failure("cannot write", shownas, errno);
    return "";
}

bool syncdir(const std::string &dir, int samefs)
{
    fd_t d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0 && ::fsync(d.fd) == 0)
        return true;
    if (d.fd >= 0 && errno != EINVAL && errno != ENOTSUP)
        return false;
    if (d.fd < 0 && errno != EACCES && errno != EPERM)
        return false;
    if (samefs < 0) {
        errno = EACCES;
        return false;
    }
    return ::syncfs(samefs) == 0;
}

