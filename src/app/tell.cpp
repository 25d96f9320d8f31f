#include "app/tell.h"

#include "config/paths.h"
#include "platform/cp437.h"

#include <unistd.h>

// Control codes would act on a terminal, so those of both ranges show as
// "?", whether raw bytes or C1 controls written in UTF-8, and so does a
// byte that is no well-formed UTF-8, which a terminal could take for one;
// every other character passes whole.
std::string utf8forterminal(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        const std::size_t n = utf8charlen(s.substr(i));
        const bool control = b < 0x20 || b == 0x7F || (b == 0xC2 && n == 2 && static_cast<uint8_t>(s[i + 1]) <= 0x9F);
        if (n == 0 || control) {
            out += '?';
            i += n ? n : 1;
            continue;
        }
        out += s.substr(i, n);
        i += n;
    }
    return out;
}

std::string cp437toutf8(std::string_view cp437)
{
    std::string out;
    for (char c : cp437)
        out += unitoutf8(cp437glyph(static_cast<uint8_t>(c)));
    return out;
}

std::string stopline(const session_t &s, std::string_view kind)
{
    const readinfo_t &i = s.info;
    std::string path = utf8forterminal(fullpath(i.path.empty() ? s.name : i.path));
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
    return path + ": " + std::string(kind) + cp437toutf8(i.reason);
}

// A control code would act there, so it shows as ^X (the line ends and
// tabs as themselves), and the CP437 characters as the screens show them
// where the terminal speaks UTF-8 or CP437, else as "?".
std::string cp437forterminal(std::string_view text, int charset)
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
            out += charset == CS_UTF8 ? unitoutf8(cp437glyph(b)) : "?";
    }
    return out;
}

std::string cp437foroutput(std::FILE *out, std::string text)
{
    return ::isatty(::fileno(out)) ? cp437forterminal(text, usercharset()) : text;
}

// "Saved PATH" ("Not saved" when nothing was), then every copy kept in
// the run and why, whether the save went through or not. A save left
// unconfirmed is one the sysop left with Esc rather than try again.
void tellend(std::FILE *to, const session_t &s, const drives_t &drives, bool count)
{
    if (s.saved.empty()) {
        std::fputs("Not saved\n", to);
    } else {
        const std::string saved = utf8forterminal(s.saved);
        std::fprintf(to, "Saved %s%s\n", saved.c_str(), s.confirmed ? "" : " (not confirmed on disk)");
        // The settings saved, as --check would see them in the new file.
        if (std::size_t n = count ? configwarnings(readinfo_t{}, drives).size() : 0)
            std::fprintf(to, "%zu warning%s: zavuzed --check %s\n", n, n == 1 ? "" : "s", saved.c_str());
    }
    for (const kept_t &k : s.kept)
        std::fprintf(to, "%s kept (%s)\n", utf8forterminal(k.path).c_str(), keptwords(s, k).c_str());
}

