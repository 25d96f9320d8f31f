// Shared pieces of the reliability suite: the record's invariants as a
// check that names the first broken one, sample records to start from,
// and how much work a run may do in this build.
#pragma once

#include "common/sanitized.h"
#include "config/cfgchar.h"
#include "config/data.h"
#include "config/readcfg.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace relcheck {

using testcommon::SANITIZED;


// `normal` in a plain build, a tenth of it under the sanitizers; the
// environment variable `env`, when set to a number, wins.
inline long workload(const char *env, long normal)
{
    if (const char *v = std::getenv(env); v && *v)
        return std::strtol(v, nullptr, 10);
    return SANITIZED ? normal / 10 : normal;
}

// No text the program holds may grow past the field editor's buffer.
constexpr std::size_t TEXTBOUND = 159;

inline std::string textproblem(const text_t &t, const std::string &name)
{
    if (t && t->size() > TEXTBOUND)
        return name + " holds " + std::to_string(t->size()) + " characters";
    return "";
}

// The first invariant of the record that does not hold, in words; empty
// when all hold. `editing` allows the one command line that the field
// editor holds in its buffer while it runs (the field is absent then).
inline std::string brokeninvariant(const data_t &d, bool editing)
{
    auto num = [](int v) { return std::to_string(v); };
    if (d.archives < 0 || d.archives > MAX_ARCS)
        return "archives = " + num(d.archives);
    if (d.protocols < 0 || d.protocols > MAX_PROTOS)
        return "protocols = " + num(d.protocols);
    if (d.ignores < 0 || d.ignores > MAX_IGNORES)
        return "ignores = " + num(d.ignores);
    for (int16_t f : {d.ansi, d.recurse, d.clearscreen})
        if (f != 0 && f != 1)
            return "a flag holds " + num(f);
    for (int i = 0; i < MAX_COLORSLOTS; ++i)
        if (d.color[i] < 0 || d.color[i] >= MAX_COLORS)
            return "color[" + num(i) + "] = " + num(d.color[i]);
    int missing = 0;
    for (int a = 0; a < MAX_ARCS; ++a) {
        const arc_t &arc = d.arcdata[a];
        std::string at = "arcdata[" + num(a) + "]";
        const cmd_t *cmds[] = {&arc.unarccmd, &arc.arccmd, &arc.testcmd, &arc.commentcmd};
        if (a >= d.archives) {
            bool empty = !arc.arctag && !arc.descr && !arc.ident && !arc.createsext;
            for (const cmd_t *c : cmds) {
                empty = empty && c->lines == 0;
                for (const text_t &l : c->cmd)
                    empty = empty && !l;
            }
            if (!empty)
                return at + " is beyond archives = " + num(d.archives) + " but not empty";
            continue;
        }
        for (const text_t *t : {&arc.arctag, &arc.descr, &arc.ident, &arc.createsext})
            if (auto p = textproblem(*t, at); !p.empty())
                return p;
        for (const cmd_t *c : cmds) {
            if (c->lines < 0 || c->lines > MAX_LINES)
                return at + " has a command of " + num(c->lines) + " lines";
            for (int l = 0; l < MAX_LINES; ++l) {
                if (auto p = textproblem(c->cmd[l], at); !p.empty())
                    return p;
                if (l < c->lines && !c->cmd[l])
                    ++missing;
            }
        }
    }
    if (missing > (editing ? 1 : 0))
        return num(missing) + " command lines in use are absent";
    for (const text_t *t : {&d.txtmenu, &d.ansimenu, &d.workpath, &d.temppath, &d.bbs, &d.sysop})
        if (auto p = textproblem(*t, "a main-screen text"); !p.empty())
            return p;
    for (int i = 0; i < MAX_PROTOS; ++i)
        if (auto p = textproblem(d.protocol[i].protocol, "protocol[" + num(i) + "]"); !p.empty())
            return p;
    for (int i = 0; i < MAX_IGNORES; ++i)
        if (auto p = textproblem(d.ignore[i], "ignore[" + num(i) + "]"); !p.empty())
            return p;
    return "";
}

