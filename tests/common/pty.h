// Whether this machine gives out pseudo-terminals: a build chroot without
// /dev/pts has none, and the tests that run a program on one skip there.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace testcommon {

inline bool ptyavailable()
{
    static const bool yes = [] {
        int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0)
            return false;
        bool ok = ::grantpt(fd) == 0 && ::unlockpt(fd) == 0 && ::ptsname(fd) != nullptr &&
                  ::access(::ptsname(fd), R_OK | W_OK) == 0;
        ::close(fd);
        return ok;
    }();
    return yes;
}

} // namespace testcommon

// Skips the test where no pseudo-terminal can be had.
#define NEED_PTY()                                                                                                 \
    do {                                                                                                           \
        if (!testcommon::ptyavailable())                                                                           \
            GTEST_SKIP() << "no pseudo-terminals here (is /dev/pts mounted?)";                                     \
    } while (0)
