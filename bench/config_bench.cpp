// Reading and saving the largest configuration KOLP.CFG can hold: 15
// archivers with four-line commands, 36 protocols, every setting given.
// Reading is measured from text in memory and from the file (locating,
// reading and parsing it); saving as the canonical text alone, as text and
// file without the two fsyncs, and as the whole atomic save with them.

#include "config/data.h"
#include "config/measure.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void fillfull()
{
    cleardata();
    data.bbs = "The Largest Board In Town";
    data.sysop = "Joe Sysop";
    data.ansi = data.recurse = data.clearscreen = 1;
    data.detectwait = 60;
    data.txtmenu = "C:\\Bbs\\Kolp.Txt";
    data.ansimenu = "C:\\Bbs\\Kolp.Ans";
    data.workpath = "C:\\KOLP\\WORK";
    data.temppath = "C:\\KOLP\\HOLD";
    const char *ignores[] = {"Gif", "Jpg", "Qwk", "Rep", "Exe", "Com", "Txt", "Doc"};
    for (size_t i = 0; i < MAX_IGNORES; ++i)
        data.ignore[i] = ignores[i];
    data.ignores = MAX_IGNORES;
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
void BM_cleardata(benchmark::State &state)
{
    fillfull();
    const std::string text = configtext();
    for (auto _ : state) {
        state.PauseTiming();
        readconfigtext(text);
        state.ResumeTiming();
        cleardata();
    }
}
BENCHMARK(BM_cleardata)->ComputeStatistics("min", fastest);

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
        state.SkipWithError("the full configuration did not read back");
}

void BM_parse(benchmark::State &state)
{
    fillfull();
    const std::string text = configtext();
    timeread(state, [&] { return readconfigtext(text); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_parse)->UseManualTime()->ComputeStatistics("min", fastest);

// Locating the file in the current directory, reading and parsing it.
void BM_readconfig(benchmark::State &state)
{
    scratch_t scratch;
    fillfull();
    if (!writeconfig("KOLP.CFG").ok)
        state.SkipWithError("cannot write the file to read");
    timeread(state, [] { return readconfig("KOLP.CFG"); });
}
BENCHMARK(BM_readconfig)->UseManualTime()->ComputeStatistics("min", fastest);

void BM_configtext(benchmark::State &state)
{
    fillfull();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = configtext();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_configtext)->ComputeStatistics("min", fastest);

// The text and the replacement of the file, all of the save but its two
// fsyncs: what the program and the kernel spend on a save before the disk
// comes in. On ext4 the rename over the old file starts writing the new
// one out even so; in memory (tmpfs) nothing does.
void BM_writenosync(benchmark::State &state, const char *parent)
{
    scratch_t scratch(parent);
    fillfull();
    for (auto _ : state) {
        writeresult_t r = writefilenosync("KOLP.CFG", configtext());
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_writenosync, disk, "")->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_writenosync, memory, "/dev/shm")->UseRealTime()->ComputeStatistics("min", fastest);

// The save the program makes: the same with the file and its directory
// synced to the disk.
void BM_writeconfig(benchmark::State &state)
{
    scratch_t scratch;
    fillfull();
    for (auto _ : state) {
        writeresult_t r = writeconfig("KOLP.CFG");
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_writeconfig)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
