#include "config/readcfg.h"

#include "config/cfgchar.h"
#include "config/data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sixteen bytes side by side, in the compiler's vector type, which turns
// into the machine's vector instructions where it has them.
using block_t = unsigned char __attribute__((vector_size(16)));

// Whether text[0..len), which starts with no blank, holds no white space
// or control code but single blanks between words, and no ";": then
// normalising it leaves it as it is. Most lines are like that. Sixteen
// bytes, and the byte after each, are looked at a time; the last byte has
// no byte after it and is looked at alone.
bool tidy(const char *text, size_t len)
{
    constexpr size_t BLOCK = sizeof(block_t);
    if (len == 0)
        return true;
    const auto last = static_cast<unsigned char>(text[len - 1]);
    if (last <= ' ' || last == ';')
        return false;
    if (len <= BLOCK) {
        for (size_t i = 0; i + 1 < len; ++i) {
            bool low = static_cast<unsigned char>(text[i]) <= ' ';
            if (text[i] == ';' || (low && (text[i] != ' ' || static_cast<unsigned char>(text[i + 1]) <= ' ')))
                return false;
        }
        return true;
    }
    for (size_t i = 0;; i += BLOCK) {
        // The last block ends before the last byte, overlapping the one before.
        i = std::min(i, len - BLOCK - 1);
        block_t here, next;
        std::memcpy(&here, text + i, BLOCK);
        std::memcpy(&next, text + i + 1, BLOCK);
        // A control code, a blank before white space, or a comment.
        auto bad = (here < ' ') | ((here == ' ') & (next <= ' ')) | (here == ';');
        uint64_t halves[2];
        std::memcpy(halves, &bad, BLOCK);
        if (halves[0] | halves[1])
            return false;
        if (i + BLOCK + 1 == len)
            return true;
    }
}

constexpr uint64_t everybyte(uint8_t b) { return 0x0101010101010101ull * b; }

// The index of the first byte in `w` with its top bit set, counted in
// memory order: the byte first in memory is the lowest on a little-endian
// machine.
size_t firstflagged(uint64_t w)
{
    int bits = std::endian::native == std::endian::little ? std::countr_zero(w) : std::countl_zero(w);
    return static_cast<size_t>(bits) / 8;
}

// The top bit of each byte of `w` that is a blank, exactly, and no other.
constexpr uint64_t blanks(uint64_t w)
{
    uint64_t other = w ^ everybyte(' '); // a blank gives a zero byte
    return ~(((other & everybyte(0x7F)) + everybyte(0x7F)) | other) & everybyte(0x80);
}

// How many blanks lead text[0..len). Eight bytes are looked at a time, so
// that the indentation of a line costs no test of every byte.
size_t leadingblanks(const char *text, size_t len)
{
    size_t n = 0;
    for (; n + 8 <= len; n += 8) {
        uint64_t w;
        std::memcpy(&w, text + n, sizeof w);
        if (uint64_t other = ~blanks(w) & everybyte(0x80))
            return n + firstflagged(other);
    }
    while (n < len && text[n] == ' ')
        ++n;
    return n;
}

// Where the first blank in text[0..len) is; `len` if there is none.
size_t firstblank(const char *text, size_t len)
{
    size_t n = 0;
    for (; n + 8 <= len; n += 8) {
        uint64_t w;
        std::memcpy(&w, text + n, sizeof w);
        if (uint64_t found = blanks(w))
            return n + firstflagged(found);
    }
    while (n < len && text[n] != ' ')
        ++n;
    return n;
}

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
    // Mostly the separator: "=" and its blank.
    if (rest.size() >= 2 && rest[1] == ' ' && rest[0] != ' ') {
        std::string_view word = rest.substr(0, 1);
        rest.remove_prefix(2);
        return word;
    }
    size_t blank = firstblank(rest.data(), rest.size());
    std::string_view word = rest.substr(0, blank);
    rest = blank == rest.size() ? std::string_view{} : rest.substr(blank + 1);
    return word;
}

