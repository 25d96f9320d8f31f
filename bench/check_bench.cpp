// What --check --drive costs against a drive directory as large as a BBS
// file area can make one: 100 paths in a directory of 100,000 entries.
// Each directory is read once per check, so the cost is the entries plus
// the paths, not their product.
#include "config/data.h"
#include "config/readcfg.h"
#include "config/warnings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int ENTRIES = 100000;

// A drive directory of `ENTRIES` empty files, removed at the end.
struct bigdrive_t {
    std::filesystem::path dir;
    bigdrive_t()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zavuzed-bench.XXXXXX").string();
        dir = ::mkdtemp(tmpl.data()) ? tmpl : "";
        for (int i = 0; i < ENTRIES && !dir.empty(); ++i)
            std::ofstream(dir / ("F" + std::to_string(i) + ".DAT"));
        std::filesystem::create_directory(dir / "DSZTEMP");
    }
    ~bigdrive_t()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// 36 protocols and 15 archivers of 4 commands, each program on drive E:,
// and the four paths of the main screen: 100 paths.
std::string hundredpaths()
{
    std::string text = "TempPath = E:\\DSZTEMP\r\nWorkPath = E:\\WORK\r\n"
                       "AnsiMenu = E:\\MENU.ANS\r\nTxtMenu = E:\\MENU.TXT\r\n";
    for (int a = 0; a < MAX_ARCS; ++a) {
        const std::string n = std::to_string(a);
        text += "DefineArc = A" + n + "\r\n";
        for (const char *cmd : {"ArcCmd", "UnArcCmd", "TestCmd", "CommentCmd"})
            text += std::string("  ") + cmd + " = E:\\" + cmd + n + ".EXE [FILE]\r\n";
    }
    for (int p = 0; p < MAX_PROTOS; ++p)
        text += "DefineProtocol = E:\\P" + std::to_string(p) + ".EXE port [PORT]\r\n";
    return text;
}

void BM_checkdrive(benchmark::State &state)
{
    static bigdrive_t drive;
    drives_t drives;
    drives.dir[4] = drive.dir.string();
    cleardata();
    readinfo_t info;
    readconfigtext(hundredpaths(), &info);
    for (auto _ : state)
        benchmark::DoNotOptimize(configwarnings(info, drives));
}
BENCHMARK(BM_checkdrive)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
