#include "app/driver.h"

#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"
#include "platform/platform.h"
#include "screen/msgwin.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char *CFGNAME = "KOLP.CFG";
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

// Tells the sysop why the screen does not show the whole file.
void tellread(int16_t result, const readinfo_t &info, bool replaced)
{
    if (!info.error.empty()) {
        msgwin("Reading KOLP.CFG",
               {shown(info.path) + " could not be read: " + info.error + ".", "",
                "The settings shown are the defaults; saving replaces that file."});
        return;
    }
    std::string after = replaced ? "When you save, the file as it is now is first kept as KOLP.BAK beside it."
                                 : "Saving writes KOLP.CFG in the current directory; " + shown(info.path) +
                                       " is left as it is.";
    msgwin("Reading KOLP.CFG", {"Reading " + shown(info.path) + " stopped at line " + std::to_string(info.line) +
                                    ": " + readerror(result) + ".",
                                "", "The settings after that line were not read. " + after});
}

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

// One try at the save; false, after telling the sysop why, when it failed.
bool save(bool keepfirst, const std::string &readpath)
{
    std::string target = savename(CFGNAME);
    if (keepfirst && samefile(readpath, target)) {
        writeresult_t k = keepold(readpath);
        if (!k.ok) {
            msgwin("Save failed", {k.error + ".", "", KEPT});
            return false;
        }
    }
    writeresult_t w = writeconfig(target.c_str());
    if (!w.ok) {
        msgwin("Save failed", {"Saving " + shown(target) + " failed: " + w.error + ".", "", KEPT});
        return false;
    }
    return true;
}

} // namespace

int zavuzed(const termops_t &term)
{
    cleardata();
    readinfo_t info;
    int16_t result = readconfig(CFGNAME, &info);

    std::string err;
    if (!term.start(err)) {
        std::fprintf(stderr, "zavuzed: %s\n", err.c_str());
        return 1;
    }
    vidseg = getvidseg();
    setcursortype(CURSOR_NONE);

    // Stopped at a bad line: what follows it would be lost by a save.
    bool keepfirst = result != RD_OK;
    if (keepfirst || !info.error.empty()) {
        drawmain();
        tellread(result, info, keepfirst && samefile(info.path, savename(CFGNAME)));
    }

    // A failed save comes back to the main screen, first entry selected,
    // with every edit still in the record.
    do
        mainscr();
    while (!save(keepfirst, info.path));

    setcursortype(CURSOR_NORMAL);
    clrscr();
    term.stop();
    return 0;
}
