#include "app/session.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/paths.h"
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

constexpr const char *KEPT = "Nothing was saved and your changes are kept. Press F10 to try again, Esc to "
                             "leave without saving, or Enter to go back to your edits.";
// The keys of a window after a save that did not go through.
constexpr std::initializer_list<winkey_t> FAILKEYS = {
    {KEY_ENTER, "Back to your edits"}, {KEY_F10, "Try again"}, {KEY_ESC, "Leave without saving"}};
// A path longer than this is shown with its middle left out, so that
// what the message says about it still fits the window.
constexpr size_t PATHSHOWN = 120;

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
std::string named(const std::string &path) { return shortened(displayed(fullpath(path))); }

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

// What a message says of a full series beside `to`.
std::string seriesfull(const std::string &to) { return keptseries(baseof(to)) + " are all taken beside it"; }

// The name the n-th next kept copy beside `to` gets, without its
// directory, for a message; "" when the series is full.
std::string announced(const std::string &to, int n)
{
    std::string name = nextkept(to, n);
    return name.empty() ? "" : displayed(baseof(name));
}

// What a save will do with `what`, the file it replaces, for the start message.
std::string whensaving(const std::string &to, const std::string &what)
{
    std::string name = announced(to, 0);
    if (name.empty())
        return "A save must first keep " + what + ", but " + seriesfull(to) + ": " + KEPT_PRUNE +
               ", or the save is refused.";
    return "When you save, " + what + " is first kept as " + name + " beside it.";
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
    const bool readowed = plan.keepread && plan.readbytes;
    if ((readowed || now.exists) && announced(to, readowed && now.exists ? 1 : 0).empty())
        keep = ", which must first keep what it replaces; but " + seriesfull(to) + ", so the save is refused: " +
               KEPT_PRUNE + ".";
    else if (readowed && now.exists)
        keep = ": the file as it was read is first kept as " + announced(to, 0) + ", and the file as it is now as " +
               announced(to, 1) + ", both beside it.";
    else if (readowed)
        keep = ": the file as it was read is first kept as " + announced(to, 0) + " beside it.";
    else if (now.exists)
        keep = ": the file as it is now is first kept as " + announced(to, 0) + " beside it.";
    else
        keep = ".";
    return msgwin("KOLP.CFG changed", {what, "", "Press Enter to go back to your edits: nothing is saved yet.",
                                       "Press F10 to save anyway" + keep},
                  {{KEY_ENTER, "Back to your edits"}, {KEY_F10, "Save anyway"}}) == KEY_F10;
}

// The copies a save kept, by name, for a message: "KOLP.BAK and KOLP.B01".
std::string keptnames(const std::vector<kept_t> &kept)
{
    std::string out;
    for (size_t i = 0; i < kept.size(); ++i)
        out += (i ? " and " : "") + displayed(baseof(kept[i].path));
    return out;
}

// What the key that closed a window after a failed save asks for.
int16_t failed(int16_t key) { return key == KEY_F10 ? AFTER_RETRY : key == KEY_ESC ? AFTER_LEAVE : AFTER_BACK; }

// A save that meets another program's change at every try gives up after this many.
constexpr int SAVE_TRIES = 3;

// Why `to`, as it is now (`now`, looked at with result `err`), cannot be
// saved at all; "" when it can.
std::string unsaveable(const std::string &to, int err, const fileid_t &now)
{
    if (err == ELOOP)
        return "it is " + linkwords(to) + ", not a file: ZAVUZED neither reads nor replaces it";
    if (err != 0)
        return std::string("cannot look at it: ") + std::strerror(err);
    if (now.exists && !S_ISREG(now.mode))
        return "it is " + notfilekind(now.mode) + ", not a file: ZAVUZED neither reads nor replaces it";
    return "";
}

// The copies of `kept` kept for `why`.
std::vector<kept_t> keptfor(const std::vector<kept_t> &kept, int16_t why)
{
    std::vector<kept_t> out;
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(out), [why](const kept_t &k) { return k.why == why; });
    return out;
}

} // namespace

std::string savetarget(const session_t &s) { return savename(s.name.c_str()); }

std::string savepath(const session_t &s) { return fullpath(savetarget(s)); }