// The file being read, cut at its Ctrl-Z, and where the next piece starts.
// Carriage returns are still in the text; they are left out as pieces are
// taken, so that they count towards no piece's length.
struct source_t {
    std::string_view text;
    bool nuls = false; // whether the text holds a NUL at all
    size_t pos = 0;
    int32_t nextline = 1;
    int32_t line = 0; // physical line of the piece read last
    std::array<char, CONTLINE_MAX + 1> buffer;
};

// The usual line: it fits the piece, ends in a line feed (after at most one
// carriage return), holds no comment, and normalising it only drops white
// space at its ends. Then the piece is that part of the text itself,
// and nothing is copied. A carriage return at an end vanishes either way.
bool wholeline(source_t &src, size_t limit, std::string_view &piece)
{
    const char *from = src.text.data() + src.pos;
    size_t room = std::min(src.text.size() - src.pos, limit + 2);
    const char *end = static_cast<const char *>(std::memchr(from, '\n', room));
    if (!end)
        return false;
    size_t len = static_cast<size_t>(end - from);
    if (len > 0 && from[len - 1] == '\r')
        --len;
    if (len > limit)
        return false;
    while (len > 0 && iswhite(from[len - 1]))
        --len;
    // Other white space before the first word leaves the line untidy.
    size_t first = leadingblanks(from, len);
    // A NUL is no white space, so a line holding one is not tidy either.
    if (!tidy(from + first, len - first))
        return false;
    piece = std::string_view(from + first, len - first);
    src.pos = static_cast<size_t>(end - src.text.data()) + 1;
    ++src.nextline;
    return true;
}

// Any other piece: copied into the source's buffer without its carriage
// returns, cut at a NUL and normalised there.
std::string_view copiedpiece(source_t &src, size_t limit)
{
    const std::string_view text = src.text;
    char *buf = src.buffer.data();
    size_t len = 0;
    bool closed = false; // by a line end
    while (len < limit && src.pos < text.size()) {
        const char *from = text.data() + src.pos;
        size_t room = std::min(limit - len, text.size() - src.pos);
        const char *end = static_cast<const char *>(std::memchr(from, '\n', room));
        size_t run = end ? static_cast<size_t>(end - from) : room;
        const char *cr = static_cast<const char *>(std::memchr(from, '\r', run));
        if (cr)
            run = static_cast<size_t>(cr - from);
        std::memcpy(buf + len, from, run);
        len += run;
        src.pos += run;
        if (cr) {
            ++src.pos;
            continue;
        }
        closed = end != nullptr;
        break;
    }
    if (!closed)
        while (src.pos < text.size() && text[src.pos] == '\r')
            ++src.pos;
    if (src.pos < text.size() && text[src.pos] == '\n') {
        ++src.pos;
        ++src.nextline;
    }
    // The line is a zero-terminated string to everything downstream.
    if (src.nuls)
        if (const void *nul = std::memchr(buf, '\0', len))
            len = static_cast<size_t>(static_cast<const char *>(nul) - buf);
    return std::string_view(buf, fixspace(buf, len));
}

