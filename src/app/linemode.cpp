// The line mode. Its questions are made from the table of settings as the
// walk reaches them, so that what an answer changed (a command's lines, an
// archiver added or removed) shapes the questions that follow, as it shapes
// the screens.

#include "app/linemode.h"

#include "app/driver.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/tell.h"
#include "config/cfgchar.h"
#include "config/data.h"
#include "config/explain.h"
#include "config/table.h"
#include "platform/cp437.h"
#include "platform/wraptext.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

// What a question asks.
enum askkind_t : int16_t {
    ASK_VALUE,     // one setting's value
    ASK_COLORS,    // whether to go through the colours
    ASK_ARCS,      // the archivers' list: through them, past them, or one more
    ASK_ARC,       // one archiver: through its fields, past it, or away with it
    ASK_PROTOCOLS, // the protocols' list: through them, past them, or one more
    ASK_END,       // after the last: save, leave, or start again
};

struct ask_t {
    int16_t kind = ASK_VALUE;
    int16_t key = KW_BBS; // the setting a value question asks for
    int16_t index = 0;    // the archiver, ignore slot or protocol line, 0-based
    int16_t line = 0;     // a command's line, 1..MAX_LINES; 0 for every other value
};

struct linerun_t {
    session_t s;
    std::FILE *in = nullptr;
    std::FILE *out = nullptr;
    bool echo = false;                // the answers come from no terminal, so nothing shows them
    std::vector<ask_t> back;          // the questions answered, the last on top, for "<"
    std::vector<std::string> changes; // the confirming lines since the read or the last save
    bool savefailed = false;          // the last save asked for did not go through
    const drives_t *drives = nullptr;
};

constexpr std::string_view ANSWERS = "?<-=wq+>"; // the answers of one character

arc_t &arcat(int16_t a) { return data.arcdata[static_cast<std::size_t>(a)]; }

// A text of the file (CP437) for the user's terminal: as the screens show
// it where that speaks UTF-8 or CP437, else "?"; a control code never goes
// out as itself.
std::string shown(const std::string &cp437)
{
    const int cs = usercharset();
    if (cs == CS_UTF8)
        return cp437toutf8(cp437);
    std::string out;
    for (char c : cp437) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F)
            out += {'^', static_cast<char>(b ^ 0x40)};
        else
            out += b < 0x80 || cs == CS_CP437 ? std::string(1, c) : "?";
    }
    return out;
}

std::string arrow() { return usercharset() == CS_UTF8 ? " \u2192 " : " -> "; }

void say(linerun_t &r, const std::string &text) { std::fprintf(r.out, "%s\n", text.c_str()); }

