#include "config/readcfg.h"

#include "config/cfgchar.h"
#include "config/data.h"
#include "config/table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr char CTRLZ = 0x1A;

// Normalises buf[0..len) in place; returns the new length.
size_t fixspace(char *buf, size_t len)
{
    if (const void *semi = std::memchr(buf, ';', len))
        len = static_cast<size_t>(static_cast<const char *>(semi) - buf);
    size_t out = 0;
    for (size_t i = 0; i < len; ++i) {
        const char c = buf[i];
        if (!iswhite(c))
            buf[out++] = c;
        else if (out > 0 && buf[out - 1] != ' ') // the first of a run after a word
            buf[out++] = ' ';
    }
    if (out > 0 && buf[out - 1] == ' ')
        --out;
    return out;
}

void propercase(char *buf, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        buf[i] = i > 0 && isletter(buf[i]) && isletter(buf[i - 1]) ? tolowerascii(buf[i])
                                                                    : toupperascii(buf[i]);
}

// Splits the word up to the next blank off the front of `rest`.
std::string_view takeword(std::string_view &rest)
{
    size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    return word;
}

// The text being parsed, cut at its Ctrl-Z, and where the next piece
// starts. Carriage returns stay in the text and are passed over as pieces
// are taken, so that they count towards no piece's length.
struct source_t {
    std::string_view text;
    size_t pos = 0;
    int32_t nextline = 1;
    int32_t line = 0;  // physical line of the piece read last
    std::string piece; // the piece read last, normalised
    std::string word;  // what the failing line is reported by
    cfgwhere_t where;  // where each setting was read
    bool readon = false;             // pass over a bad line instead of stopping there
    std::vector<badline_t> skipped;  // with `readon`: the bad lines passed over
};

void skipreturns(source_t &src)
{
    while (src.pos < src.text.size() && src.text[src.pos] == '\r')
        ++src.pos;
}

// Reads the next piece of at most `limit` characters and normalises it; a
// NUL ends the text of its line. A line end closes the piece, also one
// that follows a piece of the full length. False at the end of the text.
// The piece lasts until the next one is read.
bool nextpiece(source_t &src, size_t limit, std::string_view &piece)
{
    skipreturns(src);
    if (src.pos == src.text.size())
        return false;
    src.line = src.nextline;
    const std::string_view text = src.text;
    std::string &buf = src.piece;
    buf.clear();
    // The line's bytes a run at a time, the carriage returns between runs left out.
    while (buf.size() < limit && src.pos < text.size() && text[src.pos] != '\n') {
        if (text[src.pos] == '\r') {
            ++src.pos;
            continue;
        }
        const size_t most = std::min(text.size(), src.pos + limit - buf.size());
        size_t end = src.pos;
        while (end < most && text[end] != '\n' && text[end] != '\r')
            ++end;
        buf.append(text.substr(src.pos, end - src.pos));
        src.pos = end;
    }
    skipreturns(src);
    if (src.pos < src.text.size() && src.text[src.pos] == '\n') {
        ++src.pos;
        ++src.nextline;
    }
    buf.resize(std::min(buf.find('\0'), buf.size()));
    piece = strfix(buf);
    return true;
}

// Reading stops with `result`; `word` is what the sysop is shown of the line.
int16_t fail(source_t &src, int16_t result, std::string_view word)
{
    src.word.assign(word);
    return result;
}

// Stores `value` in `field`, reusing the text that is there.
void store(text_t &field, std::string_view value)
{
    if (field)
        field->assign(value);
    else
        field.emplace(value);
}

// An optional sign and the digits after it, kept to 16 bits; no digits give 0.
int16_t decimal(std::string_view value)
{
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    uint16_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = static_cast<uint16_t>(n * 10u + static_cast<unsigned>(value[i] - '0'));
    if (negative)
        n = static_cast<uint16_t>(0u - n);
    return static_cast<int16_t>(n);
}

std::string_view withoutbackslash(std::string_view value)
{
    if (!value.empty() && value.back() == '\\')
        value.remove_suffix(1);
    return value;
}

// Stores `value` proper-cased.
void storename(text_t &field, std::string_view value)
{
    store(field, value);
    fixname(*field);
}

