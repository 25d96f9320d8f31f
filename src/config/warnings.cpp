#include "config/warnings.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/paths.h"
#include "config/table.h"
#include "config/writecfg.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <map>
#include <set>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Colour slots a caller must tell apart on KOLP's menu: an option letter
// from its description, the prompt from what the caller types, a file's
// name from the message beside it, the banner from the rules under it.
constexpr std::pair<int16_t, int16_t> apart[] = {
    {KW_OPTIONCOLOR - KW_ARROWCOLOR, KW_COMMENTCOLOR - KW_ARROWCOLOR},
    {KW_PROMPTCOLOR - KW_ARROWCOLOR, KW_INPUTCOLOR - KW_ARROWCOLOR},
    {KW_FILENAMECOLOR - KW_ARROWCOLOR, KW_FILEOTHERCOLOR - KW_ARROWCOLOR},
    {KW_BANNERCOLOR - KW_ARROWCOLOR, KW_LINECOLOR - KW_ARROWCOLOR},
};

// The colour that is ANSI bold black ("30;1"): terminals that show bold as
// heavier rather than brighter show it black on the menu's black.
constexpr int16_t BOLDBLACK = 7; // Grey

// Characters DOS refuses in a name, besides the control codes; a blank,
// which DOS itself allows, no DOS command line can pass.
constexpr std::string_view DOSREFUSED = "\"*+,/:;<=>?[]| ";

std::string q(std::string_view s) { return "\"" + std::string(s) + "\""; }

struct finder_t {
    const readinfo_t &info;
    const drives_t &drives;
    std::vector<warning_t> out;
    // Each directory of a drive is read once per check, whatever the
    // number of paths on it: the names in it, sorted.
    std::map<std::string, std::vector<std::string>> names;
    int32_t dirreads = 0;
    std::array<bool, 26> missing{}; // a drive whose directory is not there, warned of once
    void add(int32_t line, std::string text, std::string onsystem = {})
    {
        out.push_back({line, std::move(text), std::move(onsystem)});
    }
};

// The names in `dir` that are `part` without regard to letter case, as
// DOS finds them, sorted; the directory read at its first use only.
std::vector<std::string> casefound(finder_t &f, const std::string &dir, const std::string &part)
{
    auto [at, fresh] = f.names.try_emplace(dir);
    if (fresh) {
        ++f.dirreads;
        if (DIR *d = ::opendir(dir.c_str())) {
            while (const dirent *e = ::readdir(d))
                at->second.emplace_back(e->d_name);
            ::closedir(d);
        }
        std::sort(at->second.begin(), at->second.end());
    }
    std::vector<std::string> found;
    for (const std::string &name : at->second)
        if (sameword(name, part))
            found.push_back(name);
    return found;
}

// What makes character `c` of a DOS path refused there, or "".
std::string charproblem(char c)
{
    if (c == ':')
        return "has a \":\" where only a drive letter may have one";
    if (c == ' ')
        return "holds a blank, which no DOS command line can pass in a name";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || DOSREFUSED.find(c) != std::string_view::npos)
        return "holds " + q(std::string(1, static_cast<unsigned char>(c) < 0x20 ? '?' : c)) + ", which DOS refuses in names";
    return "";
}

// What makes `part`, one name between backslashes, no DOS 8.3 name, or "".
std::string partproblem(std::string_view part)
{
    std::size_t dot = part.find('.');
    if (dot != std::string_view::npos && part.find('.', dot + 1) != std::string_view::npos)
        return "has " + q(part) + ", a name with two dots";
    if (std::min(dot, part.size()) > 8)
        return "has " + q(part) + ", a name longer than 8 characters";
    if (dot != std::string_view::npos && part.size() - dot - 1 > 3)
        return "has " + q(part) + ", an extension longer than 3 characters";
    return "";
}

