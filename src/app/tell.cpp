#include "app/tell.h"

#include "config/paths.h"
#include "platform/cp437.h"

#include <unistd.h>

namespace {

// The length of the well-formed UTF-8 character at the start of `s`, or
// 0 when it starts with no such character.
std::size_t utf8at(std::string_view s)
{
    auto b = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    if (s.empty() || !utf8lead(b(0)))
        return 0;
    const std::size_t len = 1 + utf8len(b(0));
    if (s.size() < len || (len > 1 && !utf8second(b(0), b(1))))
        return 0;
    for (std::size_t i = 2; i < len; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return len;
}

} // namespace

// A name or an argument for a terminal: control codes would act there,
// so those of both ranges show as "?", whether raw bytes or C1 controls
// written in UTF-8; other bytes are the file system's and pass as they are.
std::string printable(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        const std::size_t n = b >= 0x80 ? utf8at(s.substr(i)) : 0;
        if (n > 0) {
            const bool c1 = b == 0xC2 && static_cast<uint8_t>(s[i + 1]) <= 0x9F;
            out += c1 ? std::string_view("?") : s.substr(i, n);
            i += n;
            continue;
        }
        out += b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F) ? '?' : s[i];
        ++i;
    }
    return out;
}

// A text of the file (CP437 bytes) as the message window shows it, in UTF-8.
std::string shownglyphs(const std::string &cp437)
{
    std::string out;
    for (char c : cp437)
        out += utf8(cp437glyph(static_cast<uint8_t>(c)));
    return out;
}

std::string stopline(const session_t &s, std::string_view kind)
{
    const readinfo_t &i = s.info;
    std::string path = printable(fullpath(i.path.empty() ? s.name : i.path));
    const std::string head = path + ": " + std::string(kind);
    if (!i.notfile.empty())
        return head + "is " + i.notfile + ", not a regular file";
    if (!i.error.empty())
        return head + i.error;
    if (i.path.empty())
        return head + "not found here or on PATH";
    if (!i.incomplete)
        return {};
    if (i.line > 0) {
        path += ':';
        path += std::to_string(i.line);
    }
    return path + ": " + std::string(kind) + shownglyphs(i.reason);
}

// The file's text as a terminal may be sent it: a control code would act
// there, so it shows as ^X (the line ends and tabs as themselves), and the
// CP437 characters as the screens show them where the terminal speaks
// UTF-8 or CP437, else as "?".
std::string forterminal(std::string_view text, int charset)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (b == '\n' || b == '\t')
            out += static_cast<char>(b);
        else if (b < 0x20 || b == 0x7F)
            out += {'^', static_cast<char>(b ^ 0x40)};
        else if (b < 0x80 || charset == CS_CP437)
            out += static_cast<char>(b);
        else
            out += charset == CS_UTF8 ? utf8(cp437glyph(b)) : "?";
    }
    return out;
}

std::string textfor(std::FILE *out, std::string text)
{
    return ::isatty(::fileno(out)) ? forterminal(text, usercharset()) : text;
}

// "Saved PATH" ("Not saved" when nothing was), then every copy kept in
// the run and why, whether the save went through or not. A save left
// unconfirmed is one the sysop left with Esc rather than try again.
void tellend(std::FILE *to, const session_t &s, const drives_t &drives)
{
    if (s.saved.empty()) {
        std::fputs("Not saved\n", to);
    } else {
        std::fprintf(to, "Saved %s%s\n", printable(s.saved).c_str(), s.confirmed ? "" : " (not confirmed on disk)");
        // The settings saved, as --check would see them in the new file.
        if (std::size_t n = configwarnings(readinfo_t{}, drives).size())
            std::fprintf(to, "%zu warning%s: zavuzed --check %s\n", n, n == 1 ? "" : "s", printable(s.saved).c_str());
    }
    for (const kept_t &k : s.kept)
        std::fprintf(to, "%s kept (%s)\n", printable(k.path).c_str(), keptwords(s, k).c_str());
}

