// Helpers shared by the configuration store tests.
#pragma once

#include "common/files.h"
#include "config/data.h"
#include "config/readcfg.h"
#include "config/save.h"
#include "config/writecfg.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cfgtest {

// Lines joined with the CR LF line ends the writer uses.
inline std::string crlf(std::initializer_list<std::string_view> lines)
{
    std::string out;
    for (std::string_view l : lines)
        out.append(l).append("\r\n");
    return out;
}

inline std::vector<std::string> splitlines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Reads `text` into freshly cleared data.
inline int16_t readfresh(std::string_view text, readinfo_t *info = nullptr)
{
    cleardata();
    return readconfigtext(text, info);
}

// The program's save of `bytes` over what `path` holds now.
inline saveresult_t savenow(const std::string &path, const std::string &bytes)
{
    return savefile(path, bytes, plannow(path));
}

inline std::string slurp(const std::string &path) { return testcommon::readfile(path).value_or(""); }

inline void spit(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a directory, sorted.
inline std::vector<std::string> namesin(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A scratch directory, removed with everything in it.
struct tempdir_t {
    std::string path;
    tempdir_t()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavcfg.XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string{};
    }
    ~tempdir_t()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
    std::vector<std::string> names() const { return namesin(path); }
};

// Runs `body` in a forked child (its own process, so it may change its
// user, mounts or directory) and returns the text it returned. A child
// that crashes or outlives `seconds` is reported as such. By convention a
// result starting "SKIP:" means the mechanism is not available here.
inline std::string inchild(const std::function<std::string()> &body, unsigned seconds = 60)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        std::string out;
        try {
            out = body();
        } catch (const std::exception &e) {
            out = std::string("exception: ") + e.what();
        }
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended abnormally (status " + std::to_string(status) + "): " + out;
    return out;
}

} // namespace cfgtest