// What makes `path` no name DOS can use, or "".
std::string dosproblem(std::string_view path)
{
    if (path.find('/') != std::string_view::npos)
        return "is a Linux path, not a DOS one such as E:\\KOLPWORK";
    std::string_view rest = path;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!isletter(rest[0]))
            return "names the drive " + q(rest.substr(0, 2)) + ", which is no letter A to Z";
        rest.remove_prefix(2);
    }
    for (char c : rest)
        if (std::string why = charproblem(c); !why.empty())
            return why;
    std::size_t start = rest.empty() || rest[0] != '\\' ? 0 : 1;
    while (start <= rest.size()) {
        std::size_t end = std::min(rest.find('\\', start), rest.size());
        std::string_view part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() && end < rest.size())
            return "has an empty part (two \\ in a row)";
        if (part.empty() || part == "." || part == "..")
            continue;
        if (std::string why = partproblem(part); !why.empty())
            return why;
    }
    return "";
}

// The Linux path that DOS path `path` is on its drive, matching each part
// without regard to letter case as DOS does; `known` false where the drive
// is not known (or the path names none).
std::string onlinux(finder_t &f, std::string_view path, bool &known)
{
    const drives_t &drives = f.drives;
    known = path.size() >= 2 && path[1] == ':' && isletter(path[0]) &&
            drives.dir[static_cast<std::size_t>(toupperascii(path[0]) - 'A')].has_value() &&
            !f.missing[static_cast<std::size_t>(toupperascii(path[0]) - 'A')];
    if (!known)
        return "";
    std::string dir = *drives.dir[static_cast<std::size_t>(toupperascii(path[0]) - 'A')];
    std::string_view rest = path.substr(2);
    while (!rest.empty()) {
        std::size_t end = std::min(rest.find('\\'), rest.size());
        std::string part(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (part.empty())
            continue;
        std::vector<std::string> found = casefound(f, dir, part);
        dir = joinpath(dir, found.empty() ? part : found.front());
    }
    return dir;
}

// Why a path that stat refused with `err` cannot be looked at: there may
// be something there, but the way to it is barred.
std::string unreachable(int err)
{
    switch (err) {
    case EACCES:
        return "cannot be reached: permission denied on the way";
    case ENAMETOOLONG:
        return "cannot be reached: the path is too long";
    case ELOOP:
        return "cannot be reached: too many levels of symbolic links";
    case ENOTDIR:
        return "cannot be reached: a part of the path is no directory";
    default:
        return std::strerror(err);
    }
}

// What is wrong with DOS path `path`, a directory (`isdir`) or a file, on
// its drive, naming the Linux path looked at (the system's characters):
// "" where nothing is, or the drive is not known.
std::string fsproblem(finder_t &f, std::string_view path, bool isdir)
{
    bool known = false;
    const std::string at = onlinux(f, path, known);
    if (!known)
        return "";
    struct stat st;
    if (::stat(at.c_str(), &st) != 0)
        return (errno == ENOENT ? std::string("no such ") + (isdir ? "directory" : "file") : unreachable(errno)) +
               " (looked at " + at + ")";
    if (isdir && !S_ISDIR(st.st_mode))
        return "is no directory (" + at + ")";
    if (!isdir && !S_ISREG(st.st_mode))
        return "is no file (" + at + ")";
    if (isdir && ::access(at.c_str(), W_OK | X_OK) != 0)
        return "may not be written by you (" + at + ")";
    if (!isdir && ::access(at.c_str(), R_OK) != 0)
        return "may not be read by you (" + at + ")";
    return "";
}

void checkpath(finder_t &f, const setting_t &st)
{
    const text_t &value = data.*st.text;
    const bool isdir = st.kind == VK_PATH;
    if (!isset(value))
        return;
    const int32_t line = f.info.where.key[static_cast<std::size_t>(st.key)];
    const std::string shown = namedsetting(st.key) + " " + q(*value);
    if (std::string why = dosproblem(*value); !why.empty()) {
        f.add(line, shown + " " + why);
        return;
    }
    if (!isdir) {
        std::size_t slash = value->rfind('\\');
        std::string_view last = std::string_view(*value).substr(slash == std::string::npos ? 0 : slash + 1);
        if (last.find('.') == std::string_view::npos)
            f.add(line, shown + " has no extension, as a menu file has");
    }
    if (std::string why = fsproblem(f, *value, isdir); !why.empty())
        f.add(line, shown + ": ", why);
}

bool hastoken(const cmd_t &c, std::string_view token)
{
    for (int16_t i = 0; i < c.lines; ++i)
        if (c.cmd[static_cast<std::size_t>(i)] && c.cmd[static_cast<std::size_t>(i)]->find(token) != std::string::npos)
            return true;
    return false;
}

// The program a command starts where it names a drive: its first word.
void checkprogram(finder_t &f, int32_t line, const std::string &who, const cmd_t &c)
{
    if (c.lines == 0 || !c.cmd[0])
        return;
    std::string_view first = std::string_view(*c.cmd[0]).substr(0, c.cmd[0]->find(' '));
    if (first.size() < 3 || first[1] != ':')
        return; // a bare name: DOS looks for it on a PATH we do not know
    if (std::string why = fsproblem(f, first, false); !why.empty())
        f.add(line, who + ": its program " + std::string(first) + ": ", why);
}

// The first archiver before `upto` whose tag is `tag`, letter case aside; -1 for none.
int16_t tagholder(const std::string &tag, int16_t upto)
{
    for (int16_t b = 0; b < upto; ++b)
        if (const text_t &t = data.arcdata[static_cast<std::size_t>(b)].arctag; isset(t) && sameword(*t, tag))
            return b;
    return -1;
}

// Archiver `a`'s commands: those KOLP needs, with the archive's name in
// them, and the programs they run.
void checkcommands(finder_t &f, int16_t a)
{
    const arc_t &arc = data.arcdata[static_cast<std::size_t>(a)];
    const auto &lines = f.info.where.arckey[static_cast<std::size_t>(a)];
    const int32_t at = f.info.where.arc[static_cast<std::size_t>(a)];
    for (keyid_t key : COMMANDVIEW) {
        const cmd_t &cmd = arc.*settingof(key).command;
        const std::string who = namedsetting(key, a);
        const int32_t line = lines[static_cast<std::size_t>(key)] ? lines[static_cast<std::size_t>(key)] : at;
        const bool needed = key == KW_ARCCMD || key == KW_UNARCCMD;
        if (needed && cmd.lines == 0)
            f.add(at, who + " is empty: KOLP needs that command");
        else if (needed && !hastoken(cmd, "[FILE]"))
            f.add(line, who + " has no [FILE], where the archive's name goes");
        checkprogram(f, line, who, cmd);
    }
}

void checkarchivers(finder_t &f)
{
    for (int16_t a = 0; a < data.archives; ++a) {
        const arc_t &arc = data.arcdata[static_cast<std::size_t>(a)];
        const auto &lines = f.info.where.arckey[static_cast<std::size_t>(a)];
        const int32_t at = f.info.where.arc[static_cast<std::size_t>(a)];
        const std::string tag = namedsetting(KW_DEFINEARC, a);
        if (!isset(arc.arctag))
            f.add(at, tag + " is empty");
        else if (int16_t b = tagholder(*arc.arctag, a); b >= 0)
            f.add(at, tag + " " + q(*arc.arctag) + " is taken by archiver " + std::to_string(b + 1) + " already");
        checkcommands(f, a);
        if (isset(arc.createsext) && tagholder(*arc.createsext, data.archives) < 0)
            f.add(lines[KW_CREATES] ? lines[KW_CREATES] : at,
                  namedsetting(KW_CREATES, a) + " " + q(*arc.createsext) + " is the tag of no archiver");
        for (int16_t b = 0; b < a && isset(arc.ident); ++b)
            if (const text_t &i = data.arcdata[static_cast<std::size_t>(b)].ident; isset(i) && *i == *arc.ident) {
                f.add(lines[KW_IDENT] ? lines[KW_IDENT] : at,
                      namedsetting(KW_IDENT, a) + " " + q(*arc.ident) + " is archiver " + std::to_string(b + 1) + "'s too");
                break;
            }
    }
}

// [PORT] is where KOLP puts the port number, so every protocol line needs
// it; [FILE], where the files go, some protocols take otherwise (a list
// file), so a line is warned of lacking it only where others of the file
// use it.
void checkprotocols(finder_t &f)
{
    bool anyfile = false;
    for (int16_t p = 0; p < data.protocols; ++p)
        if (const text_t &t = data.protocol[static_cast<std::size_t>(p)].protocol; t && t->find("[FILE]") != std::string::npos)
            anyfile = true;
    for (int16_t p = 0; p < data.protocols; ++p) {
        const text_t &t = data.protocol[static_cast<std::size_t>(p)].protocol;
        const int32_t line = f.info.where.protocol[static_cast<std::size_t>(p)];
        const std::string who = namedsetting(KW_DEFINEPROTOCOL, p);
        if (!isset(t)) {
            f.add(line, who + " is empty");
            continue;
        }
        if (t->find("[PORT]") == std::string::npos)
            f.add(line, who + " " + q(*t) + " has no [PORT], where KOLP puts the port number");
        if (anyfile && t->find("[FILE]") == std::string::npos)
            f.add(line, who + " " + q(*t) + " has no [FILE], which the other protocol lines have");
        for (int16_t o = 0; o < p; ++o)
            if (const text_t &u = data.protocol[static_cast<std::size_t>(o)].protocol; u && *u == *t) {
                f.add(line, who + " is the same line as Protocol " + std::to_string(o + 1));
                break;
            }
        if (std::string_view first = std::string_view(*t).substr(0, t->find(' ')); first.size() >= 3 && first[1] == ':')
            if (std::string why = fsproblem(f, first, false); !why.empty())
                f.add(line, who + ": its program " + std::string(first) + ": ", why);
    }
}

void checkignores(finder_t &f)
{
    for (int16_t i = 0; i < MAX_IGNORES; ++i) {
        const text_t &t = data.ignore[static_cast<std::size_t>(i)];
        if (!isset(t))
            continue;
        const int32_t line = f.info.where.ignore[static_cast<std::size_t>(i)];
        if (t->size() > MAX_EXTLEN)
            f.add(line, namedsetting(KW_IGNOREFILE, i) + " " + q(*t) + " is longer than 3 characters, as no extension is");
        for (int16_t o = 0; o < i; ++o)
            if (const text_t &u = data.ignore[static_cast<std::size_t>(o)]; isset(u) && sameword(*u, *t)) {
                f.add(line, namedsetting(KW_IGNOREFILE, i) + " " + q(*t) + " stands twice");
                break;
            }
    }
}

void checkcolours(finder_t &f)
{
    auto lineof = [&f](int16_t slot) { return f.info.where.key[static_cast<std::size_t>(KW_ARROWCOLOR + slot)]; };
    for (auto [a, b] : apart) {
        const int16_t c = data.color[static_cast<std::size_t>(a)];
        if (c == data.color[static_cast<std::size_t>(b)])
            f.add(std::max(lineof(a), lineof(b)), namedsetting(colorsetting(a).key) + " and " +
                                                      namedsetting(colorsetting(b).key) + " are both " + std::string(colors[static_cast<std::size_t>(c)]) +
                                                      ": a caller cannot tell them apart");
    }
    for (int16_t s = 0; s < MAX_COLORSLOTS; ++s)
        if (data.color[static_cast<std::size_t>(s)] == BOLDBLACK)
            f.add(lineof(s), namedsetting(colorsetting(s).key) +
                                 " is Grey, ANSI bold black: a terminal that shows bold heavier, not brighter, "
                                 "shows it black on the menu's black");
}

// Lines with a comment that the canonical text does not have too.
void checkcomments(finder_t &f)
{
    if (!f.info.bytes)
        return;
    std::set<std::string> canonical;
    const std::string text = configtext();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        canonical.insert(text.substr(at, end - at));
        at = end + 2;
    }
    const std::string &bytes = *f.info.bytes;
    int count = 0;
    int32_t first = 0, line = 1;
    for (std::size_t at = 0; at < bytes.size(); ++line) {
        std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string l = bytes.substr(at, end - at);
        at = end + 1;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.find(';') != std::string::npos && !canonical.count(l)) {
            ++count;
            first = first ? first : line;
        }
    }
    if (count)
        f.add(first, std::to_string(count) + (count == 1 ? " line has a comment" : " lines have comments") +
                         ", which a save does not write: it writes its own layout, keeping the file as it was beside it");
}