// A record with every field and limit in use: 15 archivers with four-line
// commands, 36 protocols, eight ignore slots, every main-screen text.
inline data_t fullrecord()
{
    data_t d;
    d.color = defcolors;
    d.bbs = "The Full Board";
    d.sysop = "A. Sysop";
    d.workpath = "C:\\WORK";
    d.temppath = "C:\\TEMP";
    d.txtmenu = "C:\\Bbs\\Menu.Txt";
    d.ansimenu = "C:\\Bbs\\Menu.Ans";
    d.ansi = d.recurse = d.clearscreen = 1;
    d.detectwait = 30;
    const char *exts[] = {"Gif", "Jpg", "Arc", "Zip", "Lzh", "Arj", "Qwk", "Rar"};
    for (int i = 0; i < MAX_IGNORES; ++i)
        d.ignore[i] = exts[i];
    d.ignores = MAX_IGNORES;
    d.archives = MAX_ARCS;
    for (int a = 0; a < MAX_ARCS; ++a) {
        arc_t &arc = d.arcdata[a];
        std::string n = std::to_string(a);
        arc.arctag = "A" + n;
        arc.descr = "Archiver number " + n;
        arc.ident = "ID" + n;
        arc.createsext = "C" + n;
        for (cmd_t *c : {&arc.arccmd, &arc.unarccmd, &arc.testcmd, &arc.commentcmd}) {
            c->lines = MAX_LINES;
            for (int l = 0; l < MAX_LINES; ++l)
                c->cmd[l] = "CMD" + n + " line " + std::to_string(l) + " [FILE]";
        }
    }
    d.protocols = MAX_PROTOS;
    for (int p = 0; p < MAX_PROTOS; ++p)
        d.protocol[p].protocol = "DSZ port [PORT] sz [FILE] " + std::to_string(p);
    return d;
}

// A record as a sysop's file might leave it: a few archivers with
// commands of different lengths, present-but-empty texts, gaps in the
// ignore slots and the protocol list.
inline data_t mixedrecord()
{
    data_t d;
    d.color = defcolors;
    d.color[4] = 10;
    d.bbs = "Mixed Board";
    d.sysop = "";
    d.detectwait = 5;
    d.ignore[1] = "Gif";
    d.ignore[4] = "";
    d.ignore[7] = "Zip";
    d.ignores = 3;
    d.archives = 3;
    d.arcdata[0].arctag = "Zip";
    d.arcdata[0].descr = "PKZip/PKUnzip";
    d.arcdata[0].arccmd = {1, {std::string("PKZIP -a [FILE]")}};
    d.arcdata[0].unarccmd = {2, {std::string("PKUNZIP -o [FILE] "), std::string("DEL [FILE]")}};
    d.arcdata[1].arctag = "Lzh";
    d.arcdata[1].ident = "";
    d.arcdata[1].createsext = "";
    d.arcdata[2].arctag = "Arj";
    d.arcdata[2].testcmd = {3, {std::string("ARJ t [FILE]"), std::string(""), std::string("X")}};
    d.protocols = 2;
    d.protocol[0].protocol = "DSZ port [PORT] sz [FILE]";
    d.protocol[1].protocol = "HSLINK [FILE]";
    return d;
}

// What a save and a fresh read make of the settings the screens hold:
// the reader's normalisation of each value (comment cut, blanks folded,
// proper case, one final backslash of a path), nothing more. Every other
// change is a setting lost or altered by the save.
inline std::string folded(std::string s) { return strfix(s); }
inline std::string proper(std::string s) { return fixname(strfix(s)); }
inline std::string rtrim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
inline std::string show(const text_t &t) { return t ? "\"" + *t + "\"" : "absent"; }

