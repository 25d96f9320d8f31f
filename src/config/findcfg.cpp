// Finding KOLP.CFG the way DOS did: the current directory, then each
// directory of PATH, names compared without regard to letter case.
#include "config/paths.h"
#include "config/readcfg.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace {

bool isfile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `name` in `dir` as a readable regular file: the exact name, else a match
// but for letter case. "" if neither.
std::string lookin(const std::string &dir, const std::string &name)
{
    std::string exact = joinpath(dir, name);
    if (isfile(exact))
        return exact;
    for (const std::string &match : casematches(dir, name)) {
        std::string path = joinpath(dir, match);
        if (isfile(path))
            return path;
    }
    return {};
}

} // namespace

std::string findconfig(const char *file)
{
    std::string name = file;
    if (name.find('/') != std::string::npos)
        return isfile(name) ? name : std::string{};
    std::string found = lookin(".", name);
    if (!found.empty())
        return found;
    const char *path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        // An empty entry names the current directory, searched already.
        if (dir.empty())
            continue;
        found = lookin(dir, name);
        if (!found.empty())
            return found;
    }
    return {};
}

std::string savename(const char *file)
{
    std::string name = file;
    struct stat st;
    if (name.find('/') != std::string::npos || ::lstat(name.c_str(), &st) == 0)
        return name;
    for (const std::string &match : casematches(".", name))
        if (::lstat(match.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            return match;
    return name;
}