std::string keptwords(const session_t &s, const kept_t &k)
{
    switch (k.why) {
    case KEEP_READ:
        return s.keepwhy;
    case KEEP_UNREAD:
        return "the file as it was, which could not be read";
    case KEEP_REPLACED:
        return "the file as it was before the save";
    default:
        return "the file as another program left it";
    }
}

void readsession(session_t &s)
{
    cleardata();
    readconfig(s.name.c_str(), &s.info);
    s.readtext = configtext();
    s.readdata = data;
    readinfo_t &info = s.info;
    const std::string to = savetarget(s);
    s.keepread = false;
    bool readthere = !info.path.empty() && (info.path == to || samefile(info.path, to));
    if (readthere && info.id.exists && info.error.empty() && info.notfile.empty()) {
        // The version read itself, hashed as read: what the name holds
        // now may already be another. A file whose text is what the
        // writer writes for it loses nothing when it is saved over. The
        // letter case aside: the only such differences between the two
        // come from what the reader proper-cases and from the spelling of
        // keywords, both of which the reader (and KOLP) takes alike.
        s.base = info.id;
        s.readid = info.id;
        s.keepread = info.incomplete || !info.bytes || !sameword(*info.bytes, s.readtext);
        s.keepwhy = info.incomplete ? "the file as it was, with the lines that were not read"
                                    : "the file as it was, with its comments and layout";
        return;
    }
    if (lookid(to, s.base) != 0)
        s.base = fileid_t{};
    if (s.base.exists && !S_ISREG(s.base.mode) && info.notfile.empty())
        info.notfile = notfilekind(s.base.mode);
    // A file there that could not be read is kept as it is before a save.
    s.keepread = readthere && !info.error.empty() && s.base.exists && info.notfile.empty();
    s.readid = s.base;
    s.keepwhy = "the file as it was, which could not be read";
}

bool readnews(const session_t &s)
{
    return s.info.incomplete || !s.info.error.empty() || !s.info.notfile.empty();
}

void tellread(const session_t &s)
{
    const readinfo_t &info = s.info;
    const std::string to = savetarget(s);
    if (!info.notfile.empty()) {
        bool elsewhere = info.id.exists && !samefile(info.path, to);
        msgwin("Reading KOLP.CFG",
               {named(to) + " is " + info.notfile + ", not a file: it is not read, and saving will not replace it.", "",
                elsewhere ? "The settings shown are those of " + named(info.path) + "."
                          : "The settings shown are the defaults."});
        return;
    }
    if (!info.error.empty()) {
        std::string refused = s.keepread ? unwritable(to) : "";
        std::string after = !refused.empty()
                                ? "That file may not be written either (" + refused +
                                      "), so a save will be refused and the file left as it is."
                            : s.keepread ? whensaving(to, "that file")
                                         : "Saving writes " + named(to) + "; that file is left as it is.";
        msgwin("Reading KOLP.CFG", {named(info.path) + " could not be read: " + info.error + ".", "",
                                    "The settings shown are the defaults. " + after});
        return;
    }
    if (!info.incomplete)
        return;
    std::string after = s.keepread ? whensaving(to, "the file as it was read")
                                   : "Saving writes " + named(to) + "; " + named(info.path) + " is left as it is.";
    // The reason quotes the file's own word, in CP437 as the screens show
    // the file's values; only the path is the system's UTF-8.
    msgwin("Reading KOLP.CFG", {"Reading " + named(info.path) + " stopped at line " + std::to_string(info.line) +
                                    ": " + info.reason + ".",
                                "", "The settings after that line were not read. " + after});
}

keepplan_t saveplan(const session_t &s, const fileid_t &now)
{
    keepplan_t plan;
    plan.expect = now;
    plan.keepread = s.keepread;
    plan.read = s.readid;
    if (s.keepread)
        plan.readbytes = s.info.bytes;
    return plan;
}

void savedas(session_t &s, const saveresult_t &r)
{
    for (const kept_t &k : r.kept) {
        s.kept.push_back({fullpath(k.path), k.why});
        if (k.why == KEEP_READ)
            s.keepread = false;
    }
    if (replaced(r)) {
        s.saved = savepath(s);
        s.base = r.written;
        s.readtext = configtext(); // what was written, as `data` still holds it
        s.readdata = data;
    }
    s.confirmed = r.end == SAVE_DONE || r.end == SAVE_RACED;
}

