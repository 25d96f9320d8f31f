// Faults a save can meet, for the real program: loaded with LD_PRELOAD,
// it takes over fsync and renameat2 as ZAVUZED_SAVEFAULT says.
//   dirsync:N       the first N syncs of a directory fail with EIO
//   slowsync:PATH   the first sync of a file writes our pid to PATH, then
//                   waits there (for a signal) up to a minute
//   noswap          renameat2 with flags fails with EINVAL, as on a file
//                   system that cannot swap two names
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

const char *fault(const char *name)
{
    const char *f = std::getenv("ZAVUZED_SAVEFAULT");
    size_t n = std::strlen(name);
    if (!f || std::strncmp(f, name, n) != 0 || (f[n] != ':' && f[n] != '\0'))
        return nullptr;
    return f[n] == ':' ? f + n + 1 : f + n;
}

int dirfails = -1;
bool slowdone = false;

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
    return static_cast<int>(::syscall(SYS_renameat2, olddir, oldpath, newdir, newpath, flags));
}
