// Reading and saving the largest configuration KOLP.CFG can hold: 15
// archivers with four-line commands, 36 protocols, every setting given.
// The save is measured twice: the canonical text alone, and the whole
// atomic replacement of the file with its two fsyncs.

#include "config/data.h"
#include "config/readcfg.h"
#include "config/writecfg.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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

// A scratch directory that the benchmark makes its current directory.
struct scratch_t {
    std::string dir, old;
    scratch_t()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavbench.XXXXXX").string();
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
BENCHMARK(BM_configtext);

void BM_readconfigtext(benchmark::State &state)
{
    fillfull();
    const std::string text = configtext();
    for (auto _ : state) {
        cleardata();
        benchmark::DoNotOptimize(readconfigtext(text));
    }
    if (data.archives != MAX_ARCS || data.protocols != MAX_PROTOS)
        state.SkipWithError("the full configuration did not read back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_readconfigtext);

// Locating the file in the current directory, reading and parsing it.
void BM_readconfig(benchmark::State &state)
{
    scratch_t scratch;
    fillfull();
    if (!writeconfig("KOLP.CFG").ok)
        state.SkipWithError("cannot write the file to read");
    for (auto _ : state) {
        cleardata();
        benchmark::DoNotOptimize(readconfig("KOLP.CFG"));
    }
}
BENCHMARK(BM_readconfig);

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
BENCHMARK(BM_writeconfig)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
