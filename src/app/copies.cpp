// The kept copies of a configuration: listing, comparing, pruning. Only
// names of the file's own series are ever looked at or removed, and only
// regular files among them; the configuration itself never.
#include "app/copies.h"

#include "app/session.h"
#include "app/settings.h"
#include "app/tell.h"
#include "config/data.h"
#include "config/paths.h"
#include "config/readcfg.h"
#include "config/save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

} // namespace

// On failure `bytes` may hold the part read before the error, so callers must go by the result.
bool readbytes(const std::string &path, std::string &bytes)
{
    bytes.clear();
    // O_NONBLOCK keeps the open from hanging on a named pipe with no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. Both matter because the kind of file is known
    // only after the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    // The kind is asked of the open descriptor, not of the path, so the file checked is the file
    // read even if the name is replaced in between.
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              readchunks(fd, [&](std::string_view b) { bytes += b; });
    if (fd >= 0)
        ::close(fd);
    return ok;
}

namespace {

// "2026-12-21 02:10:33", local time, as ls --full-time gives it to the second.
std::string when(int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    char buf[32];
    // strftime returns 0 when the text does not fit. The usual form takes 19 characters and its
    // end mark, well within the 32.
    if (!::localtime_r(&tt, &tm) || !std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm))
        return "?";
    return buf;
}

// The settings in `data` by name, as --list gives them.
std::map<std::string, setvalue_t> settingsnow()
{
    std::map<std::string, setvalue_t> out;
    for (auto &[n, v] : listsettings())
        out.emplace(n, v);
    return out;
}

// "PATH:" of the configuration, where several are listed.
std::string prefixof(const session_t &s, bool named) { return named ? utf8forterminal(savepath(s)) + ":" : ""; }

// `names` in the screens' order, as --list gives them; those it does not
// give now (an archiver only the copy has) after them.
std::vector<std::string> inlistorder(const std::vector<std::string> &names)
{
    std::vector<std::string> ordered;
    for (const auto &[n, v] : listsettings())
        if (std::find(names.begin(), names.end(), n) != names.end())
            ordered.push_back(n);
    // Names not in the current listing keep the order in which they came.
    for (const std::string &n : names)
        if (std::find(ordered.begin(), ordered.end(), n) == ordered.end())
            ordered.push_back(n);
    return ordered;
}

} // namespace

std::vector<keptcopy_t> keptcopies(const std::string &path)
{
    std::vector<keptcopy_t> out;
    const std::string dir = dirof(path), name = baseof(path);
    struct stat self;
    // stat follows a symbolic link, so `self` is the file the configuration's name leads to, and
    // an entry that is that same file is passed over below.
    const bool there = ::stat(path.c_str(), &self) == 0;
    for (int n = 0; n < KEPT_NAMES; ++n)
        for (const std::string &entry : casematches(dir, keptname(name, n))) {
            const std::string p = joinpath(dir, entry);
            struct stat st;
            // lstat does not follow links, so a symbolic link with a name of the series is not
            // taken for a copy.
            if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            // Device and inode together identify a file whatever its name, which also catches a
            // hard link to the configuration.
            if (there && st.st_dev == self.st_dev && st.st_ino == self.st_ino)
                continue;
            out.push_back({p, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size});
        }
    // Seconds decide first, then nanoseconds, then the path. With equal times KOLP.BAK comes
    // before KOLP.B01, as "A" sorts after "0". prunecopies relies on this order to choose what
    // goes.
    std::stable_sort(out.begin(), out.end(), [](const keptcopy_t &a, const keptcopy_t &b) {
        if (a.mtime != b.mtime)
            return a.mtime > b.mtime;
        if (a.mtimens != b.mtimens)
            return a.mtimens > b.mtimens;
        return a.path > b.path;
    });
    return out;
}