saveresult_t saveconfig(session_t &s, const askchange_t &ask, bool dry)
{
    const std::string to = savetarget(s);
    saveresult_t r;
    for (int tries = 0; tries < SAVE_TRIES; ++tries) {
        fileid_t now;
        const int err = lookid(to, now);
        if (!(r.error = unsaveable(to, err, now)).empty())
            return r;
        keepplan_t plan = saveplan(s, now);
        // A file gone with its directory leaves nothing to choose: the save
        // fails and says why.
        if (!sameversion(now, s.base) && !dirgone(to)) {
            if (!ask(now, plan)) {
                r.end = SAVE_DECLINED;
                r.found = now;
                return r;
            }
            plan.keepexpect = now.exists;
        }
        if (dry)
            return dryrun(to, plan);
        r = savefile(to, s.text ? *s.text : configtext(), plan);
        savedas(s, r);
        if (r.end != SAVE_CHANGED) // changed again since the look above, where it could not be exchanged
            return r;
    }
    r.end = SAVE_FAILED;
    r.error = "it kept changing while it was being saved";
    return r;
}

std::vector<std::string> savetold(const session_t &s, const saveresult_t &r)
{
    const std::string to = fullpath(savetarget(s));
    const std::string alsokept = r.kept.empty() ? "" : " Kept beside it: " + keptnames(r.kept) + ".";
    switch (r.end) {
    case SAVE_DONE:
        return {};
    case SAVE_RACED: {
        const std::vector<kept_t> theirs = keptfor(r.kept, KEEP_OTHER);
        if (!r.found.exists || theirs.empty())
            return {"Another program removed " + to +
                    " while it was being saved, so nothing of it was left to keep."};
        return {"Another program changed " + to + " while it was being saved. What it held is kept as " +
                keptnames(theirs) + " beside it."};
    }
    case SAVE_UNCONFIRMED:
        return {to + " was replaced with your settings, but ZAVUZED could not confirm the save: " + r.error + "." +
                alsokept};
    case SAVE_NOTMADE:
        return {"Your settings were not saved: another program wrote into their new file before it took the place "
                "of " + to + ", which now holds what that program wrote." + alsokept};
    case SAVE_DECLINED:
        return {"Another program has " +
                std::string(!s.base.exists ? "created " : !r.found.exists ? "removed " : "changed ") + to +
                " since it was read; nothing is saved."};
    case SAVE_CHANGED:
    case SAVE_FAILED:
        break;
    }
    return {"Saving " + to + " failed: " + r.error + "." + alsokept};
}

bool edited(const session_t &s) { return !(data == s.readdata); }

int16_t savesession(session_t &s)
{
    setsighook(droptemp);
    const std::string to = savetarget(s);
    const saveresult_t r =
        saveconfig(s, [&](const fileid_t &now, const keepplan_t &plan) { return askchanged(s, to, now, plan); });
    std::vector<std::string> paths = {to, fullpath(to)};
    for (const kept_t &k : r.kept)
        paths.push_back(k.path);
    std::vector<std::string> told;
    for (const std::string &t : savetold(s, r))
        told.push_back(mention(t, paths));
    switch (r.end) {
    case SAVE_DONE:
        return AFTER_DONE;
    case SAVE_RACED:
        msgwin("Saved", told);
        return AFTER_DONE;
    case SAVE_DECLINED:
        return AFTER_BACK;
    case SAVE_UNCONFIRMED:
        // The file holds the new text, but a step after that failed: one
        // message for all such, and F10 again finishes what is owed.
        told.insert(told.end(), {"", "Your changes are still here: press F10 to save them again, Esc to leave, or "
                                     "Enter to go back to them."});
        return failed(msgwin("Save not confirmed", told,
                             {{KEY_ENTER, "Back to your edits"}, {KEY_F10, "Save again"}, {KEY_ESC, "Leave"}}));
    case SAVE_NOTMADE:
        told.insert(told.end(), {"", KEPT});
        return failed(msgwin("Save not made", told, FAILKEYS));
    case SAVE_CHANGED:
    case SAVE_FAILED:
        break;
    }
    told.insert(told.end(), {"", KEPT});
    return failed(msgwin("Save failed", told, FAILKEYS));
}
