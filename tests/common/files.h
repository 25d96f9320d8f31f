// Whole-file reading for tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace testcommon {

// The file's bytes, or nothing when it cannot be opened.
inline std::optional<std::string> readfile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` as the whole of `p`.
inline void spit(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A scratch directory of its own (`prefix` and six letters, in the temporary
// directory), by its real path, removed with everything in it when the
// holder goes; `path` is empty where it could not be made.
struct scratchdir_t {
    std::filesystem::path path;
    explicit scratchdir_t(const std::string &prefix)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
        if (mkdtemp(tmpl.data()))
            path = std::filesystem::canonical(tmpl);
    }
    ~scratchdir_t()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    scratchdir_t(const scratchdir_t &) = delete;
    scratchdir_t &operator=(const scratchdir_t &) = delete;
};

} // namespace testcommon
