#include "config/readcfg.h"

#include "config/cfgchar.h"
#include "config/data.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Normalises buf[0..len) in place; returns the new length.
size_t fixspace(char *buf, size_t len)
{
    const char *semi = static_cast<const char *>(std::memchr(buf, ';', len));
    if (semi)
        len = static_cast<size_t>(semi - buf);
    size_t out = 0;
    bool gap = false;
    for (size_t i = 0; i < len; ++i) {
        if (iswhite(buf[i])) {
            gap = out > 0;
            continue;
        }
        if (gap)
            buf[out++] = ' ';
        gap = false;
        buf[out++] = buf[i];
    }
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

// The file being read: its text (carriage returns gone, cut at Ctrl-Z) and
// where the next piece starts.
struct source_t {
    std::string_view text;
    size_t pos = 0;
    int32_t nextline = 1;
    int32_t line = 0; // physical line of the piece read last
};

// Reads the next piece of at most `limit` characters, normalised. A line
// end closes the piece, also one that follows a piece of the full length.
// False at the end of the file.
bool nextpiece(source_t &src, size_t limit, std::string &piece)
{
    if (src.pos >= src.text.size())
        return false;
    src.line = src.nextline;
    std::string_view window = src.text.substr(src.pos, limit);
    size_t len = std::min(window.find('\n'), window.size());
    piece.assign(window.substr(0, len));
    src.pos += len;
    if (src.pos < src.text.size() && src.text[src.pos] == '\n') {
        ++src.pos;
        ++src.nextline;
    }
    // The line is a zero-terminated string to everything downstream.
    size_t nul = piece.find('\0');
    if (nul != std::string::npos)
        piece.resize(nul);
    strfix(piece);
    return true;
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

std::string withoutbackslash(std::string value)
{
    if (!value.empty() && value.back() == '\\')
        value.pop_back();
    return value;
}

cmd_t *command(arc_t &arc, int16_t key)
{
    switch (key) {
    case KW_UNARCCMD:
        return &arc.unarccmd;
    case KW_ARCCMD:
        return &arc.arccmd;
    case KW_TESTCMD:
        return &arc.testcmd;
    default:
        return &arc.commentcmd;
    }
}

// Stores `text` and its continuation lines in `cmd` (or, with no archiver
// to take them, only reads past them). Its line count grows only once the
// whole group is stored.
int16_t readcommand(source_t &src, cmd_t *cmd, std::string text)
{
    int16_t stored = 0;
    for (;;) {
        if (cmd && cmd->lines + stored >= MAX_LINES)
            return RD_MANYLINES;
        bool more = !text.empty() && text.back() == '|';
        if (more)
            text.pop_back();
        if (cmd)
            cmd->cmd[static_cast<size_t>(cmd->lines + stored++)] = text;
        if (!more || !nextpiece(src, CONTLINE_MAX, text))
            break;
    }
    if (cmd)
        cmd->lines = static_cast<int16_t>(cmd->lines + stored);
    return RD_OK;
}

int16_t readignores(std::string_view words)
{
    while (!words.empty()) {
        std::string_view word = takeword(words);
        if (data.ignores >= MAX_IGNORES)
            return RD_MANYIGNORES;
        std::string item(word);
        data.ignore[static_cast<size_t>(data.ignores++)] = fixname(item);
    }
    return RD_OK;
}

int16_t readcolor(int16_t slot, std::string_view value)
{
    for (size_t i = 0; i < colors.size(); ++i) {
        if (sameword(value, colors[i])) {
            data.color[static_cast<size_t>(slot)] = static_cast<int16_t>(i);
            return RD_OK;
        }
    }
    return RD_BADCOLOR;
}

// Handles one keyword line; `rest` is what follows the keyword. `current`
// is the archiver the last Definearc opened, -1 before the first.
int16_t keywordline(source_t &src, int16_t key, std::string_view rest, int16_t &current)
{
    switch (key) {
    case KW_USEANSI:
        data.ansi = 1;
        return RD_OK;
    case KW_RECURSE:
        data.recurse = 1;
        return RD_OK;
    case KW_CLEARSCREEN:
        data.clearscreen = 1;
        return RD_OK;
    default:
        break;
    }

    checkeq(rest); // any word is taken as the separator
    std::string value(rest);
    arc_t *arc = current >= 0 ? &data.arcdata[static_cast<size_t>(current)] : nullptr;

    switch (key) {
    case KW_BBS:
        data.bbs = value;
        break;
    case KW_SYSOP:
        data.sysop = value;
        break;
    case KW_TEMPPATH:
        data.temppath = withoutbackslash(value);
        break;
    case KW_WORKPATH:
        data.workpath = withoutbackslash(value);
        break;
    case KW_DETECTWAIT:
        data.detectwait = decimal(value);
        break;
    case KW_TXTMENU:
        data.txtmenu = fixname(value);
        break;
    case KW_ANSIMENU:
        data.ansimenu = fixname(value);
        break;
    case KW_DEFINEARC:
        if (value.size() > MAX_EXTLEN)
            return RD_LONGTAG;
        if (data.archives >= MAX_ARCS)
            return RD_MANYARCS;
        current = data.archives++;
        data.arcdata[static_cast<size_t>(current)].arctag = fixname(value);
        break;
    case KW_ARCCOMMENT:
        if (arc) {
            value.resize(std::min<size_t>(value.size(), MAX_DESCRLEN));
            // A cut between two words leaves their blank at the end.
            if (!value.empty() && value.back() == ' ')
                value.pop_back();
            arc->descr = value;
        }
        break;
    case KW_IDENT:
        if (arc)
            arc->ident = value;
        break;
    case KW_CREATES:
        if (arc) {
            fixname(value);
            if (value.size() > MAX_EXTLEN)
                return RD_LONGEXT;
            arc->createsext = value;
        }
        break;
    case KW_UNARCCMD:
    case KW_ARCCMD:
    case KW_TESTCMD:
    case KW_COMMENTCMD:
        return readcommand(src, arc ? command(*arc, key) : nullptr, value);
    case KW_DEFINEPROTOCOL:
        if (data.protocols >= MAX_PROTOS)
            return RD_MANYPROTOS;
        data.protocol[static_cast<size_t>(data.protocols++)].protocol = value;
        break;
    case KW_IGNOREFILE:
        return readignores(rest);
    default: // the ten colour keywords
        return readcolor(static_cast<int16_t>(key - KW_ARROWCOLOR), value);
    }
    return RD_OK;
}

int16_t parse(source_t &src)
{
    std::string line;
    int16_t current = -1;
    while (nextpiece(src, KEYLINE_MAX, line)) {
        if (line.empty())
            continue;
        std::string_view rest = line;
        int16_t key = findkey(takeword(rest));
        if (key == KW_NOTFOUND)
            return RD_BADKEYWORD;
        int16_t result = keywordline(src, key, rest, current);
        if (result != RD_OK)
            return result;
    }
    return RD_OK;
}

bool readfile(const std::string &path, std::string &bytes, std::string &error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::array<char, 65536> block;
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(block.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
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

} // namespace

char *strfix(char *str)
{
    str[fixspace(str, std::strlen(str))] = '\0';
    return str;
}

std::string &strfix(std::string &str)
{
    str.resize(fixspace(str.data(), str.size()));
    return str;
}

char *fixname(char *str)
{
    propercase(str, std::strlen(str));
    return str;
}

std::string &fixname(std::string &str)
{
    propercase(str.data(), str.size());
    return str;
}

int16_t findkey(std::string_view word)
{
    for (size_t i = 0; i < keyword.size(); ++i)
        if (sameword(word, keyword[i]))
            return static_cast<int16_t>(i);
    return KW_NOTFOUND;
}

int16_t findkey(const char *ptr)
{
    return findkey(std::string_view(ptr, std::strcspn(ptr, " ")));
}

int16_t checkeq(std::string_view &rest)
{
    std::string_view sep = takeword(rest);
    return !sep.empty() && sep.front() == '=' ? 1 : 0;
}

const char *readerror(int16_t result)
{
    if (result > 0 || result < -9)
        return errortexts[8];
    return errortexts[static_cast<size_t>(-result)];
}

int16_t readconfigtext(std::string_view bytes, readinfo_t *info)
{
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        if (c == 0x1A)
            break;
        if (c != '\r')
            text += c;
    }
    source_t src{text};
    int16_t result = parse(src);
    if (info)
        info->line = result == RD_OK ? 0 : src.line;
    return result;
}

int16_t readconfig(const char *file, readinfo_t *info)
{
    readinfo_t local;
    readinfo_t &ri = info ? *info : local;
    ri = readinfo_t{};
    ri.path = findconfig(file);
    if (ri.path.empty())
        return RD_OK;
    std::string bytes;
    if (!readfile(ri.path, bytes, ri.error))
        return RD_OK;
    return readconfigtext(bytes, &ri);
}