// Reads the next piece of at most `limit` characters, normalised. A line
// end closes the piece, also one that follows a piece of the full length.
// False at the end of the file. The piece lasts until the next one is read.
bool nextpiece(source_t &src, size_t limit, std::string_view &piece)
{
    while (src.pos < src.text.size() && src.text[src.pos] == '\r')
        ++src.pos;
    if (src.pos >= src.text.size())
        return false;
    src.line = src.nextline;
    if (!wholeline(src, limit, piece))
        piece = copiedpiece(src, limit);
    return true;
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
int16_t readcommand(source_t &src, cmd_t *cmd, std::string_view text)
{
    int16_t stored = 0;
    for (;;) {
        if (cmd && cmd->lines + stored >= MAX_LINES)
            return RD_MANYLINES;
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

int16_t readignores(std::string_view words)
{
    while (!words.empty()) {
        std::string_view word = takeword(words);
        if (data.ignores >= MAX_IGNORES)
            return RD_MANYIGNORES;
        storename(data.ignore[static_cast<size_t>(data.ignores++)], word);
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
    std::string_view value = rest;
    arc_t *arc = current >= 0 ? &data.arcdata[static_cast<size_t>(current)] : nullptr;

    switch (key) {
    case KW_BBS:
        store(data.bbs, value);
        break;
    case KW_SYSOP:
        store(data.sysop, value);
        break;
    case KW_TEMPPATH:
        store(data.temppath, withoutbackslash(value));
        break;
    case KW_WORKPATH:
        store(data.workpath, withoutbackslash(value));
        break;
    case KW_DETECTWAIT:
        data.detectwait = decimal(value);
        break;
    case KW_TXTMENU:
        storename(data.txtmenu, value);
        break;
    case KW_ANSIMENU:
        storename(data.ansimenu, value);
        break;
    case KW_DEFINEARC:
        if (value.size() > MAX_EXTLEN)
            return RD_LONGTAG;
        if (data.archives >= MAX_ARCS)
            return RD_MANYARCS;
        current = data.archives++;
        storename(data.arcdata[static_cast<size_t>(current)].arctag, value);
        break;
    case KW_ARCCOMMENT:
        if (arc) {
            value = value.substr(0, MAX_DESCRLEN);
            // A cut between two words leaves their blank at the end.
            if (!value.empty() && value.back() == ' ')
                value.remove_suffix(1);
            store(arc->descr, value);
        }
        break;
    case KW_IDENT:
        if (arc)
            store(arc->ident, value);
        break;
    case KW_CREATES:
        if (arc) {
            if (value.size() > MAX_EXTLEN)
                return RD_LONGEXT;
            storename(arc->createsext, value);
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
        store(data.protocol[static_cast<size_t>(data.protocols++)].protocol, value);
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
    std::string_view rest;
    int16_t current = -1;
    while (nextpiece(src, KEYLINE_MAX, rest)) {
        if (rest.empty())
            continue;
        int16_t key = findkey(takeword(rest));
        if (key == KW_NOTFOUND)
            return RD_BADKEYWORD;
        int16_t result = keywordline(src, key, rest, current);
        if (result != RD_OK)
            return result;
    }
    return RD_OK;
}

// Opens `path` for reading and tells what it is. A FIFO or a device does
// not block the open, and a terminal does not become ours.
int openread(const char *path, struct stat &st)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what is left of `fd` and closes it. The bytes go to `block`, and
// only a file too big for it goes to `spill` on the heap. `size` is the
// size the file had when it was opened: a read that comes back short of
// the room, with that many bytes in, has met the end, and no further read
// is needed to hear so. Any other short read is taken for what it is,
// which on some file systems is not yet the end.
bool readall(int fd, size_t size, std::span<char> block, std::string &spill, std::string_view &bytes,
             std::string &error)
{
    char *buf = block.data();
    size_t room = block.size();
    size_t have = 0;
    for (;;) {
        if (have == room) {
            if (spill.empty())
                spill.assign(block.data(), have);
            spill.resize(2 * have);
            buf = spill.data();
            room = spill.size();
        }
        ssize_t got = ::read(fd, buf + have, room - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        have += static_cast<size_t>(got);
        if (have == size && have < room)
            break;
    }
    ::close(fd);
    bytes = std::string_view(buf, have);
    return true;
}

constexpr bool lettersonly(std::string_view word)
{
    for (char c : word)
        if (!isletter(c))
            return false;
    return true;
}

static_assert(std::all_of(keyword.begin(), keyword.end(), lettersonly));

// Whether the `N` bytes at `a` and at `b` are equal once the case bit is
// set in each.
template <typename word_t, size_t N = sizeof(word_t)>
bool samefolded(const char *a, const char *b)
{
    word_t x, y;
    std::memcpy(&x, a, N);
    std::memcpy(&y, b, N);
    constexpr word_t CASEBITS = static_cast<word_t>(everybyte(0x20));
    return (x | CASEBITS) == (y | CASEBITS);
}

// `word`, as long as `key`, is `key` but for letter case. As the keywords
// are letters only, setting the case bit on both sides is enough: no byte
// but the same letter in either case gives the keyword's letter so. The
// first and the last eight bytes (or four) are compared, overlapping.
bool samekeyword(std::string_view word, std::string_view key)
{
    const size_t n = key.size();
    const char *w = word.data();
    const char *k = key.data();
    if (n >= 8)
        return samefolded<uint64_t>(w, k) && samefolded<uint64_t>(w + n - 8, k + n - 8);
    if (n >= 4)
        return samefolded<uint32_t>(w, k) && samefolded<uint32_t>(w + n - 4, k + n - 4);
    bool same = true;
    for (size_t i = 0; i < n; ++i)
        same &= samefolded<uint8_t>(w + i, k + i);
    return same;
}

constexpr size_t KEYWORD_LONGEST = [] {
    size_t longest = 0;
    for (std::string_view k : keyword)
        longest = std::max(longest, k.size());
    return longest;
}();

// The keywords by length and first letter, at most two of each.
constexpr size_t KEYSHARE = 2;
constexpr size_t LETTERS = 26;
using keyslot_t = std::array<int16_t, KEYSHARE>;

constexpr size_t keyslot(size_t length, char first)
{
    return length * LETTERS + static_cast<size_t>((first | 0x20) - 'a');
}

constexpr std::array<keyslot_t, (KEYWORD_LONGEST + 1) * LETTERS> keyslots = [] {
    std::array<keyslot_t, (KEYWORD_LONGEST + 1) * LETTERS> slots{};
    for (keyslot_t &slot : slots)
        slot.fill(KW_NOTFOUND);
    for (size_t k = 0; k < keyword.size(); ++k) {
        keyslot_t &slot = slots[keyslot(keyword[k].size(), keyword[k].front())];
        size_t n = 0;
        while (slot[n] != KW_NOTFOUND)
            ++n; // past the end of the slot, if a third keyword came: no constant
        slot[n] = static_cast<int16_t>(k);
    }
    return slots;
}();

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
    if (word.empty() || word.size() > KEYWORD_LONGEST || !isletter(word.front()))
        return KW_NOTFOUND;
    for (int16_t k : keyslots[keyslot(word.size(), word.front())])
        if (k != KW_NOTFOUND && samekeyword(word, keyword[static_cast<size_t>(k)]))
            return k;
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
    source_t src;
    src.text = bytes.substr(0, bytes.find('\x1A'));
    src.nuls = src.text.find('\0') != std::string_view::npos;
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
    // Mostly the file is there under its exact name: opened straight away,
    // that costs no search. Anything else goes the way findconfig says.
    struct stat st;
    int fd = openread(file, st);
    if (fd >= 0 && S_ISREG(st.st_mode)) {
        ri.path = file;
    } else {
        if (fd >= 0)
            ::close(fd);
        ri.path = findconfig(file);
        if (ri.path.empty())
            return RD_OK;
        fd = openread(ri.path.c_str(), st);
        if (fd < 0) {
            ri.error = std::strerror(errno);
            return RD_OK;
        }
    }
    // KOLP.CFG is some 20 KB at the most it can hold.
    std::array<char, 65536> block;
    std::string spill;
    std::string_view bytes;
    const size_t size = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    if (!statid(fd, ri.id)) {
        ri.error = std::strerror(errno);
        ::close(fd);
        return RD_OK;
    }
    if (!readall(fd, size, block, spill, bytes, ri.error))
        return RD_OK;
    hasher_t h = newhasher();
    hashfeed(h, bytes);
    ri.id.hash = hashvalue(h);
    if (static_cast<int64_t>(bytes.size()) <= READ_MAX)
        ri.bytes.emplace(bytes);
    int16_t result = readconfigtext(bytes, &ri);
    ri.incomplete = result != RD_OK;
    if (ri.incomplete)
        ri.reason = readerror(result);
    return result;
}
