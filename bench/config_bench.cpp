// Reading and saving a configuration of two sizes: the full one, every
// setting given and every slot in use (15 archivers, 36 protocols, eight
// ignored extensions) with values of the shape a sysop writes (a command
// of one or two lines, as in the sample KOLP.CFG); and the largest one
// KOLP.CFG can hold, with four-line commands throughout. Reading is
// measured from text in memory and from the file (locating, reading and
// parsing it); saving as the canonical text alone, and as the program's
// whole atomic save, on the disk and in memory (tmpfs), where its fsyncs
// cost next to nothing and what is left is the program's and the kernel's.

#include "config/data.h"
#include "config/readcfg.h"
#include "config/save.h"
#include "config/writecfg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The settings outside the archivers and protocols, every one given.
struct settings_t {
    const char *bbs, *sysop;
    int16_t detectwait;
    const char *txtmenu, *ansimenu, *workpath, *temppath;
    std::array<const char *, MAX_IGNORES> ignores;
};

constexpr settings_t FULLSETTINGS = {
    "The Dusty Modem BBS", "Dave Kowalczyk", 30, "D:\\Bbs\\Kolp\\Kolp.Txt", "D:\\Bbs\\Kolp\\Kolp.Ans",
    "E:\\KOLPWORK", "E:\\DSZTEMP", {"Gif", "Jpg", "Qwk", "Exe", "Png", "Mp3", "Rep", "Com"},
};

constexpr settings_t LARGESTSETTINGS = {
    "The Largest Board In Town", "Joe Sysop", 60, "C:\\Bbs\\Kolp.Txt", "C:\\Bbs\\Kolp.Ans",
    "C:\\KOLP\\WORK", "C:\\KOLP\\HOLD", {"Gif", "Jpg", "Qwk", "Rep", "Exe", "Com", "Txt", "Doc"},
};

// Clears the record and gives it `s`, with every flag on.
void fillsettings(const settings_t &s)
{
    cleardata();
    data.bbs = s.bbs;
    data.sysop = s.sysop;
    data.ansi = data.recurse = data.clearscreen = 1;
    data.detectwait = s.detectwait;
    data.txtmenu = s.txtmenu;
    data.ansimenu = s.ansimenu;
    data.workpath = s.workpath;
    data.temppath = s.temppath;
    for (size_t i = 0; i < MAX_IGNORES; ++i)
        data.ignore[i] = s.ignores[i];
    data.ignores = MAX_IGNORES;
}

// Every setting and every slot, the archivers shaped like the sample's.
void fillfull()
{
    fillsettings(FULLSETTINGS);
    const char *tags[MAX_ARCS] = {"Zip", "Arj", "Lzh", "Arc", "Pak", "Zoo", "Rar", "Ha",
                                  "Sqz", "Uc2", "Hap", "Lim", "Hpk", "Bsn", "Dwc"};
    for (size_t a = 0; a < MAX_ARCS; ++a) {
        arc_t &arc = data.arcdata[a];
        const std::string tag = tags[a];
        arc.arctag = tag;
        arc.descr = tag + " archiver 2.04g";
        arc.ident = "0,60EA";
        arc.createsext = tag;
        arc.arccmd.lines = 2;
        arc.arccmd.cmd[0] = tag + "A -ex [FILE].[EXT]";
        arc.arccmd.cmd[1] = tag + "A -z [FILE].[EXT] < D:\\BBS\\KOLP\\BANNER.TXT";
        arc.unarccmd.lines = arc.testcmd.lines = arc.commentcmd.lines = 1;
        arc.unarccmd.cmd[0] = tag + "X -o -d [FILE].[EXT]";
        arc.testcmd.cmd[0] = tag + "X -t [FILE].[EXT]";
        arc.commentcmd.cmd[0] = tag + "A -z [FILE].[EXT] < D:\\BBS\\KOLP\\BANNER.TXT";
    }
    data.archives = MAX_ARCS;
    for (size_t p = 0; p < MAX_PROTOS; ++p)
        data.protocol[p].protocol = "D:\\DSZ\\DSZ" + std::to_string(p) + ".COM port [PORT] ha slow sz -m [FILE]";
    data.protocols = MAX_PROTOS;
}