// Compares what was saved (`held`) with what reading it back gave (`got`),
// setting by setting; names the first difference, empty when none.
inline std::string settingsdiff(const data_t &held, const data_t &got)
{
    auto num = [](int v) { return std::to_string(v); };
    auto want = [](const std::string &name, const text_t &w, const text_t &g) -> std::string {
        if (w == g)
            return "";
        return name + ": saved as " + show(w) + ", read back as " + show(g);
    };
    // A path loses every final backslash and blank when written, and one
    // more backslash after folding when read.
    auto path = [](const text_t &h) -> text_t {
        if (!h)
            return {};
        std::string s = *h;
        while (!s.empty() && (s.back() == '\\' || iswhite(s.back())))
            s.pop_back();
        if (s.empty())
            return {};
        strfix(s);
        if (!s.empty() && s.back() == '\\')
            s.pop_back();
        return s;
    };
    auto global = [](const text_t &h, std::string (*norm)(std::string)) {
        return isset(h) ? text_t{norm(*h)} : text_t{};
    };
    std::string d = want("bbs", global(held.bbs, folded), got.bbs);
    if (d.empty())
        d = want("sysop", global(held.sysop, folded), got.sysop);
    if (d.empty())
        d = want("txtmenu", global(held.txtmenu, proper), got.txtmenu);
    if (d.empty())
        d = want("ansimenu", global(held.ansimenu, proper), got.ansimenu);
    if (d.empty())
        d = want("workpath", path(held.workpath), got.workpath);
    if (d.empty())
        d = want("temppath", path(held.temppath), got.temppath);
    if (!d.empty())
        return d;
    if ((held.ansi != 0) != (got.ansi != 0) || (held.recurse != 0) != (got.recurse != 0) ||
        (held.clearscreen != 0) != (got.clearscreen != 0))
        return "a switch changed";
    if (held.detectwait != got.detectwait)
        return "detectwait: " + num(held.detectwait) + " became " + num(got.detectwait);
    if (held.color != got.color)
        return "a colour slot changed";

    // The ignore slots as words, in slot order. A slot holding a blank or
    // a ";" is no file extension; what becomes of it is open, but every
    // other slot must come back, in its order.
    std::vector<std::string> words;
    for (const text_t &slot : held.ignore) {
        if (!slot)
            continue;
        std::string w = folded(*slot);
        if (slot->find(';') == std::string::npos && w.find(' ') == std::string::npos && !w.empty())
            words.push_back(fixname(w));
    }
    std::vector<std::string> gotwords;
    for (const text_t &slot : got.ignore)
        if (slot)
            gotwords.push_back(*slot);
    std::size_t found = 0;
    for (std::size_t i = 0; i < gotwords.size() && found < words.size(); ++i)
        found += gotwords[i] == words[found];
    if (found < words.size()) {
        std::string w, g;
        for (auto &x : words)
            w += "[" + x + "]";
        for (auto &x : gotwords)
            g += "[" + x + "]";
        return "ignore: saved " + w + ", read back " + g;
    }

    if (held.archives != got.archives)
        return "archives: " + num(held.archives) + " became " + num(got.archives);
    for (int a = 0; a < held.archives && d.empty(); ++a) {
        const arc_t &h = held.arcdata[a];
        const arc_t &g = got.arcdata[a];
        std::string at = "arcdata[" + num(a) + "].";
        d = want(at + "arctag", proper(h.arctag.value_or("")), g.arctag);
        if (d.empty()) {
            text_t descr;
            if (h.descr) {
                std::string s = folded(*h.descr).substr(0, MAX_DESCRLEN);
                descr = rtrim(s);
            }
            d = want(at + "descr", descr, g.descr);
        }
        if (d.empty())
            d = want(at + "ident", h.ident ? text_t{folded(*h.ident)} : text_t{}, g.ident);
        if (d.empty())
            d = want(at + "createsext", h.createsext ? text_t{proper(*h.createsext)} : text_t{}, g.createsext);
        const char *names[] = {"unarccmd", "arccmd", "testcmd", "commentcmd"};
        const cmd_t *hc[] = {&h.unarccmd, &h.arccmd, &h.testcmd, &h.commentcmd};
        const cmd_t *gc[] = {&g.unarccmd, &g.arccmd, &g.testcmd, &g.commentcmd};
        for (int c = 0; c < 4 && d.empty(); ++c) {
            std::string name = at + names[c];
            if (hc[c]->lines != gc[c]->lines) {
                d = name + ": " + num(hc[c]->lines) + " lines became " + num(gc[c]->lines);
                break;
            }
            for (int l = 0; l < hc[c]->lines && d.empty(); ++l) {
                // A line's trailing blanks mean nothing to KOLP, and the
                // last line of a command cannot end in "|" (that would
                // continue it).
                std::string w = rtrim(folded(hc[c]->cmd[l].value_or("")));
                if (l + 1 == hc[c]->lines)
                    while (!w.empty() && (w.back() == '|' || w.back() == ' '))
                        w.pop_back();
                text_t gl = gc[c]->cmd[l];
                if (gl)
                    gl = rtrim(*gl);
                d = want(name + "[" + num(l) + "]", w, gl);
            }
        }
    }
    if (!d.empty())
        return d;

    // The protocol list: every entry the screen holds, in order.
    std::vector<std::string> protos;
    for (const proto_t &p : held.protocol)
        if (isset(p.protocol))
            protos.push_back(folded(*p.protocol));
    if (got.protocols != static_cast<int16_t>(protos.size()))
        return "protocols: " + num(static_cast<int>(protos.size())) + " held, " + num(got.protocols) + " read back";
    for (size_t i = 0; i < protos.size() && d.empty(); ++i)
        d = want("protocol[" + num(static_cast<int>(i)) + "]", protos[i], got.protocol[i].protocol);
    return d;
}

} // namespace relcheck
