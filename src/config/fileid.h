// What identifies one version of a file: where it is, its size and time,
// and a hash of its bytes, since a time alone can repeat.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <sys/types.h>
#include <xxhash.h>

struct fileid_t {
    bool exists = false; // false: there was no file
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = 0;
    int64_t mtimesec = 0, mtimensec = 0;
    uint64_t hash = 0; // of every byte of the file
};

// A hash of bytes fed in pieces (XXH3, 64 bits); the same bytes give the
// same hash however they are cut.
struct hasher_t {
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t *)> state{nullptr, XXH3_freeState};
};
hasher_t newhasher();
void hashfeed(hasher_t &h, std::string_view bytes);
uint64_t hashvalue(const hasher_t &h); // of every byte fed so far

// The identity of the file open on `fd` from its status alone (hash 0).
// False, errno set, when fstat fails.
bool statid(int fd, fileid_t &id);

// The identity of the file open on `fd`, its bytes hashed from the start
// to the end; the offset is left at the end. False, errno set, on a
// failed status or read.
bool fileid(int fd, fileid_t &id);

// Whether two identities name the same version of the same file; two
// "no file" identities are the same.
bool sameversion(const fileid_t &a, const fileid_t &b);
