/*
 * Compares two configuration records and reports each difference as an entry with a printable line
 * and the places it concerns. The changes window is built on that list: it computes the
 * differences afresh, shows them, hands the chosen one to takeback, which writes the global
 * `data`, and starts again. The undo functions work apart from the list, keeping whole earlier
 * records. They need undostart first, then undonote after each edit, so that undolast has a step
 * to return to.
 */
#include "app/changes.h"

#include "config/table.h"
#include "screen/msgwin.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr char ARROW = '\x1A'; // → in code page 437; the screen shows it as the locale can

// An absent text gives (none) without quotes, so it can be told from an empty text, which gives a
// bare pair of quotes.
std::string quoted(const text_t &t) { return t ? "\"" + *t + "\"" : "(none)"; }

std::string joined(const cmd_t &c) { return c.lines == 0 ? "(none)" : "\"" + commandtext(c) + "\""; }

std::string shown(const data_t &d, const setting_t &st) { return st.text ? quoted(d.*st.text) : settingtext(d, st).value_or(""); }

std::string valueline(std::string_view what, const std::string &old, const std::string &now)
{
    return std::string(what) + ": " + old + " " + ARROW + " " + now;
}

void filechanges(const data_t &was, const data_t &now, std::vector<pending_t> &out)
{
    // Compares one setting by its key. The label and both values come from the same table entry,
    // so a key added to either view below is covered without new code.
    auto one = [&](keyid_t k) {
        const setting_t &st = settingof(k);
        const std::string a = shown(was, st), b = shown(now, st);
        // Texts compare as stored: an empty text is not an absent one.
        const bool same = st.text ? was.*st.text == now.*st.text : a == b;
        if (!same)
            out.push_back({CH_VALUE, k, 0, 0, valueline(st.label, a, b)});
    };
    for (keyid_t k : MAINVIEW)
        one(k);
    for (keyid_t k : COLORVIEW)
        one(k);
}

const arc_t &arcof(const data_t &d, int16_t a) { return d.arcdata[static_cast<std::size_t>(a)]; }

std::string tagof(const arc_t &a) { return isset(a.arctag) ? *a.arctag : "(no tag)"; }

// The archiver's fields whose values differ, in the panel's order.
void fieldchanges(const arc_t &a, const arc_t &b, int16_t i, int16_t j, std::vector<pending_t> &out)
{
    // `i` is the archiver's place in the record read and `j` its place now. They differ once an
    // archiver before it was added or removed, so both go into the entry.
    for (keyid_t k : PANELVIEW) {
        const setting_t &st = settingof(k);
        std::string old, now, what = "Archiver " + tagof(b) + " " + std::string(st.label);
        if (st.command) {
            if (a.*st.command == b.*st.command)
                continue;
            old = joined(a.*st.command), now = joined(b.*st.command);
            what += " command"; // the panel has a "Comment" description too
        } else {
            if (a.*st.arctext == b.*st.arctext)
                continue;
            old = quoted(a.*st.arctext), now = quoted(b.*st.arctext);
        }
        out.push_back({CH_VALUE, k, i, j, valueline(what, old, now)});
    }
}