// The reader fills the global `data`, so the current record is set aside, the copy is read in its
// place and listed, and the record is put back before the names are ordered.
std::string copydiffers(const std::string &copy, bool samebytes)
{
    const data_t kept = data;
    const std::map<std::string, setvalue_t> a = settingsnow();
    // Without this, settings the copy does not mention would keep their current values and seem to
    // agree.
    cleardata();
    readinfo_t info;
    readconfigtext(copy, &info);
    const std::map<std::string, setvalue_t> b = settingsnow();
    data = kept;
    std::vector<std::string> differ;
    // Catches settings that are missing from the copy or have another value there. The second loop
    // adds those only the copy has, so no name is listed twice.
    for (const auto &[n, v] : a)
        if (auto it = b.find(n); it == b.end() || it->second != v)
            differ.push_back(n);
    for (const auto &[n, v] : b)
        if (!a.contains(n))
            differ.push_back(n);
    const std::vector<std::string> ordered = inlistorder(differ);
    std::string words;
    if (ordered.empty())
        words = samebytes ? "the same as the file now" : "comments and layout only";
    else {
        // With seven differing settings, five are named and "and 2 more" follows.
        constexpr std::size_t NAMED = 5;
        words = std::to_string(ordered.size()) + (ordered.size() == 1 ? " setting differs: " : " settings differ: ");
        for (std::size_t i = 0; i < ordered.size() && i < NAMED; ++i)
            words += (i ? ", " : "") + cp437toutf8(ordered[i]);
        if (ordered.size() > NAMED)
            words += " and " + std::to_string(ordered.size() - NAMED) + " more";
    }
    // Said after the count, because settings beyond that line were not read from the copy and the
    // comparison cannot speak for them.
    if (info.incomplete)
        words += "; reading it stops at line " + std::to_string(info.line) + ": " + cp437toutf8(info.reason);
    return words;
}

int listcopies(const std::string &name, std::FILE *out, bool named)
{
    session_t s;
    s.name = name;
    readsession(s);
    std::string now;
    // Without the bytes of a file read, no copy can be called the same as the file now.
    const bool have = !s.info.path.empty() && s.info.bytes;
    if (have)
        now = *s.info.bytes;
    const std::string prefix = prefixof(s, named);
    for (const keptcopy_t &k : keptcopies(savepath(s))) {
        std::string bytes, how;
        // A copy that cannot be read still gets its line, with the reason in place of the
        // comparison.
        if (!readbytes(k.path, bytes))
            how = std::string("cannot be read: ") + std::strerror(errno);
        else
            how = copydiffers(bytes, have && bytes == now);
        std::fprintf(out, "%s%s  %s  %lld bytes  %s\n", prefix.c_str(), utf8forterminal(baseof(k.path)).c_str(),
                     when(k.mtime).c_str(), static_cast<long long>(k.size), how.c_str());
    }
    return outputdone(out, 0);
}

int prunecopies(const std::string &name, int keep, std::FILE *out, std::FILE *err, bool named)
{
    session_t s;
    s.name = name;
    readsession(s);
    const std::string prefix = prefixof(s, named);
    const std::vector<keptcopy_t> copies = keptcopies(savepath(s));
    int status = 0;
    // The list is newest first, so the entries from index `keep` on are the oldest. Keeping 2 of 5
    // removes indexes 2, 3 and 4, and a `keep` of 5 or more removes none.
    for (std::size_t i = static_cast<std::size_t>(keep); i < copies.size(); ++i) {
        const std::string shown = utf8forterminal(fullpath(copies[i].path));
        if (::unlink(copies[i].path.c_str()) != 0) {
            std::fprintf(err, "zavuzed: cannot remove %s: %s\n", shown.c_str(), std::strerror(errno));
            // One failure sets the exit status but does not stop the rest from being removed.
            status = 1;
            continue;
        }
        std::fprintf(out, "%sremoved %s\n", prefix.c_str(), shown.c_str());
    }
    // The removals on disk, as a save's names are.
    if (copies.size() > static_cast<std::size_t>(keep))
        if (const int d = ::open(dirof(savepath(s)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
            ::fsync(d);
            ::close(d);
        }
    // A status of 1 from a failed removal survives even when the output is written in full.
    return outputdone(out, status);
}
