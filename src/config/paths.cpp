/*
 * Cuts and joins paths as plain text at "/"; a failed lookup gives back the path unchanged or an
 * empty list, with no error reported.
 */
#include "config/paths.h"

#include "config/cfgchar.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <dirent.h>

std::string joinpath(const std::string &dir, const std::string &name)
{
    if (dir.empty() || dir == ".")
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string dirof(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at 0 is itself the directory: "/a" gives "/", while "a/b" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseof(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fullpath(const std::string &path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    // Normalising works on the text alone, so "link/.." vanishes even where link is a symbolic
    // link.
    return ec ? path : p.lexically_normal().string();
}

std::vector<std::string> casematches(const std::string &dir, const std::string &name)
{
    std::vector<std::string> found;
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return found;
    // Names are copied out, since the next readdir may overwrite the entry.
    while (const dirent *e = ::readdir(d))
        if (sameword(e->d_name, name))
            found.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}