// The next answer, its line end dropped; false at the end of the input.
bool answer(linerun_t &r, std::string &line)
{
    std::fflush(r.out);
    line.clear();
    int c;
    while ((c = std::fgetc(r.in)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (c == EOF && line.empty()) {
        std::fputc('\n', r.out);
        return false;
    }
    if (line.ends_with('\r'))
        line.pop_back();
    if (r.echo)
        say(r, utf8forterminal(line));
    return true;
}

// The setting's name for applysetting and getsetting.
std::string nameof(const ask_t &q)
{
    const std::string name = settingname(q.key, q.index);
    return settingof(q.key).scope == SC_ARC && q.line ? name + "." + std::to_string(q.line) : name;
}

setvalue_t valuenow(const ask_t &q)
{
    setvalue_t v;
    getsetting(nameof(q), v);
    const setting_t &st = settingof(q.key);
    if (st.kind == VK_FLAG && v)
        return *v == "yes" ? "Yes" : "No";
    return v;
}

template <std::size_t N> int16_t placein(const std::array<keyid_t, N> &view, int16_t key)
{
    return static_cast<int16_t>(std::find(view.begin(), view.end(), key) - view.begin());
}

// The first line of a panel field: 1 for a command, 0 for the rest.
ask_t panelfield(std::size_t at, int16_t a)
{
    const setting_t &st = settingof(PANELVIEW[at]);
    return {ASK_VALUE, st.key, a, static_cast<int16_t>(st.command ? 1 : 0)};
}

// The lines of a command a question goes to: those in use and the first
// free one, as the definition editor's bar stops on them.
int16_t linesasked(const ask_t &q)
{
    const cmd_t &c = arcat(q.index).*settingof(q.key).command;
    return std::min<int16_t>(static_cast<int16_t>(c.lines + 1), MAX_LINES);
}

ask_t afterarcs(int16_t a)
{
    if (a < data.archives)
        return {ASK_ARC, KW_DEFINEARC, a};
    return {ASK_VALUE, KW_IGNOREFILE, 0};
}

// The first protocol line from `p` on that holds a command, else the end.
ask_t protocolfrom(int16_t p)
{
    for (; p < MAX_PROTOS; ++p)
        if (isset(data.protocol[static_cast<std::size_t>(p)].protocol))
            return {ASK_VALUE, KW_DEFINEPROTOCOL, p};
    return {ASK_END};
}

constexpr ask_t FIRST = {ASK_VALUE, MAINVIEW[0]};

// The question after `q`, going through everything it leads to.
ask_t following(const ask_t &q)
{
    switch (q.kind) {
    case ASK_COLORS:
        return {ASK_ARCS}; // Enter skips them
    case ASK_ARCS:
        return afterarcs(0);
    case ASK_ARC:
        return {ASK_VALUE, KW_DEFINEARC, q.index};
    case ASK_PROTOCOLS:
        return protocolfrom(0);
    case ASK_END:
        return FIRST;
    default:
        break;
    }
    const setting_t &st = settingof(q.key);
    switch (st.screen) {
    case ON_MAIN: {
        const std::size_t at = placein(MAINVIEW, q.key) + 1;
        return at < MAINVIEW.size() ? ask_t{ASK_VALUE, MAINVIEW[at]} : ask_t{ASK_COLORS};
    }
    case ON_COLORS: {
        const std::size_t at = placein(COLORVIEW, q.key) + 1;
        return at < COLORVIEW.size() ? ask_t{ASK_VALUE, COLORVIEW[at]} : ask_t{ASK_ARCS};
    }
    case ON_ARCLIST:
        return panelfield(0, q.index);
    case ON_ARCPANEL: {
        if (st.command && q.line < linesasked(q))
            return {ASK_VALUE, q.key, q.index, static_cast<int16_t>(q.line + 1)};
        const std::size_t at = placein(PANELVIEW, q.key) + 1;
        return at < PANELVIEW.size() ? panelfield(at, q.index) : afterarcs(static_cast<int16_t>(q.index + 1));
    }
    case ON_IGNORE:
        return q.index + 1 < MAX_IGNORES ? ask_t{ASK_VALUE, q.key, static_cast<int16_t>(q.index + 1)}
                                         : ask_t{ASK_PROTOCOLS};
    case ON_PROTOCOLS:
        return protocolfrom(static_cast<int16_t>(q.index + 1));
    }
    return {ASK_END};
}

// Whether `q` still asks of something there is: an archiver removed, or a
// command's lines closed up, takes questions away.
bool stillasks(const ask_t &q)
{
    if (q.kind == ASK_ARC)
        return q.index < data.archives;
    if (q.kind != ASK_VALUE || settingof(q.key).scope != SC_ARC)
        return true;
    return q.index < data.archives && (q.line == 0 || q.line <= linesasked(q));
}

// Where a value stands and what it is, as the question names it; `full`
// with how many there are, as in "Archiver 3 of 15, Archive Tag".
std::string named(const ask_t &q, bool full)
{
    const setting_t &st = settingof(q.key);
    const std::string label(st.label);
    auto of = [full](int16_t n, std::size_t most) {
        return std::to_string(n + 1) + (full ? " of " + std::to_string(most) : "");
    };
    switch (st.scope) {
    case SC_ARC: {
        std::string out = "Archiver " + of(q.index, MAX_ARCS) + ", " + label;
        return q.line ? out + " line " + of(static_cast<int16_t>(q.line - 1), MAX_LINES) : out;
    }
    case SC_IGNORE:
        return label + " " + of(q.index, MAX_IGNORES);
    case SC_PROTOCOL:
        return label + " " + of(q.index, MAX_PROTOS);
    default:
        break;
    }
    if (!full)
        return label;
    if (st.kind == VK_COLOR)
        return "Colour " + of(placein(COLORVIEW, q.key), COLORVIEW.size()) + ", " + label;
    return "Main setting " + of(placein(MAINVIEW, q.key), MAINVIEW.size()) + ", " + label;
}

// The choices of a switch or a colour, by number.
std::string choices(const setting_t &st)
{
    if (st.kind == VK_FLAG)
        return " 1 Yes, 2 No.";
    if (st.kind != VK_COLOR)
        return "";
    std::string out;
    for (std::size_t c = 0; c < colors.size(); ++c)
        out += (c ? ", " : " ") + std::to_string(c + 1) + " " + std::string(colors[c]);
    return out + ".";
}

bool emptiable(const setting_t &st) { return st.kind != VK_FLAG && st.kind != VK_COLOR; }

std::string tagsof()
{
    std::string out;
    for (int16_t a = 0; a < data.archives; ++a)
        out += (a ? ", " : ": ") + (isset(arcat(a).arctag) ? shown(*arcat(a).arctag) : std::string("no tag"));
    return out;
}

int16_t protocolsset()
{
    return static_cast<int16_t>(std::count_if(data.protocol.begin(), data.protocol.end(),
                                              [](const proto_t &p) { return isset(p.protocol); }));
}

std::string question(const ask_t &q)
{
    switch (q.kind) {
    case ASK_COLORS:
        return "Colours? (Enter skips) y goes through the " + std::to_string(COLORVIEW.size()) +
               " colours, ? help, < back:";
    case ASK_ARCS:
        return "Archivers, " + std::to_string(data.archives) + " of " + std::to_string(MAX_ARCS) + " defined" +
               tagsof() + ". Enter goes through them, > goes past them, + adds one, ? help, < back:";
    case ASK_ARC: {
        const text_t &tag = arcat(q.index).arctag;
        return "Archiver " + std::to_string(q.index + 1) + " of " + std::to_string(MAX_ARCS) + ", " +
               (isset(tag) ? shown(*tag) : std::string("no tag")) +
               ". Enter goes through it, > goes past it, - removes it, ? help, < back:";
    }
    case ASK_PROTOCOLS:
        return "Protocols, " + std::to_string(protocolsset()) + " of " + std::to_string(MAX_PROTOS) +
               " set. Enter goes through them, > goes past them, + adds one, ? help, < back:";
    case ASK_END:
        return "That was the last question. w saves, q leaves, = shows the changes, < goes back, Enter starts "
               "again:";
    default:
        break;
    }
    const setting_t &st = settingof(q.key);
    const setvalue_t v = valuenow(q);
    const std::string where = named(q, true);
    std::string out = where + (where.ends_with('?') ? " now " : ", now ") + (isset(v) ? shown(*v) : "empty") + "." +
                      choices(st) + " Enter keeps, ? help, < back";
    if (emptiable(st))
        out += st.scope == SC_PROTOCOL ? ", - removes" : ", - empties";
    return out + ":";
}

// The help F1 and --explain give, a paragraph a line: on the setting a
// question asks for, or on the list it opens; then the answers.
void help(linerun_t &r, const ask_t &q)
{
    std::string text;
    switch (q.kind) {
    case ASK_VALUE:
        text = explaintext(q.key, q.index);
        break;
    case ASK_COLORS:
        text = explainscreen(ON_COLORS);
        break;
    case ASK_ARCS:
        text = explainscreen(ON_ARCLIST);
        break;
    case ASK_ARC:
        text = explaintext(KW_DEFINEARC, q.index);
        break;
    case ASK_PROTOCOLS:
        text = explainscreen(ON_PROTOCOLS);
        break;
    default:
        break;
    }
    for (std::string_view line : splitlines(text))
        say(r, shown(std::string(line)));
    say(r, "At every question: Enter keeps the value and goes on, ? this help, < back one question, = the changes "
           "so far, w saves, q leaves. A value given is taken as typed into its field; - empties it. + at the "
           "archivers' or the protocols' question adds one, - at an archiver's question removes it. To give one "
           "of ? < - = w q + > as the value itself, put a ' before it.");
}

void showchanges(linerun_t &r)
{
    const std::string since = r.s.saved.empty() ? "since the file was read" : "since the last save";
    if (r.changes.empty()) {
        say(r, "No changes " + since + ".");
        return;
    }
    say(r, "Changes " + since + ":");
    for (const std::string &c : r.changes)
        say(r, "  " + c);
    if (!edited(r.s))
        say(r, "The settings are as they were all the same.");
}

void changed(linerun_t &r, const std::string &line)
{
    say(r, line);
    r.changes.push_back(line);
}

// A yes to a question of its own; the end of the input is a no.
bool yes(linerun_t &r, const std::string &what)
{
    std::fprintf(r.out, "%s ", what.c_str());
    std::string a;
    return answer(r, a) && (sameword(a, "y") || sameword(a, "yes"));
}

// The signals that end the program are held off while a save is under
// way, so that none leaves its temporary file behind; they act again while
// the save asks a question, before it has written anything.
struct holdsignals_t {
    sigset_t old, held;
    holdsignals_t()
    {
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &old);
    }
    ~holdsignals_t() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    template <typename F> auto letthrough(F ask)
    {
        sigset_t now;
        sigprocmask(SIG_SETMASK, &old, &now);
        auto answer = ask();
        sigprocmask(SIG_SETMASK, &now, nullptr);
        return answer;
    }
};

void save(linerun_t &r)
{
    const std::string path = utf8forterminal(savepath(r.s));
    saveresult_t res;
    {
        holdsignals_t hold;
        res = saveconfig(r.s, [&](const fileid_t &now, const keepplan_t &) {
            return hold.letthrough([&] {
                const std::string what = !r.s.base.exists ? " was made by another program since ZAVUZED started"
                                         : now.exists     ? " was changed by another program since it was read"
                                                          : " was removed by another program since it was read";
                return yes(r, path + what + ". Save all the same, keeping what it holds now beside it? y saves, "
                                            "Enter does not:");
            });
        });
    }
    for (const std::string &t : savetold(r.s, res))
        say(r, utf8forterminal(t));
    switch (res.end) {
    case SAVE_DONE:
    case SAVE_RACED:
        r.changes.clear();
        r.savefailed = false;
        tellend(r.out, r.s, *r.drives);
        return;
    case SAVE_UNCONFIRMED:
        tellend(r.out, r.s, *r.drives);
        say(r, "w saves again to finish it.");
        break;
    case SAVE_DECLINED: // the save's own words say it
        break;
    case SAVE_NOTMADE:
    case SAVE_CHANGED:
    case SAVE_FAILED:
        say(r, "Not saved: your changes are still here.");
        break;
    }
    r.savefailed = true;
}

// An answer as a value for the field: a quoted answer character is that
// character, numbers name a switch's or a colour's choices, "-" empties.
// False, with the reason said, where it cannot be a value.
bool valuefrom(linerun_t &r, const setting_t &st, std::string a, std::string &value)
{
    if (a == "-") {
        if (!emptiable(st)) {
            say(r, "Not changed: " + std::string(st.label) + " is one of its choices and cannot be emptied.");
            return false;
        }
        value.clear(); // an empty field: the text absent, the time-out 0
        return true;
    }
    if (a.size() == 2 && a[0] == '\'' && ANSWERS.find(a[1]) != std::string_view::npos)
        a.erase(0, 1);
    if (const int16_t n = numberof(a, st.kind == VK_FLAG ? 2 : MAX_COLORS); n && st.kind == VK_FLAG)
        a = n == 1 ? "yes" : "no";
    else if (n && st.kind == VK_COLOR)
        a = colors[static_cast<std::size_t>(n - 1)];
    // Control codes are the field rule's to refuse, in its words.
    const bool control =
        std::any_of(a.begin(), a.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; });
    // A CP437 terminal's bytes are the file's own, as the screens take them.
    if (control || usercharset() == CS_CP437) {
        value = a;
        return true;
    }
    if (!utf8tocp437exact(a, value)) {
        say(r, "Not changed: the value has a character the file's character set, CP437, has no byte for.");
        return false;
    }
    return true;
}

