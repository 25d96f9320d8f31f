#include "config/fileid.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <new>
#include <utility>
#include <vector>

hasher_t newhasher()
{
    hasher_t h;
    h.state.reset(XXH3_createState());
    if (!h.state)
        throw std::bad_alloc();
    XXH3_64bits_reset(h.state.get());
    return h;
}

void hashfeed(hasher_t &h, std::string_view bytes) { XXH3_64bits_update(h.state.get(), bytes.data(), bytes.size()); }

uint64_t hashvalue(const hasher_t &h) { return XXH3_64bits_digest(h.state.get()); }

void statinto(const struct stat &st, fileid_t &id)
{
    id = fileid_t{};
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimesec = st.st_mtim.tv_sec;
    id.mtimensec = st.st_mtim.tv_nsec;
    id.mode = st.st_mode;
    id.uid = st.st_uid;
    id.gid = st.st_gid;
}

bool statid(int fd, fileid_t &id)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    statinto(st, id);
    return true;
}

namespace {

constexpr size_t CHUNK = 65536;

// Where a hole of a sparse file that may start at `at` ends: at the next
// data, or at the end of the file. `at` where the file system does not
// tell holes from data.
off_t holeend(int fd, off_t at)
{
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data >= 0)
        return data;
    struct stat st;
    if (errno != ENXIO || ::fstat(fd, &st) != 0)
        return at;
    return std::max(st.st_size, at);
}

} // namespace

bool readchunks(int fd, const std::function<void(std::string_view)> &take)
{
    static constexpr std::array<char, CHUNK> zeros{};
    if (::lseek(fd, 0, SEEK_SET) < 0 && errno != ESPIPE)
        return false;
    std::array<char, CHUNK> chunk;
    off_t at = 0;
    for (;;) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        take(std::string_view(chunk.data(), static_cast<size_t>(got)));
        at += got;
        // Only a read that filled its chunk can have a hole after it worth looking for.
        if (static_cast<size_t>(got) < chunk.size())
            continue;
        const off_t data = holeend(fd, at);
        if (data <= at)
            continue;
        for (; at < data; at += static_cast<off_t>(std::min<off_t>(data - at, CHUNK)))
            take(std::string_view(zeros.data(), static_cast<size_t>(std::min<off_t>(data - at, CHUNK))));
        if (::lseek(fd, data, SEEK_SET) < 0)
            return false;
    }
}

bool fileid(int fd, fileid_t &id)
{
    if (!statid(fd, id))
        return false;
    hasher_t h = newhasher();
    if (!readchunks(fd, [&](std::string_view bytes) { hashfeed(h, bytes); }))
        return false;
    id.hash = hashvalue(h);
    return true;
}

bool sameversion(const fileid_t &a, const fileid_t &b)
{
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    // What could be read once and not now (or the other way round) is no
    // version proven the same: its bytes cannot be compared.
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtimesec == b.mtimesec &&
           a.mtimensec == b.mtimensec && a.unread == b.unread && (a.unread || a.hash == b.hash);
}

std::string notfilekind(mode_t mode)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

std::string linkwords(const std::string &path)
{
    // Followed one link at a time further than the system goes: a link
    // met twice proves a circle; a chain that merely runs long is no loop.
    std::vector<std::pair<dev_t, ino_t>> seen;
    std::string at = path;
    for (int hops = 0; hops < 256; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (std::find(seen.begin(), seen.end(), std::pair(st.st_dev, st.st_ino)) != seen.end())
            return "a symbolic link loop";
        seen.emplace_back(st.st_dev, st.st_ino);
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t len = ::readlink(at.c_str(), buf.data(), buf.size());
        if (len <= 0)
            break;
        const std::string link(buf.data(), static_cast<size_t>(len));
        const size_t slash = at.rfind('/');
        at = link.front() == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
    }
    return "a chain of too many levels of symbolic links";
}

int lookid(const std::string &path, fileid_t &id, int &fd)
{
    id = fileid_t{};
    fd = -1;
    // A path descriptor opens nothing: a FIFO does not block, a device
    // is not touched.
    int pfd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (pfd < 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (!statid(pfd, id)) {
        int err = errno;
        ::close(pfd);
        return err;
    }
    id.unread = true;
    if (!S_ISREG(id.mode)) {
        ::close(pfd);
        return 0;
    }
    // Reopened through the path descriptor, so that it is the very file
    // looked at, even if the name has moved on meanwhile.
    std::string self = "/proc/self/fd/" + std::to_string(pfd);
    int rfd = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (rfd < 0 && errno == ENOENT) { // no /proc: by name, and only if it is still the same file
        struct stat st;
        rfd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (rfd >= 0 && (::fstat(rfd, &st) != 0 || st.st_dev != id.dev || st.st_ino != id.ino)) {
            ::close(rfd);
            rfd = -1;
        }
    }
    ::close(pfd);
    if (rfd < 0)
        return 0; // no read permission: the status alone
    fileid_t full;
    if (!fileid(rfd, full)) {
        int err = errno;
        ::close(rfd);
        return err;
    }
    id = full;
    fd = rfd;
    return 0;
}

int lookid(const std::string &path, fileid_t &id)
{
    int fd = -1;
    int err = lookid(path, id, fd);
    if (fd >= 0)
        ::close(fd);
    return err;
}