// Stores `text` and its continuation lines in `cmd` (or, with no archiver
// to take them, only reads past them). Its line count grows only once the
// whole group is stored. `name` is the keyword as written.
int16_t readcommand(source_t &src, cmd_t *cmd, std::string_view name, std::string_view text)
{
    // The continuation lines are read into the piece `name` stands in.
    const std::string keyword(name);
    int16_t stored = 0;
    for (;;) {
        if (cmd && cmd->lines + stored >= MAX_LINES)
            return fail(src, RD_MANYLINES, keyword);
        bool more = !text.empty() && text.back() == '|';
        if (more)
            text.remove_suffix(1);
        if (cmd)
            store(cmd->cmd[static_cast<size_t>(cmd->lines + stored++)], text);
        if (!more || !nextpiece(src, CONTLINE_MAX, text))
            break;
    }
    if (cmd)
        cmd->lines = static_cast<int16_t>(cmd->lines + stored);
    return RD_OK;
}

int16_t readignores(source_t &src, std::string_view words)
{
    while (!words.empty()) {
        std::string_view word = takeword(words);
        if (data.ignores >= MAX_IGNORES)
            return fail(src, RD_MANYIGNORES, word);
        src.where.ignore[static_cast<size_t>(data.ignores)] = src.line;
        storename(data.ignore[static_cast<size_t>(data.ignores++)], word);
    }
    return RD_OK;
}

int16_t readcolor(source_t &src, int16_t slot, std::string_view value)
{
    for (size_t i = 0; i < colors.size(); ++i) {
        if (sameword(value, colors[i])) {
            data.color[static_cast<size_t>(slot)] = static_cast<int16_t>(i);
            return RD_OK;
        }
    }
    return fail(src, RD_BADCOLOR, value);
}

// Handles one keyword line of setting `st`: `name` is the keyword as
// written, `rest` what follows it. `current` is the archiver the last
// Definearc opened, -1 before the first.
int16_t keywordline(source_t &src, const setting_t &st, std::string_view name, std::string_view rest, int16_t &current)
{
    if (st.kind == VK_FLAG) {
        data.*st.number = 1;
        return RD_OK;
    }
    checkeq(rest); // any word is taken as the separator
    std::string_view value = rest;
    arc_t *arc = current >= 0 ? &data.arcdata[static_cast<size_t>(current)] : nullptr;

    switch (st.kind) {
    case VK_TEXT:
        if (st.scope == SC_FILE)
            store(data.*st.text, value);
        else if (arc)
            store(arc->*st.arctext, value);
        break;
    case VK_PATH:
        store(data.*st.text, withoutbackslash(value));
        break;
    case VK_WAIT:
        data.*st.number = decimal(value);
        break;
    case VK_MENU:
        storename(data.*st.text, value);
        break;
    case VK_TAG:
        if (value.size() > MAX_EXTLEN)
            return fail(src, RD_LONGTAG, value);
        if (data.archives >= MAX_ARCS)
            return fail(src, RD_MANYARCS, value);
        current = data.archives++;
        src.where.arc[static_cast<size_t>(current)] = src.line;
        storename(data.arcdata[static_cast<size_t>(current)].*st.arctext, value);
        break;
    case VK_DESCR:
        if (arc) {
            value = value.substr(0, MAX_DESCRLEN);
            // A cut between two words leaves their blank at the end.
            if (!value.empty() && value.back() == ' ')
                value.remove_suffix(1);
            store(arc->*st.arctext, value);
        }
        break;
    case VK_EXT:
        if (arc) {
            if (value.size() > MAX_EXTLEN)
                return fail(src, RD_LONGEXT, value);
            storename(arc->*st.arctext, value);
        }
        break;
    case VK_COMMAND:
        return readcommand(src, arc ? &(arc->*st.command) : nullptr, name, value);
    case VK_PROTOCOL:
        if (data.protocols >= MAX_PROTOS)
            return fail(src, RD_MANYPROTOS, value);
        src.where.protocol[static_cast<size_t>(data.protocols)] = src.line;
        store(data.protocol[static_cast<size_t>(data.protocols++)].protocol, value);
        break;
    case VK_IGNORE:
        return readignores(src, rest);
    case VK_COLOR:
        return readcolor(src, st.slot, value);
    default:
        break;
    }
    return RD_OK;
}