// A value question's answer `a`: the question to go to, or none to ask it again.
std::optional<ask_t> setvalue(linerun_t &r, const ask_t &q, const std::string &a)
{
    if (a.empty())
        return following(q);
    const setting_t &st = settingof(q.key);
    std::string value, why;
    if (!valuefrom(r, st, a, value))
        return std::nullopt;
    const setvalue_t before = valuenow(q);
    if (applysetting(nameof(q), value, why) != SET_OK) {
        say(r, "Not changed: " + shown(why) + ".");
        return std::nullopt;
    }
    const setvalue_t after = valuenow(q);
    auto text = [](const setvalue_t &v) { return isset(v) ? shown(*v) : std::string("(empty)"); };
    if (before == after || (!isset(before) && !isset(after)))
        say(r, named(q, false) + " stays " + text(after) + ".");
    else
        changed(r, named(q, false) + ": " + text(before) + arrow() + text(after));
    // A command's line emptied gives its place to the line after it.
    if (st.command && a == "-" && q.line <= (arcat(q.index).*st.command).lines && stillasks(q))
        return q;
    return following(q);
}

// "+" at the archivers' question: an empty definition at the end of the
// list, as the free row gives, and its tag asked for.
std::optional<ask_t> addarc(linerun_t &r)
{
    std::string why;
    const int16_t n = data.archives;
    if (applysetting(settingname(KW_DEFINEARC, n), "", why) != SET_OK) {
        say(r, "Not added: " + shown(why) + ".");
        return std::nullopt;
    }
    changed(r, "Archiver " + std::to_string(n + 1) + " added");
    return ask_t{ASK_VALUE, KW_DEFINEARC, n};
}

