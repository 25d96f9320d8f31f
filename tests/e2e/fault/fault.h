// The environment that loads the save faults of savefault.cpp into the
// real program, with what a sanitized build needs to take them.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> withfault(const std::string &fault)
{
    std::string asan = "verify_asan_link_order=0";
    if (const char *v = std::getenv("ASAN_OPTIONS"))
        asan = std::string(v) + ":" + asan;
    return {"LD_PRELOAD=" SAVEFAULT_LIB, "ZAVUZED_SAVEFAULT=" + fault, "ASAN_OPTIONS=" + asan};
}

} // namespace e2e
