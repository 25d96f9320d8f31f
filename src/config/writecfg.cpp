#include "config/writecfg.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/readcfg.h"
#include "config/table.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view EOL = "\r\n";

std::string_view trimblanks(std::string_view text)
{
    while (!text.empty() && iswhite(text.back()))
        text.remove_suffix(1);
    return text;
}

// A command line that ends a group may not end in "|", which would make
// the reader take the next line as its continuation; trailing blanks would
// not survive reading either.
std::string_view trimcommand(std::string_view text)
{
    while (!text.empty() && (iswhite(text.back()) || text.back() == '|'))
        text.remove_suffix(1);
    return text;
}

// "<indent><keyword> = <value>". The reader takes no more than KEYLINE_MAX
// characters as one line, so a line that would be longer loses its
// indentation, and a value too long for any line is cut.
void valueline(std::string &out, std::string_view indent, std::string_view keyword,
               std::string_view value)
{
    size_t head = keyword.size() + 3;
    if (indent.size() + head + value.size() > KEYLINE_MAX)
        indent = {};
    if (head + value.size() > KEYLINE_MAX)
        value = trimblanks(value.substr(0, KEYLINE_MAX - head));
    out.append(indent).append(keyword).append(" = ").append(value).append(EOL);
}

void textline(std::string &out, std::string_view keyword, const text_t &value,
              std::string_view sample)
{
    if (isset(value))
        valueline(out, {}, keyword, *value);
    else
        out.append(";").append(keyword).append(" = ").append(sample).append(EOL);
}

// The reader drops one final backslash of a path, which may bare a blank
// before it; writing the path without any keeps the file the same from one
// save to the next.
void pathline(std::string &out, std::string_view keyword, const text_t &value,
              std::string_view sample)
{
    std::string_view path = value ? std::string_view(*value) : std::string_view{};
    while (!path.empty() && (path.back() == '\\' || iswhite(path.back())))
        path.remove_suffix(1);
    textline(out, keyword, path.empty() ? text_t{} : text_t{std::string(path)}, sample);
}

void flagline(std::string &out, std::string_view keyword, int16_t flag)
{
    if (!flag)
        out.append(";");
    out.append(keyword).append(EOL);
}

// Everything from a ";" on reads as a comment.
std::string_view beforecomment(std::string_view text)
{
    return text.substr(0, text.find(';'));
}

std::string_view firstword(std::string_view text)
{
    while (!text.empty() && iswhite(text.front()))
        text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && !iswhite(text[end]))
        ++end;
    return text.substr(0, end);
}

// Every present slot from the first, each followed by a blank. A slot
// gives one word at most: what the sysop typed after a blank or a ";" in
// it would otherwise make further words, or a comment of the slots after
// it, and the reader takes eight words. A list too long for one line goes
// on in further IgnoreFile lines, which the reader adds to the first.
void ignoreline(std::string &out, const setting_t &st)
{
    const std::string head = std::string(st.keyword) + " = ";
    std::string line;
    for (const text_t &slot : data.ignore) {
        if (!slot)
            continue;
        std::string_view word = firstword(beforecomment(*slot)).substr(0, KEYLINE_MAX - head.size());
        if (!line.empty() && line.size() + word.size() > KEYLINE_MAX) {
            out.append(line).append(EOL);
            line.clear();
        }
        if (line.empty())
            line = head;
        line.append(word).append(" ");
    }
    if (line.empty())
        line = ";" + head + std::string(st.sample);
    out.append(line).append(EOL);
}