// "-" at an archiver's question: the whole definition, as Del takes it.
ask_t removearc(linerun_t &r, int16_t a)
{
    const text_t tag = arcat(a).arctag;
    std::string why;
    applysetting(nameof({ASK_VALUE, KW_DEFINEARC, a}), std::nullopt, why);
    changed(r, "Archiver " + std::to_string(a + 1) + (isset(tag) ? ", " + shown(*tag) : "") + ", removed");
    return afterarcs(a);
}

// "+" at the protocols' question: the first line that holds no command.
std::optional<ask_t> addprotocol(linerun_t &r)
{
    for (int16_t p = 0; p < MAX_PROTOS; ++p)
        if (!isset(data.protocol[static_cast<std::size_t>(p)].protocol))
            return ask_t{ASK_VALUE, KW_DEFINEPROTOCOL, p};
    say(r, "Not added: 36 protocols are defined already, as many as the list holds.");
    return std::nullopt;
}

// The answer `a` to a question that asks for no value: the question to
// go to, or none to ask it again.
std::optional<ask_t> otheranswer(linerun_t &r, const ask_t &q, const std::string &a)
{
    const bool through = a.empty(), past = a == ">";
    if (through && q.kind != ASK_COLORS)
        return following(q);
    switch (q.kind) {
    case ASK_COLORS:
        if (through)
            return following(q);
        if (sameword(a, "y") || sameword(a, "yes"))
            return ask_t{ASK_VALUE, COLORVIEW[0]};
        break;
    case ASK_ARCS:
        if (past)
            return afterarcs(MAX_ARCS);
        if (a == "+")
            return addarc(r);
        break;
    case ASK_ARC:
        if (past)
            return afterarcs(static_cast<int16_t>(q.index + 1));
        if (a == "-")
            return removearc(r, q.index);
        break;
    case ASK_PROTOCOLS:
        if (past)
            return ask_t{ASK_END};
        if (a == "+")
            return addprotocol(r);
        break;
    default:
        break;
    }
    say(r, "That answer does not go here: the question says which do.");
    return std::nullopt;
}

