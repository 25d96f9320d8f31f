#include "app/session.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/writecfg.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *BAKNAME = "KOLP.BAK";
constexpr const char *CHGNAME = "KOLP.CHG";
constexpr const char *KEPT = "Nothing was saved and your changes are kept. Press F10 to try again, "
                             "or Esc to leave without saving.";
// A path longer than this is shown with its middle left out, so that
// what the message says about it still fits the window.
constexpr size_t PATHSHOWN = 120;

// The file as the sysop knows it: a full path.
std::string shown(const std::string &path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// File names are UTF-8 on the system and CP437 on the screen: each
// character becomes its CP437 byte as a typed one does, and one that has
// none, a control code or a byte that is no UTF-8, becomes "?".
std::string displayed(std::string_view s) { return utf8tocp437(s); }

// At most PATHSHOWN characters: the start and the longer end, "..." between.
std::string shortened(std::string s)
{
    if (s.size() <= PATHSHOWN)
        return s;
    const size_t head = (PATHSHOWN - 3) / 3, tail = PATHSHOWN - 3 - head;
    return s.substr(0, head) + "..." + s.substr(s.size() - tail);
}

// A path as a message names it.
std::string named(const std::string &path) { return shortened(displayed(shown(path))); }

// `text` for the screen, each of `paths` in it shortened.
std::string mention(std::string_view text, std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });
    std::string out, run;
    for (size_t i = 0; i < text.size();) {
        auto hit = std::find_if(paths.begin(), paths.end(),
                                [&](const std::string &p) { return !p.empty() && text.substr(i, p.size()) == p; });
        if (hit == paths.end()) {
            run += text[i++];
            continue;
        }
        out += displayed(run) + shortened(displayed(*hit));
        run.clear();
        i += hit->size();
    }
    return out + displayed(run);
}