// The most KOLP.CFG can hold: every command of four lines.
void filllargest()
{
    fillsettings(LARGESTSETTINGS);
    for (size_t a = 0; a < MAX_ARCS; ++a) {
        arc_t &arc = data.arcdata[a];
        arc.arctag = std::to_string(a).insert(0, 1, 'A');
        arc.descr = "Archiver " + std::to_string(a) + " of the full configuration";
        arc.ident = "0,504B0304" + std::to_string(a);
        arc.createsext = arc.arctag;
        for (cmd_t *c : {&arc.arccmd, &arc.unarccmd, &arc.testcmd, &arc.commentcmd}) {
            c->lines = MAX_LINES;
            for (size_t l = 0; l < MAX_LINES; ++l)
                c->cmd[l] = "C:\\UTIL\\PROG" + std::to_string(l) + ".EXE -x -y [FILE] C:\\KOLP\\WORK\\*.*";
        }
    }
    data.archives = MAX_ARCS;
    for (size_t p = 0; p < MAX_PROTOS; ++p)
        data.protocol[p].protocol = "C:\\DSZ\\DSZ.COM port [PORT] handshake both sz -m protocol" +
                                    std::to_string(p) + " [FILE]";
    data.protocols = MAX_PROTOS;
}

// A scratch directory that the benchmark makes its current directory, in
// `parent` or else the usual place for temporary files.
struct scratch_t {
    std::string dir, old;
    explicit scratch_t(const char *parent = "")
    {
        std::filesystem::path in = *parent ? std::filesystem::path(parent) : std::filesystem::temp_directory_path();
        std::string pattern = (in / "zavbench.XXXXXX").string();
        dir = ::mkdtemp(pattern.data()) ? pattern : ".";
        old = std::filesystem::current_path().string();
        std::filesystem::current_path(dir);
    }
    ~scratch_t()
    {
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Other programs on the machine make some repetitions slow, never one fast:
// the fastest is the figure least disturbed.
double fastest(const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); }

// Clearing a record that holds a full configuration releases its texts.
// The program reads into a record that holds none yet, so the reading
// benchmarks clear outside the time they report; this is that cost.
void BM_cleardata(benchmark::State &state, void (*fill)())
{
    fill();
    const std::string text = configtext();
    for (auto _ : state) {
        state.PauseTiming();
        readconfigtext(text);
        state.ResumeTiming();
        cleardata();
    }
}
BENCHMARK_CAPTURE(BM_cleardata, full, fillfull)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_cleardata, largest, filllargest)->ComputeStatistics("min", fastest);

// Runs `read` once an iteration on a cleared record and reports its time
// alone.
template <typename F>
void timeread(benchmark::State &state, F read)
{
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        cleardata();
        const clock::time_point start = clock::now();
        benchmark::DoNotOptimize(read());
        state.SetIterationTime(std::chrono::duration<double>(clock::now() - start).count());
    }
    if (data.archives != MAX_ARCS || data.protocols != MAX_PROTOS)
        state.SkipWithError("the configuration did not read back");
}

void BM_parse(benchmark::State &state, void (*fill)())
{
    fill();
    const std::string text = configtext();
    timeread(state, [&] { return readconfigtext(text); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK_CAPTURE(BM_parse, full, fillfull)->UseManualTime()->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_parse, largest, filllargest)->UseManualTime()->ComputeStatistics("min", fastest);

// Locating the file in the current directory, reading and parsing it.
void BM_readconfig(benchmark::State &state, void (*fill)())
{
    scratch_t scratch;
    fill();
    if (!confirmed(savefile("KOLP.CFG", configtext(), plannow("KOLP.CFG"))))
        state.SkipWithError("cannot write the file to read");
    timeread(state, [] { return readconfig("KOLP.CFG"); });
}
BENCHMARK_CAPTURE(BM_readconfig, full, fillfull)->UseManualTime()->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_readconfig, largest, filllargest)->UseManualTime()->ComputeStatistics("min", fastest);

void BM_configtext(benchmark::State &state, void (*fill)())
{
    fill();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = configtext();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_configtext, full, fillfull)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_configtext, largest, filllargest)->ComputeStatistics("min", fastest);

// The save the program makes at F10: the look at the file, the text, and
// the file replaced with it and synced, with its directory.
void BM_writeconfig(benchmark::State &state, void (*fill)(), const char *parent)
{
    scratch_t scratch(parent);
    fill();
    for (auto _ : state) {
        saveresult_t r = savefile("KOLP.CFG", configtext(), plannow("KOLP.CFG"));
        if (!confirmed(r)) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_writeconfig, full_disk, fillfull, "")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_writeconfig, full_memory, fillfull, "/dev/shm")->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_writeconfig, largest_disk, filllargest, "")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_writeconfig, largest_memory, filllargest, "/dev/shm")
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
