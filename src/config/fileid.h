// What identifies one version of a file: where it is, its size and time,
// and a hash of its bytes, since a time alone can repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <xxhash.h>

struct fileid_t {
    bool exists = false; // false: there was no file
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = 0;
    int64_t mtimesec = 0, mtimensec = 0;
    uint64_t hash = 0; // of every byte of the file
    // Its type and permission bits, owner and group: what a copy kept of
    // it is given. Not part of the version: a chmod changes no byte.
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // The bytes could not be read (no read permission, or no regular
    // file): `hash` holds nothing, and only the status tells versions apart.
    bool unread = false;
};

// A hash of bytes fed in pieces (XXH3, 64 bits); the same bytes give the
// same hash however they are cut.
struct hasher_t {
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t *)> state{nullptr, XXH3_freeState};
};
hasher_t newhasher();
void hashfeed(hasher_t &h, std::string_view bytes);
uint64_t hashvalue(const hasher_t &h); // of every byte fed so far

// Reads the file open on `fd` from its start to its end, a chunk of at most
// 64 KiB at a time, handing each to `take`. The zeros of a sparse file's
// holes are handed on without being read: reading them would cost the
// kernel seconds a gigabyte. False, errno set, when a read fails.
bool readchunks(int fd, const std::function<void(std::string_view)> &take);

// The identity of a file of status `st` from that alone (hash 0).
void statinto(const struct stat &st, fileid_t &id);

// The identity of the file open on `fd` from its status alone (hash 0).
// False, errno set, when fstat fails.
bool statid(int fd, fileid_t &id);

// The identity of the file open on `fd`, its bytes hashed from the start
// to the end; the offset is left at the end. False, errno set, on a
// failed status or read.
bool fileid(int fd, fileid_t &id);

// Whether two identities are proven to name the same version of the same
// file; two "no file" identities are the same. Where both could not be
// read, the status alone decides; where only one could, they are not.
bool sameversion(const fileid_t &a, const fileid_t &b);

// What a file of type `mode` is when it is no regular file, in words for
// the sysop: "a directory", "a FIFO", "a device", "a socket"; "" for a
// regular file.
std::string notfilekind(mode_t mode);
// What a name is that the system would not follow to its end (ELOOP), in
// the same words: "a symbolic link loop" where its links lead round in a
// circle, else "a chain of too many levels of symbolic links".
std::string linkwords(const std::string &path);

// Looks at what `path` names now (symbolic links followed), through a
// descriptor: `id` is its identity, hashed when it is a regular file that
// may be read, else marked unread; `fd` is left open on it for reading, or
// -1 where it could not be opened so. No device or FIFO is ever opened
// for reading. Returns 0, also for "no such file" (id.exists false), else
// the errno of what failed.
int lookid(const std::string &path, fileid_t &id, int &fd);
// The same, for a caller that only wants the identity: no descriptor is kept.
int lookid(const std::string &path, fileid_t &id);