// Where the keyword line now read stands, for the setting it makes. A
// command keeps the line of its first keyword line.
void note(source_t &src, const setting_t &st, int16_t current)
{
    if (st.scope == SC_ARC && st.kind != VK_TAG) {
        if (current >= 0) {
            int32_t &at = src.where.arckey[static_cast<size_t>(current)][static_cast<size_t>(st.key)];
            if (st.kind != VK_COMMAND || at == 0)
                at = src.line;
        }
    } else if (st.scope == SC_FILE) {
        src.where.key[static_cast<size_t>(st.key)] = src.line;
    }
    // each archiver, protocol line and ignore word its own line, noted where it is stored
}

int16_t parse(source_t &src)
{
    std::string_view rest;
    int16_t current = -1;
    while (nextpiece(src, KEYLINE_MAX, rest)) {
        if (rest.empty())
            continue;
        std::string_view name = takeword(rest);
        int16_t key = findkey(name);
        int16_t result = key == KW_NOTFOUND ? fail(src, RD_BADKEYWORD, name) : RD_OK;
        if (result == RD_OK) {
            note(src, settingof(key), current);
            result = keywordline(src, settingof(key), name, rest, current);
        }
        if (result == RD_OK)
            continue;
        if (!src.readon)
            return result;
        src.skipped.push_back({src.line, result, src.word});
    }
    return RD_OK;
}

constexpr std::array<const char *, 10> errortexts = {
    "",
    "archive tag longer than 3 characters",
    "more than 15 archivers defined",
    "command of more than 4 lines",
    "created extension longer than 3 characters",
    "unknown colour name",
    "more than 36 protocols defined",
    "more than 8 files to ignore",
    "unknown error",
    "unknown keyword",
};

// The reason a message gives for each stop: the words before and after
// the offending word, which stands in quotes between them.
struct reasonform_t {
    int16_t result;
    const char *before, *after;
};
constexpr std::array<reasonform_t, 8> reasonforms = {{
    {RD_LONGTAG, "archive tag ", " is longer than 3 characters"},
    {RD_MANYARCS, "more than 15 archivers defined: ", " is the 16th"},
    {RD_MANYLINES, "command ", " of more than 4 lines"},
    {RD_LONGEXT, "created extension ", " is longer than 3 characters"},
    {RD_BADCOLOR, "unknown colour name ", ""},
    {RD_MANYPROTOS, "more than 36 protocols defined: ", " is the 37th"},
    {RD_MANYIGNORES, "more than 8 files to ignore: ", " is the 9th"},
    {RD_BADKEYWORD, "unknown keyword ", ""},
}};

// A word is shown whole up to this length, else cut and ended in "...".
constexpr size_t WORD_SHOWN = 30;

std::string quoted(std::string_view word)
{
    std::string out = "\"";
    if (word.size() <= WORD_SHOWN)
        out.append(word);
    else
        out.append(word.substr(0, WORD_SHOWN - 3)).append("...");
    return out + "\"";
}

std::string reasonfor(int16_t result, std::string_view word)
{
    for (const reasonform_t &r : reasonforms)
        if (r.result == result)
            return r.before + quoted(word) + r.after;
    return readerror(result);
}

// Whether a Ctrl-Z before `c` hides something: anything but white space
// and further Ctrl-Z bytes.
bool hidden(char c) { return !iswhite(c) && c != CTRLZ; }

// The file as read through its descriptor, from its start to its end.
struct stream_t {
    hasher_t hash = newhasher(); // of every byte
    int64_t size = 0;            // how many bytes it has
    std::string head;            // its first READ_MAX bytes
    bool hiddenpast = false;     // a byte past the head that a Ctrl-Z would hide
};

// The next `bytes` of the file.
void take(stream_t &s, std::string_view bytes)
{
    hashfeed(s.hash, bytes);
    s.size += static_cast<int64_t>(bytes.size());
    const size_t room = static_cast<size_t>(READ_MAX) - s.head.size();
    s.head.append(bytes.substr(0, room));
    bytes.remove_prefix(std::min(room, bytes.size()));
    if (!s.hiddenpast)
        s.hiddenpast = std::any_of(bytes.begin(), bytes.end(), hidden);
}

// Reading counts as stopped early, for `reason`, at the line after `text`.
void stoppedafter(readinfo_t &ri, std::string_view text, std::string reason)
{
    ri.incomplete = true;
    ri.line = 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
    ri.reason = std::move(reason);
}

