#include "app/session.h"

#include "config/data.h"
#include "config/writecfg.h"
#include "screen/msgwin.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char *BAKNAME = "KOLP.BAK";
constexpr const char *KEPT = "Nothing was saved and your changes are kept. Press F10 to try again, "
                             "or Esc to leave without saving.";

// The file as the sysop knows it: a full path.
std::string shown(const std::string &path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

bool samefile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Stopped at a bad line: what follows it would be lost by a save.
bool keepfirst(const session_t &s) { return s.info.incomplete; }

// Keeps the file that is about to be replaced as KOLP.BAK beside it.
writeresult_t keepold(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!fs::exists(path, ec))
            return {true, ""}; // gone meanwhile: nothing left to lose
        return {false, "cannot read " + path + " to keep it as " + BAKNAME};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return {false, "cannot read " + path + " to keep it as " + BAKNAME};
    writeresult_t r = writefile(savename(BAKNAME), bytes.str());
    if (!r.ok)
        r.error = "cannot keep the old file as " + std::string(BAKNAME) + ": " + r.error;
    return r;
}

std::string target(const session_t &s) { return savename(s.name.c_str()); }

} // namespace

void readsession(session_t &s)
{
    cleardata();
    s.result = readconfig(s.name.c_str(), &s.info);
}

bool readnews(const session_t &s) { return keepfirst(s) || !s.info.error.empty(); }

void tellread(const session_t &s)
{
    const readinfo_t &info = s.info;
    if (!info.error.empty()) {
        msgwin("Reading KOLP.CFG",
               {shown(info.path) + " could not be read: " + info.error + ".", "",
                "The settings shown are the defaults; saving replaces that file."});
        return;
    }
    if (!keepfirst(s))
        return;
    bool replaced = samefile(info.path, target(s));
    std::string after = replaced ? "When you save, the file as it is now is first kept as KOLP.BAK beside it."
                                 : "Saving writes KOLP.CFG in the current directory; " + shown(info.path) +
                                       " is left as it is.";
    msgwin("Reading KOLP.CFG", {"Reading " + shown(info.path) + " stopped at line " + std::to_string(info.line) +
                                    ": " + info.reason + ".",
                                "", "The settings after that line were not read. " + after});
}

bool savesession(session_t &s)
{
    std::string to = target(s);
    if (keepfirst(s) && samefile(s.info.path, to)) {
        writeresult_t k = keepold(s.info.path);
        if (!k.ok) {
            msgwin("Save failed", {k.error + ".", "", KEPT});
            return false;
        }
    }
    writeresult_t w = writeconfig(to.c_str());
    if (!w.ok) {
        msgwin("Save failed", {"Saving " + shown(to) + " failed: " + w.error + ".", "", KEPT});
        return false;
    }
    s.saved = shown(to);
    return true;
}