// Whether to leave: at once where nothing is left unsaved, else after asking once.
bool leave(linerun_t &r)
{
    return !edited(r.s) || yes(r, "Your changes are not saved. Leave without saving them? y leaves, Enter stays:");
}

// Acts on the answer `a` to `q`, moving `q` on where it leads elsewhere.
// False where the answer leaves.
bool respond(linerun_t &r, ask_t &q, const std::string &a)
{
    std::optional<ask_t> next;
    if (a == "?") {
        help(r, q);
    } else if (a == "<") {
        while (!r.back.empty() && !stillasks(r.back.back()))
            r.back.pop_back();
        if (r.back.empty()) {
            say(r, "This is the first question.");
        } else {
            q = r.back.back();
            r.back.pop_back();
        }
    } else if (a == "=") {
        showchanges(r);
    } else if (a == "w") {
        save(r);
    } else if (a == "q") {
        return !leave(r);
    } else {
        next = q.kind == ASK_VALUE ? setvalue(r, q, a) : otheranswer(r, q, a);
    }
    if (next) {
        r.back.push_back(q);
        q = *next;
    }
    return true;
}

void tellstart(linerun_t &r)
{
    const std::string line = stopline(r.s);
    if (line.empty())
        return;
    say(r, line);
    if (!r.s.info.notfile.empty())
        say(r, "It is no file to replace: w will not save over it.");
    else if (r.s.info.incomplete)
        say(r, std::string("Reading stopped at that line: the settings after it are the defaults.") +
                   (r.s.keepread ? " w keeps the file as it was beside it before it saves." : ""));
    else
        say(r, "The settings are the defaults.");
}

} // namespace

int linemode(const std::string &name, std::FILE *in, std::FILE *out, const drives_t &drives)
{
    linerun_t r;
    r.s.name = name;
    r.in = in;
    r.out = out;
    r.echo = !::isatty(::fileno(in));
    r.drives = &drives;
    readsession(r.s);
    say(r, "ZAVUZED - KOLP Installation, one question at a time: " + utf8forterminal(savepath(r.s)));
    tellstart(r);
    say(r, "Enter keeps a value, ? helps, < goes back, w saves, q leaves.");

    ask_t q = FIRST;
    std::string a;
    // The end of the answers leaves, as q would, without asking.
    do {
        std::fprintf(out, "%s ", question(q).c_str());
    } while (answer(r, a) && respond(r, q, a));
    if (r.s.saved.empty())
        say(r, "Not saved");
    else if (edited(r.s))
        say(r, "The changes since the last save are not saved");
    return outputdone(out, r.savefailed ? 1 : 0);
}