// Which setting each line of the file is about, as the lines go by: the
// one its keyword names, or for a command's continuation line the command
// above it; with the archiver or protocol line it belongs to.
struct lineowner_t {
    int16_t key = KW_NOTFOUND;
    int16_t index = 0;
    int16_t arcs = 0, protos = 0; // DefineArc and DefineProtocol lines so far

    void take(int16_t k)
    {
        key = k;
        const scope_t scope = settingof(k).scope;
        if (scope == SC_ARC)
            index = static_cast<int16_t>(std::clamp(arcs - (k == KW_DEFINEARC ? 0 : 1), 0, MAX_ARCS - 1));
        else
            index = scope == SC_PROTOCOL ? static_cast<int16_t>(std::min<int>(protos, MAX_PROTOS - 1)) : 0;
        arcs = static_cast<int16_t>(arcs + (k == KW_DEFINEARC));
        protos = static_cast<int16_t>(protos + (k == KW_DEFINEPROTOCOL));
    }
};

// Where `l` has a ";" glued to the end of a value, what follows it; else
// nullopt. `owner` learns the line's keyword.
std::optional<std::string> cuttail(std::string_view l, lineowner_t &owner)
{
    std::size_t start = 0;
    while (start < l.size() && iswhite(l[start]))
        ++start;
    const std::size_t wordend = std::min(l.find_first_of(" \t;\r", start), l.size());
    if (const int16_t k = findkey(l.substr(start, wordend - start)); k != KW_NOTFOUND)
        owner.take(k);
    const std::size_t semi = l.find(';');
    if (semi == std::string_view::npos || semi <= wordend || iswhite(l[semi - 1]) || owner.key == KW_NOTFOUND ||
        settingof(owner.key).kind == VK_FLAG)
        return std::nullopt;
    std::string rest(l.substr(semi + 1));
    while (!rest.empty() && iswhite(rest.back()))
        rest.pop_back();
    return rest;
}

