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
//                   renameat2, link, linkat, unlink, unlinkat, and an
//                   open that creates a file) is made,
//                   and then the program is killed with SIGKILL, as by a
//                   crash or a power cut between that step and the next
//   record:PATH     every sync and every call that changes a name is
//                   appended to PATH, a line each, in the order made:
//                   "fsync FILE", "syncfs FILE" (the file's path through
//                   /proc), "rename OLD NEW FLAGS", "link OLD NEW",
//                   "unlink PATH"; a sync that fails ends in " failed"
//   cpswap          right before the first exchange of two names, the
//                   second one's bytes are written into the first, as a
//                   sysop's "cp KOLP.CFG KOLP.BAK" at that moment would
//   rmswap          right before two names are exchanged, the second is
//                   removed, as by another program at that moment
//   syncfsfail      every syncfs fails with EIO
//   notmpfile       an open of a file with no name (O_TMPFILE) fails with
//                   EOPNOTSUPP, as on a file system that has none
//   latewrite       right before the first removal of a kept name
//                   (KOLP.BAK, KOLP.Bnn), "; written late" is appended to
//                   the file, as a program that holds it open would write
#include <cerrno>
#include <cstdarg>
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

// The library's own opens, past its open below.
int rawopen(const char *path, int flags, mode_t mode = 0)
{
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

// Appends `line` to the record, if one is asked for.
void record(const char *line)
{
    const char *to = fault("record");
    if (!to)
        return;
    int fd = rawopen(to, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char buf[8400];
    int len = std::snprintf(buf, sizeof buf, "%s\n", line);
    (void)!::write(fd, buf, static_cast<size_t>(len));
    ::close(fd);
}

// "CALL PATH", the path of the file open on `fd`, and " failed" where `result` is.
void recordfd(const char *call, int fd, long result)
{
    char self[64], path[4096];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(self, path, sizeof path - 1);
    path[n < 0 ? 0 : n] = '\0';
    char line[4200];
    std::snprintf(line, sizeof line, "%s %s%s", call, path, result < 0 ? " failed" : "");
    record(line);
}

void recordnames(const char *call, const char *a, const char *b, unsigned flags)
{
    char line[8300];
    if (b)
        std::snprintf(line, sizeof line, "%s %s %s %u", call, a, b, flags);
    else
        std::snprintf(line, sizeof line, "%s %s", call, a);
    record(line);
}

// The second name's bytes into the first, as cp would write them.
void copyinto(const char *to, const char *from)
{
    int in = rawopen(from, O_RDONLY | O_CLOEXEC);
    int out = rawopen(to, O_WRONLY | O_TRUNC | O_CLOEXEC);
    char buf[65536];
    for (ssize_t n; in >= 0 && out >= 0 && (n = ::read(in, buf, sizeof buf)) > 0;)
        (void)!::write(out, buf, static_cast<size_t>(n));
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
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
        int m = rawopen(part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
        int m = rawopen(part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (m >= 0) {
            (void)!::write(m, pid, static_cast<size_t>(len));
            ::close(m);
            ::rename(part, mark);
        }
        struct timespec left = {60, 0};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    long result = ::syscall(SYS_fsync, fd);
    int err = errno;
    recordfd("fsync", fd, result);
    errno = err;
    return static_cast<int>(result);
}

extern "C" int syncfs(int fd)
{
    long result = -1;
    if (fault("syncfsfail"))
        errno = EIO;
    else
        result = ::syscall(SYS_syncfs, fd);
    int err = errno;
    recordfd("syncfs", fd, result);
    errno = err;
    return static_cast<int>(result);
}

extern "C" int renameat2(int olddir, const char *oldpath, int newdir, const char *newpath, unsigned int flags)
{
    if (fault("noswap") && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    if (flags & RENAME_EXCHANGE) {
        static bool copied = false;
        if (fault("cpswap") && !copied) {
            copied = true;
            copyinto(oldpath, newpath);
        }
        if (fault("rmswap"))
            ::syscall(SYS_unlinkat, newdir, newpath, 0);
    }
    recordnames("rename", oldpath, newpath, flags);
    return after(::syscall(SYS_renameat2, olddir, oldpath, newdir, newpath, flags));
}

extern "C" int renameat(int olddir, const char *oldpath, int newdir, const char *newpath)
{
    recordnames("rename", oldpath, newpath, 0);
    return after(::syscall(SYS_renameat2, olddir, oldpath, newdir, newpath, 0));
}

extern "C" int rename(const char *oldpath, const char *newpath)
{
    recordnames("rename", oldpath, newpath, 0);
    return after(::syscall(SYS_renameat2, AT_FDCWD, oldpath, AT_FDCWD, newpath, 0));
}

extern "C" int linkat(int olddir, const char *oldpath, int newdir, const char *newpath, int flags)
{
    recordnames("link", oldpath, newpath, 0);
    return after(::syscall(SYS_linkat, olddir, oldpath, newdir, newpath, flags));
}

extern "C" int link(const char *oldpath, const char *newpath)
{
    recordnames("link", oldpath, newpath, 0);
    return after(::syscall(SYS_linkat, AT_FDCWD, oldpath, AT_FDCWD, newpath, 0));
}

namespace {

// open and open64, which a build may call by either name: a file created
// is a name made.
int openmade(const char *path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && fault("notmpfile")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    long fd = ::syscall(SYS_openat, AT_FDCWD, path, flags, mode);
    if (flags & O_CREAT) {
        if (fd >= 0)
            recordnames("create", path, nullptr, 0);
        return after(fd);
    }
    return static_cast<int>(fd);
}

} // namespace

// The mode an open with `flags` takes from its variadic arguments.
#define MODEARG(flags)                                                                                                 \
    mode_t mode = 0;                                                                                                   \
    if (((flags) & O_CREAT) || ((flags) & O_TMPFILE) == O_TMPFILE) {                                                   \
        va_list ap;                                                                                                    \
        va_start(ap, flags);                                                                                           \
        mode = static_cast<mode_t>(va_arg(ap, int));                                                                   \
        va_end(ap);                                                                                                    \
    }

extern "C" int open(const char *path, int flags, ...)
{
    MODEARG(flags);
    return openmade(path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    MODEARG(flags);
    return openmade(path, flags, mode);
}

namespace {

// The late write of latewrite, before `path` is removed.
void writelate(const char *path)
{
    static bool written = false;
    const char *slash = std::strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    if (written || !fault("latewrite") || std::strncmp(base, "KOLP.B", 6) != 0)
        return;
    written = true;
    int fd = rawopen(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::write(fd, "; written late\r\n", 16);
        ::close(fd);
    }
}

} // namespace

extern "C" int unlinkat(int dir, const char *path, int flags)
{
    writelate(path);
    recordnames("unlink", path, nullptr, 0);
    return after(::syscall(SYS_unlinkat, dir, path, flags));
}

extern "C" int unlink(const char *path)
{
    writelate(path);
    recordnames("unlink", path, nullptr, 0);
    return after(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}