// Reads the file open on `fd` into `data` and tells `ri` what was read.
int16_t readopen(int fd, readinfo_t &ri)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ri.error = std::strerror(errno);
        return RD_OK;
    }
    // Another program may have put something else under the name since it was looked at.
    if (!S_ISREG(st.st_mode)) {
        ri.notfile = notfilekind(st.st_mode);
        return RD_OK;
    }
    stream_t s;
    s.head.reserve(static_cast<size_t>(std::clamp<int64_t>(st.st_size, 0, READ_MAX)));
    if (!readchunks(fd, [&](std::string_view bytes) { take(s, bytes); }) || !statid(fd, ri.id)) {
        ri.error = std::strerror(errno);
        ri.id = fileid_t{};
        return RD_OK;
    }
    ri.id.hash = hashvalue(s.hash);

    // KOLP reads no further than a Ctrl-Z either. A file larger than any
    // configuration is read to the last line end within READ_MAX, so that
    // no line is read cut in two.
    std::string_view text = s.head;
    const size_t ctrlz = text.find(CTRLZ);
    if (ctrlz != std::string_view::npos) {
        text = text.substr(0, ctrlz);
    } else if (s.size > READ_MAX) {
        const size_t lastend = text.rfind('\n');
        text = text.substr(0, lastend == std::string_view::npos ? 0 : lastend + 1);
    }
    const int16_t result = readconfigtext(text, &ri);
    if (result == RD_OK && ctrlz != std::string_view::npos) {
        const std::string_view after = std::string_view(s.head).substr(ctrlz);
        if (s.hiddenpast || std::any_of(after.begin(), after.end(), hidden))
            stoppedafter(ri, text, "an end-of-file mark (Ctrl-Z)");
    } else if (result == RD_OK && s.size > READ_MAX) {
        stoppedafter(ri, text,
                     "the file is " + std::to_string(s.size) + " bytes, far larger than any configuration; only its first " +
                         std::to_string(READ_MAX) + " bytes were read");
    }
    if (s.size <= READ_MAX)
        ri.bytes = std::move(s.head);
    return result;
}

} // namespace

std::string &strfix(std::string &str)
{
    str.resize(fixspace(str.data(), str.size()));
    return str;
}

std::string &fixname(std::string &str)
{
    propercase(str.data(), str.size());
    return str;
}

int16_t checkeq(std::string_view &rest)
{
    std::string_view sep = takeword(rest);
    return !sep.empty() && sep.front() == '=' ? 1 : 0;
}

std::string badreason(const badline_t &b) { return reasonfor(b.result, b.word); }

const char *readerror(int16_t result)
{
    if (result > 0 || result < -9)
        return errortexts[8];
    return errortexts[static_cast<size_t>(-result)];
}

int16_t readconfigtext(std::string_view bytes, readinfo_t *info, bool readon)
{
    source_t src;
    src.text = bytes.substr(0, bytes.find(CTRLZ));
    src.piece.reserve(CONTLINE_MAX);
    src.readon = readon;
    const int16_t result = parse(src);
    if (info) {
        info->where = src.where;
        info->skipped = std::move(src.skipped);
        const bool stopped = result != RD_OK;
        info->incomplete = stopped;
        info->line = stopped ? src.line : 0;
        info->word = stopped ? src.word : "";
        info->reason = stopped ? reasonfor(result, src.word) : "";
    }
    return result;
}

int16_t readconfig(const char *file, readinfo_t *info)
{
    readinfo_t local;
    readinfo_t &ri = info ? *info : local;
    ri = readinfo_t{};
    // The name met first is the one a save would replace. What is no
    // regular file there is neither read nor passed over for a copy on PATH.
    const std::string first = savename(file);
    struct stat st;
    if (::stat(first.c_str(), &st) == 0) {
        ri.path = first;
        if (!S_ISREG(st.st_mode)) {
            ri.notfile = notfilekind(st.st_mode);
            return RD_OK;
        }
    } else if (errno == ELOOP) {
        ri.path = first;
        ri.notfile = linkwords(first);
        return RD_OK;
    } else {
        ri.path = findconfig(file);
        if (ri.path.empty())
            return RD_OK;
    }
    // Should a FIFO or a terminal have taken the file's place meanwhile, the
    // open neither waits for a writer nor makes the terminal ours.
    const int fd = ::open(ri.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ri.error = std::strerror(errno);
        return RD_OK;
    }
    const int16_t result = readopen(fd, ri);
    ::close(fd);
    return result;
}
