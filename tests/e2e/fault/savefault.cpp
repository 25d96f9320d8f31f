// Faults a save can meet, for the real program: loaded with LD_PRELOAD,
// it takes over fsync and the calls that change names as
// ZAVUZED_SAVEFAULT says (several separated by ";").
//   dirsync:N       the first N syncs of a directory fail with EIO
//   slowsync:PATH   the first sync of a file writes our pid to PATH, then
//                   waits there (for a signal) up to a minute
//   holdsync:PATH   the first sync of a file writes our pid to PATH, then
//                   waits until PATH is removed (a minute at most)
//   noswap          renameat2 with flags fails with EINVAL, as on a file
//                   system that cannot swap two names
//   killafter:N     the N-th call that changes a name (rename, renameat,
//                   renameat2, link, linkat, unlink, unlinkat) is made,
//                   and then the program is killed with SIGKILL, as by a
//                   crash or a power cut between that step and the next
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// The value of fault `name` ("" for one without), or null when it is not
// asked for. Several faults are separated by ";".
const char *fault(const char *name)
{
    static char values[8][4096];
    static const char *names[8];
    const char *f = std::getenv("ZAVUZED_SAVEFAULT");
    size_t n = std::strlen(name);
    for (; f && *f; f = std::strchr(f, ';') ? std::strchr(f, ';') + 1 : "") {
        if (std::strncmp(f, name, n) != 0 || (f[n] != ':' && f[n] != ';' && f[n] != '\0'))
            continue;
        const char *v = f[n] == ':' ? f + n + 1 : f + n;
        size_t len = std::strcspn(v, ";");
        size_t slot = 0;
        while (slot < 7 && names[slot] && names[slot] != name)
            ++slot;
        names[slot] = name;
        std::snprintf(values[slot], sizeof values[slot], "%.*s", static_cast<int>(len), v);
        return values[slot];
    }
    return nullptr;
}

int dirfails = -1;
bool slowdone = false;
long namecalls = 0;

// Called right after each call that changes a name.
void afternamecall()
{
    const char *n = fault("killafter");
    if (n && ++namecalls == std::atol(n))
        ::kill(::getpid(), SIGKILL);
}

int after(long result)
{
    int err = errno;
    afternamecall();
    errno = err;
    return static_cast<int>(result);
}

} // namespace

extern "C" int fsync(int fd)
{
    struct stat st;
    bool isdir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (const char *n = fault("dirsync"); n && isdir) {
        if (dirfails < 0)
            dirfails = std::atoi(n);
        if (dirfails > 0) {
            --dirfails;
            errno = EIO;
            return -1;
        }
    }
    if (const char *mark = fault("holdsync"); mark && !isdir && !slowdone) {
        slowdone = true;
        char pid[32];
        int len = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(::getpid()));
        char part[4096];
        std::snprintf(part, sizeof part, "%s.part", mark);
        int m = ::open(part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (m >= 0) {
            (void)!::write(m, pid, static_cast<size_t>(len));
            ::close(m);
            ::rename(part, mark);
        }
        struct stat gone;
        for (int i = 0; i < 6000 && ::stat(mark, &gone) == 0; ++i) {
            struct timespec tick = {0, 10 * 1000 * 1000};
            ::nanosleep(&tick, nullptr);
        }
    }
    if (const char *mark = fault("slowsync"); mark && !isdir && !slowdone) {
        slowdone = true;
        char pid[32];
        int len = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(::getpid()));
        char part[4096];
        std::snprintf(part, sizeof part, "%s.part", mark);
        int m = ::open(part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (m >= 0) {
            (void)!::write(m, pid, static_cast<size_t>(len));
            ::close(m);
            ::rename(part, mark);
        }
        struct timespec left = {60, 0};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int renameat2(int olddir, const char *oldpath, int newdir, const char *newpath, unsigned int flags)
{
    if (fault("noswap") && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return after(::syscall(SYS_renameat2, olddir, oldpath, newdir, newpath, flags));
}

extern "C" int renameat(int olddir, const char *oldpath, int newdir, const char *newpath)
{
    return after(::syscall(SYS_renameat2, olddir, oldpath, newdir, newpath, 0));
}

extern "C" int rename(const char *oldpath, const char *newpath)
{
    return after(::syscall(SYS_renameat2, AT_FDCWD, oldpath, AT_FDCWD, newpath, 0));
}

extern "C" int linkat(int olddir, const char *oldpath, int newdir, const char *newpath, int flags)
{
    return after(::syscall(SYS_linkat, olddir, oldpath, newdir, newpath, flags));
}

extern "C" int link(const char *oldpath, const char *newpath)
{
    return after(::syscall(SYS_linkat, AT_FDCWD, oldpath, AT_FDCWD, newpath, 0));
}

extern "C" int unlinkat(int dir, const char *path, int flags)
{
    return after(::syscall(SYS_unlinkat, dir, path, flags));
}

extern "C" int unlink(const char *path)
{
    return after(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}