// A ";" glued to the end of a value, with no blank before it, is where a
// value was cut rather than commented: "Bbs = Joe;s BBS" reads as "Joe"
// (here and in KOLP), which no one writes on purpose. A comment set off
// by a blank, or on a line of its own, is common and is left to
// checkcomments.
void checkcutvalues(finder_t &f)
{
    if (!f.info.bytes)
        return;
    const std::string &bytes = *f.info.bytes;
    lineowner_t owner;
    int32_t line = 1;
    for (std::size_t at = 0; at < bytes.size() && (!f.info.incomplete || line <= f.info.line); ++line) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string_view l = std::string_view(bytes).substr(at, end - at);
        at = end + 1;
        std::optional<std::string> rest = cuttail(l, owner);
        if (!rest)
            continue;
        // The ignore slot cut is the last one this line filled.
        int16_t index = owner.index;
        for (int16_t i = 0; owner.key == KW_IGNOREFILE && i < MAX_IGNORES; ++i)
            if (f.info.where.ignore[static_cast<std::size_t>(i)] == line)
                index = i;
        f.add(line, namedsetting(owner.key, index) + ": a \";\" stands right after its value, so the rest of the " +
                        "line, " + q(*rest) + ", is read as a comment, not as part of the value");
    }
}

} // namespace