// The archivers matched by their tags in order (the longest run of tags
// both lists share): a tag only the record read has is an archiver
// removed, one only the record now has one added, a pair is compared field
// by field. A tag edited is one removed and one added.
void arcchanges(const data_t &was, const data_t &now, std::vector<pending_t> &out)
{
    const int n = was.archives, m = now.archives;
    // len[i][j] is the length of the longest run of tags shared by the old list from i on and the
    // new list from j on. The extra row and column stay 0 and stand for a list that has ended, so
    // i + 1 and j + 1 need no bounds check.
    std::array<std::array<int16_t, MAX_ARCS + 1>, MAX_ARCS + 1> len{};
    // Filled from the ends backwards, because each cell needs the ones after it in both lists.
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            len[i][j] = arcof(was, static_cast<int16_t>(i)).arctag == arcof(now, static_cast<int16_t>(j)).arctag
                            ? static_cast<int16_t>(len[i + 1][j + 1] + 1)
                            : std::max(len[i + 1][j], len[i][j + 1]);
    int i = 0, j = 0;
    while (i < n || j < m) {
        const auto a = static_cast<int16_t>(i), b = static_cast<int16_t>(j);
        // Old tags A, B, C against new A, C, D: A pairs with A, then B is removed since len[2][1]
        // = 1 is not less than len[1][2] = 0, C pairs with C, and D is added.
        if (i < n && j < m && arcof(was, a).arctag == arcof(now, b).arctag) {
            fieldchanges(arcof(was, a), arcof(now, b), a, b, out);
            ++i, ++j;
        } else if (i < n && (j == m || len[i + 1][j] >= len[i][j + 1])) {
            // `b` is the place the walk has reached in the new list, which is where takeback
            // inserts the archiver again. On a tie the removal comes first, so an edited tag lists
            // its old name before its new one.
            out.push_back({CH_REMOVED, KW_DEFINEARC, a, b, "Archiver " + tagof(arcof(was, a)) + " removed"});
            ++i;
        } else {
            out.push_back({CH_ADDED, KW_DEFINEARC, a, b, "Archiver " + tagof(arcof(now, b)) + " added"});
            ++j;
        }
    }
}

// A list of slots, slot by slot: a slot set where it held nothing is a
// line added, one emptied a line removed.
template <std::size_t N, class F>
void slotchanges(int16_t key, const std::array<text_t, N> &was, const std::array<text_t, N> &now, F label,
                 std::vector<pending_t> &out)
{
    for (std::size_t s = 0; s < N; ++s) {
        if (was[s] == now[s])
            continue;
        const auto slot = static_cast<int16_t>(s);
        const std::string what = label(slot);
        // The text is only dereferenced where isset holds. Slots that differ while both are set,
        // or neither is, fall through to a change of value.
        if (!isset(was[s]) && isset(now[s]))
            out.push_back({CH_ADDED, key, slot, slot, what + " added: " + *now[s]});
        else if (isset(was[s]) && !isset(now[s]))
            out.push_back({CH_REMOVED, key, slot, slot, what + " removed: " + *was[s]});
        else
            out.push_back({CH_VALUE, key, slot, slot, valueline(what, quoted(was[s]), quoted(now[s]))});
    }
}

// Lifts the text out of each protocol record so that slotchanges can treat the protocols like the
// ignore list. The record's other members play no part in the comparison.
std::array<text_t, MAX_PROTOS> protolines(const data_t &d)
{
    std::array<text_t, MAX_PROTOS> out;
    for (std::size_t p = 0; p < out.size(); ++p)
        out[p] = d.protocol[p].protocol;
    return out;
}

// Slots count from 0 in the record and from 1 on the screen: slot 0 is shown as 1.
std::string numbered(keyid_t k, int16_t slot) { return std::string(settingof(k).label) + " " + std::to_string(slot + 1); }

} // namespace

std::vector<pending_t> changes(const data_t &was, const data_t &now)
{
    std::vector<pending_t> out;
    filechanges(was, now, out);
    arcchanges(was, now, out);
    slotchanges(KW_IGNOREFILE, was.ignore, now.ignore, [](int16_t s) { return numbered(KW_IGNOREFILE, s); }, out);
    slotchanges(KW_DEFINEPROTOCOL, protolines(was), protolines(now),
                [](int16_t s) { return numbered(KW_DEFINEPROTOCOL, s); }, out);
    return out;
}