std::string dirof(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseof(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string target(const session_t &s) { return savename(s.name.c_str()); }

// Whether two paths name one file now.
bool samefile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Whether the directory of `path` has been removed: a removed current
// directory can still be looked at, but has no links left.
bool dirgone(const std::string &path)
{
    struct stat st;
    return ::stat(dirof(path).c_str(), &st) != 0 || st.st_nlink == 0;
}

// Where files replaced by a save may be kept, beside the save's name:
// KOLP.BAK, then KOLP.CHG, each only if this run has not made it already.
std::vector<std::string> keepnames(const session_t &s, const std::string &to)
{
    std::vector<std::string> names;
    for (const char *n : {BAKNAME, CHGNAME}) {
        std::string p = nameindir(dirof(to), n);
        if (shown(p) != s.kept && shown(p) != s.changed)
            names.push_back(p);
    }
    return names;
}

// Why the save cannot write `path` as it stands, or "": a sysop's write
// protection, or a directory that takes no new file.
std::string unwritable(const std::string &path)
{
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return std::strerror(errno);
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    std::string dir = ec ? dirof(path) : real.parent_path().string();
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return "";
}

// The message window over the main screen when the file changed since it
// was read. True when the sysop chose to save anyway.
bool askchanged(const session_t &s, const std::string &to, const fileid_t &now, const keepplan_t &plan)
{
    std::string what = !s.base.exists ? "Another program has created " + named(to) +
                                            " since ZAVUZED started; there was no such file when it began."
                       : !now.exists ? "Another program has removed " + named(to) + " since it was read."
                                     : "Another program has changed " + named(to) + " since it was read.";
    std::string keep;
    bool owed = plan.original.has_value();
    if (owed && now.exists && plan.names.size() >= 2)
        keep = ": the settings as they were read are first kept as " + displayed(baseof(plan.names[0])) +
               ", and the file as it is now as " + displayed(baseof(plan.names[1])) + ", both beside it.";
    else if (owed)
        keep = ": the settings as they were read are first kept as " + displayed(baseof(plan.names[0])) + " beside it.";
    else if (now.exists && !plan.names.empty())
        keep = ": the file as it is now is first kept as " + displayed(baseof(plan.names[0])) + " beside it.";
    else
        keep = ".";
    return msgwin("KOLP.CFG changed", {what, "", "Press Enter to go back to your edits: nothing is saved yet.",
                                       "Press F10 to save anyway" + keep},
                  true) == KEY_F10;
}

// A kept file's place in the session, and the words for it.
void notekept(session_t &s, const std::vector<std::string> &kept, std::vector<std::string> &said)
{
    for (const std::string &k : kept) {
        bool bak = sameword(baseof(k), BAKNAME);
        (bak ? s.kept : s.changed) = shown(k);
        said.push_back(displayed(baseof(k)));
    }
}

} // namespace

void readsession(session_t &s)
{
    cleardata();
    s.result = readconfig(s.name.c_str(), &s.info);
    const readinfo_t &info = s.info;
    const std::string to = target(s);
    s.keepread = false;
    s.notfile.clear();
    bool readthere = !info.path.empty() && (info.path == to || samefile(info.path, to));
    if (readthere && info.id.exists && info.error.empty() && info.notfile.empty()) {
        // The version read itself, hashed as read: what the name holds
        // now may already be another.
        s.base = info.id;
        s.keepread = info.incomplete;
        return;
    }
    if (lookid(to, s.base) != 0)
        s.base = fileid_t{};
    if (s.base.exists && !S_ISREG(s.base.mode))
        s.notfile = notfilekind(s.base.mode);
    else if (readthere && !info.notfile.empty())
        s.notfile = info.notfile;
    // A file there that could not be read is kept as it is before a save.
    s.keepread = readthere && !info.error.empty() && s.base.exists && s.notfile.empty();
}

bool readnews(const session_t &s)
{
    return s.info.incomplete || !s.info.error.empty() || !s.info.notfile.empty() || !s.notfile.empty();
}

void tellread(const session_t &s)
{
    const readinfo_t &info = s.info;
    const std::string to = target(s);
    if (!s.notfile.empty() || !info.notfile.empty()) {
        bool ours = !s.notfile.empty();
        std::string path = ours ? to : info.path;
        bool elsewhere = ours && !info.path.empty() && info.notfile.empty() && !samefile(info.path, to);
        msgwin("Reading KOLP.CFG", {named(path) + " is " + (ours ? s.notfile : info.notfile) +
                                        ", not a file: it is not read, and saving will not replace it.",
                                    "", elsewhere ? "The settings shown are those of " + named(info.path) + "."
                                                  : "The settings shown are the defaults."});
        return;
    }
    if (!info.error.empty()) {
        std::string refused = s.keepread ? unwritable(to) : "";
        std::string after = !refused.empty()
                                ? "That file may not be written either (" + refused +
                                      "), so a save will be refused and the file left as it is."
                            : s.keepread ? "When you save, that file is first kept as KOLP.BAK beside it."
                                         : "Saving writes " + named(to) + "; that file is left as it is.";
        msgwin("Reading KOLP.CFG", {named(info.path) + " could not be read: " + info.error + ".", "",
                                    "The settings shown are the defaults. " + after});
        return;
    }
    if (!info.incomplete)
        return;
    std::string after = s.keepread ? "When you save, the file as it was read is first kept as KOLP.BAK beside it."
                                   : "Saving writes " + named(to) + "; " + named(info.path) + " is left as it is.";
    // The reason quotes the file's own word, in CP437 as the screens show
    // the file's values; only the path is the system's UTF-8.
    msgwin("Reading KOLP.CFG", {"Reading " + named(info.path) + " stopped at line " + std::to_string(info.line) +
                                    ": " + info.reason + ".",
                                "", "The settings after that line were not read. " + after});
}

bool savesession(session_t &s)
{
    setsighook(droptemp);
    const std::string to = target(s);
    fileid_t now;
    int err = lookid(to, now);
    if (err != 0) {
        msgwin("Save failed", {"Saving " + named(to) + " failed: cannot look at it: " + std::strerror(err) + ".", "",
                               KEPT});
        return false;
    }
    if (now.exists && !S_ISREG(now.mode)) {
        msgwin("Save failed", {named(to) + " is " + notfilekind(now.mode) +
                                   ", not a file: ZAVUZED neither reads nor replaces it.",
                               "", KEPT});
        return false;
    }

    keepplan_t plan;
    plan.read = s.base;
    plan.expect = now;
    plan.keepexpected = s.keepread;
    plan.names = keepnames(s, to);
    if (s.keepread && s.info.bytes && s.base.exists && !s.base.unread)
        plan.original = s.info.bytes;
    // The bytes read are written out only where the file replaced turns
    // out not to hold them any more. A file gone with its directory leaves
    // nothing to choose: the save fails and says why.
    if ((!sameversion(now, s.base) || now.unread != s.base.unread) && !dirgone(to)) {
        if (!askchanged(s, to, now, plan))
            return false;
        plan.keepexpected = now.exists;
    }

    saveresult_t r = savefile(to, configtext(), plan);
    std::vector<std::string> said;
    notekept(s, r.kept, said);
    if (r.replaced) {
        s.saved = shown(to);
        s.base = r.written;
        s.keepread = false;
    }
    if (r.changed) // changed again since the look above, where it could not be swapped
        return savesession(s);
    std::vector<std::string> paths = plan.names;
    paths.push_back(to);
    std::string keptwords;
    for (size_t i = 0; i < said.size(); ++i)
        keptwords += (i ? " and " : "") + said[i];
    if (!r.ok && !r.replaced) {
        msgwin("Save failed", {"Saving " + named(to) + " failed: " + mention(r.error, paths) + ".", "", KEPT});
        return false;
    }
    if (!r.ok && !r.left.empty()) {
        // Saved; only the file it replaced stayed where the swap put it.
        msgwin("Saved", {named(to) + " was saved, but " + mention(r.error, paths) + ".", "",
                         "The file it replaced is left as " + named(r.left) + "; rename it to keep it."});
        return true;
    }
    if (!r.ok) {
        std::string kepttoo = said.empty() ? "" : " The file it replaced is kept as " + keptwords + ".";
        msgwin("Save not confirmed",
               {named(to) + " was replaced with your settings, but the system could not confirm that it is on disk: " +
                    mention(r.error, paths) + "." + kepttoo,
                "", "Your changes are still here: press F10 to save them again, or Esc to leave."});
        return false;
    }
    if (r.raced)
        msgwin("Saved", {"Another program changed " + named(to) + " while it was being saved." +
                         (said.empty() ? std::string(" It had removed the file, so nothing of it was left to keep.")
                                       : " What it held is kept as " + keptwords + " beside it.")});
    return true;
}