namespace {

// One pair "E=DIR" or "E:=DIR" into its letter (0 for A:) and its
// directory, made absolute from the current directory, as every Unix tool
// takes a relative one (the run may change directory later). "" when it
// is sound, else why not; `sep` says which separator a ";" was meant as.
std::string drivepair(const std::string &pair, char sep, std::size_t &letter, std::string &dir)
{
    const std::size_t eq = pair.find('=');
    if (!isletter(pair[0]) || !(eq == 1 || (eq == 2 && pair[1] == ':')))
        return "is not a letter, \"=\" and a directory, such as E=/srv/bbs/e or E:=/srv/bbs/e";
    dir = pair.substr(eq + 1);
    if (dir.find(';') != std::string::npos)
        return sep ? "holds a \";\": the drives are separated by \":\", such as E=/srv/bbs/e:D=/srv/dos/d"
                   : "holds a \";\": give each drive with a --drive of its own";
    if (dir.empty())
        return "names no directory";
    letter = static_cast<std::size_t>(toupperascii(pair[0]) - 'A');
    if (dir[0] != '/') {
        std::string cwd(4096, '\0');
        if (!::getcwd(cwd.data(), cwd.size()))
            return "is relative, and the current directory cannot be named";
        dir = joinpath(cwd.c_str(), dir);
    }
    return "";
}

} // namespace

