// The file machinery a save is made of: descriptors and temporary files
// that clean up after themselves, the slots a fatal signal's handler
// removes temporary files by, writing and copying bytes, permissions, and
// syncing a directory. Only save.cpp uses it; save.h has the rule.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

// "STEP WHAT: the system's reason for `err`".
std::string failure(std::string_view step, std::string_view what, int err);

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

// Puts `path` in a free slot of those a fatal signal's handler removes, or
// in `slot` again; the slot, or -1 where none is free or the path is too
// long (a killed save then leaves it to the next one's sweep).
int track(int slot, const std::string &path);
// The slot given up: its file is no longer for the handler to remove.
void untrack(int slot);
// Removes the file of every slot in use; safe in a signal handler.
void droptracked();

// Whether `entry` is a temporary file's name for `base`: ".<base>.tmpXXXXXX".
bool istempof(std::string_view entry, const std::string &base);

// Bytes of ours in a file of their own, not yet where they belong, open
// for reading and writing. The owner removes them unless they were put in
// place or handed to a kept name.
struct temp_t {
    fd_t f;
    std::string path; // where the bytes stand now; "" once they are in place
    int slot = -1;
    temp_t() = default;
    temp_t(const temp_t &) = delete;
    temp_t &operator=(const temp_t &) = delete;
    ~temp_t()
    {
        if (!path.empty()) {
            untrack(slot);
            ::unlink(path.c_str());
        }
    }
    // Under a temporary name, which a signal may remove.
    void movedto(const std::string &to)
    {
        path = to;
        slot = track(slot, path);
    }
    // Under a kept name, which from the next step on may hold the file
    // replaced: no signal may remove it, but a failure before then does.
    void kept(const std::string &to)
    {
        untrack(slot);
        slot = -1;
        path = to;
    }
    // In place: from here the name may hold someone else's file.
    void placed()
    {
        untrack(slot);
        slot = -1;
        path.clear();
    }
};

// Writes all of `bytes` to `fd`; false, errno set, when it cannot.
bool writeall(int fd, std::string_view bytes);

// What fills a new file open on its descriptor; false, errno set, on failure.
using fill_t = std::function<bool(int)>;
fill_t bytesof(const std::string &bytes);
// Every byte of the file open on `from`, from its start.
fill_t copyof(int from);

// Gives the file open on `fd` the permissions and, where we may, the
// owner of `like`. False, errno set, when the permissions cannot be set.
bool likeness(int fd, const struct stat &now, const struct stat &like);

// Makes `t` in `dir` for `base` with what `fill` writes, the permissions
// and owner of `like` (null: a new file's), synced; stale temporary files
// of killed saves are swept first. "" on success, else the failing step
// with `shownas` and the system's reason; then nothing is left.
std::string maketemp(temp_t &t, const std::string &dir, const std::string &base, const struct stat *like,
                     const fill_t &fill, const std::string &shownas);

// Syncs the directory `dir`, so that the names in it are on disk. One we
// may not read (mode 0300), or whose file system cannot sync a directory
// alone, is synced with its whole file system through `samefs`, a file of
// ours in it (-1: none). False, errno set, when no sync succeeded.
bool syncdir(const std::string &dir, int samefs);