// One command as keyword line and continuation lines, the continuations
// indented under the first text. A line is written up to a ";" in it,
// which would make the rest, its " |" included, a comment. Where a text
// with its " |" does not fit the reader's line, the indentation goes, then
// the blank before the "|", and last the group is closed and the rest
// starts a new keyword line, which the reader appends to the same command.
void commandlines(std::string &out, std::string_view keyword, const cmd_t &cmd)
{
    const std::string first = "  " + std::string(keyword) + " = ";
    const std::string indent(first.size(), ' ');
    const std::string_view bare = std::string_view(first).substr(2);
    bool opening = true;
    for (int16_t i = 0; i < cmd.lines; ++i) {
        const text_t &line = cmd.cmd[static_cast<size_t>(i)];
        std::string_view text = beforecomment(line ? std::string_view(*line) : std::string_view{});
        std::string_view lead = opening ? std::string_view(first) : std::string_view(indent);
        std::string_view barelead = opening ? bare : std::string_view{};
        size_t limit = opening ? KEYLINE_MAX : CONTLINE_MAX;
        if (i + 1 < cmd.lines) {
            // One blank before the "|"; a text that ends in a blank has it.
            std::string_view mark = !text.empty() && text.back() == ' ' ? "|" : " |";
            const std::array<std::array<std::string_view, 2>, 3> forms = {{
                {lead, mark}, {barelead, mark}, {barelead, "|"},
            }};
            bool placed = false;
            for (const auto &[l, m] : forms) {
                if (l.size() + text.size() + m.size() <= limit) {
                    out.append(l).append(text).append(m).append(EOL);
                    placed = true;
                    break;
                }
            }
            if (placed) {
                opening = false;
                continue;
            }
        }
        text = trimcommand(text);
        if (lead.size() + text.size() > limit) {
            lead = barelead;
            if (lead.size() + text.size() > limit)
                text = trimcommand(text.substr(0, limit - lead.size()));
        }
        out.append(lead).append(text).append(EOL);
        opening = true;
    }
}

// One line (or group of lines) of an archiver's setting `st`.
void arcline(std::string &out, const setting_t &st, const arc_t &arc)
{
    const text_t &text = st.arctext ? arc.*st.arctext : text_t{};
    if (st.kind == VK_TAG)
        valueline(out, {}, st.keyword, text ? std::string_view(*text) : std::string_view{});
    else if (st.kind == VK_COMMAND)
        commandlines(out, st.keyword, arc.*st.command);
    else if (text)
        valueline(out, "  ", st.keyword, *text);
}

// The line of the file's own setting `st`.
void fileline(std::string &out, const setting_t &st)
{
    switch (st.kind) {
    case VK_FLAG:
        flagline(out, st.keyword, data.*st.number);
        break;
    case VK_WAIT:
        if (data.*st.number)
            out.append(st.keyword).append(" = ").append(std::to_string(data.*st.number)).append(EOL);
        else
            out.append(";").append(st.keyword).append(" = ").append(st.sample).append(EOL);
        break;
    case VK_PATH:
        pathline(out, st.keyword, data.*st.text, st.sample);
        break;
    case VK_COLOR:
        out.append(st.keyword)
            .append(" = ")
            .append(colors[static_cast<size_t>(data.color[static_cast<size_t>(st.slot)])])
            .append(EOL);
        break;
    case VK_IGNORE:
        ignoreline(out, st);
        break;
    default:
        textline(out, st.keyword, data.*st.text, st.sample);
        break;
    }
}

} // namespace

std::string configtext()
{
    std::string out;
    for (keyid_t key : WRITEORDER) {
        const setting_t &st = settingof(key);
        if (st.scope == SC_FILE || st.scope == SC_IGNORE) {
            fileline(out, st);
        } else if (st.kind == VK_TAG) { // each archiver's block, in the order that follows
            for (int16_t i = 0; i < data.archives; ++i)
                for (keyid_t k : WRITEORDER)
                    if (settingof(k).scope == SC_ARC)
                        arcline(out, settingof(k), data.arcdata[static_cast<size_t>(i)]);
        } else if (st.scope == SC_PROTOCOL) {
            // Every entry the protocol screen holds, wherever it stands among
            // the 36; an empty one would only come back as an empty definition.
            for (const proto_t &proto : data.protocol)
                if (isset(proto.protocol))
                    valueline(out, {}, st.keyword, *proto.protocol);
        }
    }
    return out;
}