// The places in `c` are indexes into `data` as it was when the list was made. Once an archiver is
// inserted or deleted, entries from that list may point at the wrong one, so the list must be made
// again before the next call.
bool takeback(const data_t &was, const pending_t &c)
{
    const setting_t &st = settingof(c.key);
    if (c.key == KW_DEFINEARC && c.kind == CH_ADDED) {
        deletearc(c.now);
    } else if (c.key == KW_DEFINEARC && c.kind == CH_REMOVED) {
        // Tested before anything is touched, so a refusal leaves `data` unchanged.
        if (data.archives >= MAX_ARCS)
            return false;
        // insertarc makes the place, then the whole old record is written over it, fields and
        // commands together.
        insertarc(c.now);
        data.arcdata[static_cast<std::size_t>(c.now)] = arcof(was, c.was);
    } else if (st.scope == SC_ARC) {
        arc_t &a = data.arcdata[static_cast<std::size_t>(c.now)];
        if (st.command)
            a.*st.command = arcof(was, c.was).*st.command;
        else
            a.*st.arctext = arcof(was, c.was).*st.arctext;
    } else if (st.scope == SC_IGNORE) {
        // One copy serves all three kinds of change: it empties a slot that was added, fills one
        // that was removed and resets one that was edited.
        data.ignore[static_cast<std::size_t>(c.now)] = was.ignore[static_cast<std::size_t>(c.was)];
    } else if (st.scope == SC_PROTOCOL) {
        // The whole protocol record is copied, not only the text that was compared.
        data.protocol[static_cast<std::size_t>(c.now)] = was.protocol[static_cast<std::size_t>(c.was)];
    } else if (st.kind == VK_COLOR) {
        data.color[static_cast<std::size_t>(st.slot)] = was.color[static_cast<std::size_t>(st.slot)];
    } else if (st.text) {
        data.*st.text = was.*st.text;
    } else {
        data.*st.number = was.*st.number;
    }
    return true;
}

bool changeswin(const data_t &was)
{
    bool taken = false;
    int16_t at = 0;
    for (;;) {
        // Made anew each round, since the last take-back may have moved the archivers' places.
        const std::vector<pending_t> all = changes(was, data);
        std::vector<std::string> lines;
        for (const pending_t &c : all)
            lines.push_back(c.line);
        const std::string count = all.size() == 1 ? "1 change" : std::to_string(all.size()) + " changes";
        const std::vector<std::string> head =
            all.empty() ? std::vector<std::string>{"No change since the file was read or last saved."}
                        : std::vector<std::string>{count + " since the file was read or last saved"};
        const pick_t p = all.empty() ? pickwin("Changes", head, lines, 0, {{KEY_ENTER, "Close"}, {KEY_ESC, "Close"},
                                                                           {KEY_F2, "Close"}})
                                     : pickwin("Changes", head, lines, at,
                                               {{KEY_ENTER, "Take back"}, {KEY_ESC, "Close"}, {KEY_F2, "Close"}});
        // With an empty list Enter closes too, and this test keeps the index below from reaching
        // into an empty vector.
        if (p.key != KEY_ENTER || all.empty())
            return taken;
        // takeback stands left of the || so that it runs even when `taken` is already true. A
        // refusal does not clear an earlier success.
        taken = takeback(was, all[static_cast<std::size_t>(p.line)]) || taken;
        // The bar stays on the same line number, where the following change has moved up if this
        // one is gone.
        at = p.line;
    }
}

void undostart(undo_t &u)
{
    u.before.clear();
    u.seen = data;
}

void undonote(undo_t &u)
{
    // A look that finds nothing changed adds no step, so calling this too often does no harm.
    if (data == u.seen)
        return;
    // With 200 steps held the oldest is dropped before the new one goes in, so the list never
    // grows past UNDO_MAX.
    if (u.before.size() >= UNDO_MAX)
        u.before.erase(u.before.begin());
    // `seen` is moved from here and must be assigned again before anything compares with it, which
    // the next line does.
    u.before.push_back(std::move(u.seen));
    u.seen = data;
}

bool undolast(undo_t &u)
{
    // An edit not yet looked at becomes a step first. Without this it would be lost, and the undo
    // would go back one step too far.
    undonote(u);
    if (u.before.empty())
        return false;
    data = std::move(u.before.back());
    u.before.pop_back();
    // Keeps the next undonote from taking the undo itself for a new step.
    u.seen = data;
    return true;
}
