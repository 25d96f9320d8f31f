#include "config/fileid.h"

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <new>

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

bool statid(int fd, fileid_t &id)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    id = fileid_t{};
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimesec = st.st_mtim.tv_sec;
    id.mtimensec = st.st_mtim.tv_nsec;
    return true;
}

bool fileid(int fd, fileid_t &id)
{
    if (!statid(fd, id) || ::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    hasher_t h = newhasher();
    std::array<char, 65536> buf;
    for (;;) {
        ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        hashfeed(h, std::string_view(buf.data(), static_cast<size_t>(got)));
    }
    id.hash = hashvalue(h);
    return true;
}

bool sameversion(const fileid_t &a, const fileid_t &b)
{
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtimesec == b.mtimesec &&
           a.mtimensec == b.mtimensec && a.hash == b.hash;
}