bool adddrives(std::string_view pairs, char sep, drives_t &drives, std::string &err, std::string &pair)
{
    std::array<bool, 26> given{};
    while (!pairs.empty()) {
        // X:=DIR: the colon a DOS user types after the letter is part of
        // the pair, not the separator between pairs.
        std::size_t from = pairs.size() >= 3 && pairs[1] == ':' && pairs[2] == '=' ? 3 : 0;
        std::size_t end = sep ? std::min(pairs.find(sep, from), pairs.size()) : pairs.size();
        pair = std::string(pairs.substr(0, end));
        pairs.remove_prefix(std::min(end + 1, pairs.size()));
        if (pair.empty())
            continue;
        std::size_t letter = 0;
        std::string dir;
        err = drivepair(pair, sep, letter, dir);
        if (err.empty() && (given[letter] || (drives.dir[letter] && !sep)))
            err = std::string("gives drive ") + static_cast<char>('A' + letter) + ": a second time";
        if (!err.empty())
            return false;
        given[letter] = true;
        drives.dir[letter] = dir;
    }
    return true;
}

// A drive given whose directory is not there is one warning, not one for
// every path on it.
void checkdrives(finder_t &f)
{
    for (std::size_t d = 0; d < f.drives.dir.size(); ++d) {
        if (!f.drives.dir[d])
            continue;
        const std::string &dir = *f.drives.dir[d];
        struct stat st;
        std::string why;
        // What cannot be reached for another reason (a permission, a loop)
        // each path on it names, with the reason, as any other path.
        const int looked = ::stat(dir.c_str(), &st);
        if (looked != 0 && (errno == ENOENT || errno == ENOTDIR))
            why = "which does not exist";
        else if (looked == 0 && !S_ISDIR(st.st_mode))
            why = "which is no directory";
        if (why.empty())
            continue;
        f.missing[d] = true;
        f.add(0, std::string("drive ") + static_cast<char>('A' + d) + ": is ", dir + ", " + why);
    }
}

std::vector<warning_t> configwarnings(const readinfo_t &info, const drives_t &drives, int32_t *dirreads)
{
    finder_t f{info, drives, {}, {}, 0, {}};
    checkdrives(f);
    for (keyid_t key : MAINVIEW)
        if (settingof(key).kind == VK_PATH || settingof(key).kind == VK_MENU)
            checkpath(f, settingof(key));
    if (data.ansi && !isset(data.ansimenu))
        f.add(info.where.key[KW_USEANSI],
              namedsetting(KW_USEANSI) + " is Yes, but " + namedsetting(KW_ANSIMENU) + " is empty");
    if (data.detectwait < 0)
        f.add(info.where.key[KW_DETECTWAIT],
              namedsetting(KW_DETECTWAIT) + " " + std::to_string(data.detectwait) + " is below 0 (0 turns it off)");
    else if (data.detectwait > WAIT_MAX)
        f.add(info.where.key[KW_DETECTWAIT], namedsetting(KW_DETECTWAIT) + " " + std::to_string(data.detectwait) +
                                                 " is more than " + std::to_string(WAIT_MAX) +
                                                 " seconds, longer than a caller waits at a menu");
    checkarchivers(f);
    checkprotocols(f);
    checkignores(f);
    checkcolours(f);
    checkcomments(f);
    checkcutvalues(f);
    std::stable_sort(f.out.begin(), f.out.end(), [](const warning_t &a, const warning_t &b) { return a.line < b.line; });
    if (dirreads)
        *dirreads = f.dirreads;
    return f.out;
}
