// Presenting video memory on an xterm-like terminal through the pure output
// writer: the first frame of the main screen, one move of its highlight
// bar, a frame that did not change, and a switch to another screen. The
// bytes each sends are reported beside the time, since on a serial line or
// SSH the bytes are what the sysop waits for.

#include "config/data.h"
#include "platform/cp437.h"
#include "platform/screenout.h"
#include "screen/screen.h"
#include "screens/screens.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using frame_t = std::array<uint8_t, VIDSIZE>;

constexpr int16_t ENTRYROWS[] = {4, 5, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22};
constexpr int ENTRYCOUNT = int(sizeof ENTRYROWS / sizeof ENTRYROWS[0]);
constexpr cursor_t HIDDEN{1, 1, CURSOR_NONE};

const outcaps_t &caps()
{
    static const outcaps_t c = ansicaps(CL_16, CS_UTF8);
    return c;
}

// Values of the length a configured board has, so the frame carries text
// in every field as it does in use.
void filldata()
{
    cleardata();
    data.bbs = "The Sample Board BBS";
    data.sysop = "Joe Sysop";
    data.temppath = "C:\\KOLP\\HOLD";
    data.workpath = "C:\\KOLP\\WORK";
    data.ansimenu = "C:\\KOLP\\KOLP.ANS";
    data.txtmenu = "C:\\KOLP\\KOLP.TXT";
    data.detectwait = 30;
}

frame_t snapshot()
{
    frame_t f;
    std::memcpy(f.data(), vidptr(vidseg), VIDSIZE);
    return f;
}

// The main screen as the sysop sees it with the bar on each entry in turn.
const std::vector<frame_t> &mainframes()
{
    static const std::vector<frame_t> frames = [] {
        vidseg = SEG_COLOR;
        filldata();
        drawmain();
        helpbar("[Arrows]:Move  [Enter]:Change/Select  [F10]:Save/Exit  [Esc]:Abort/Exit");
        std::vector<frame_t> v;
        for (int16_t row : ENTRYROWS) {
            drawbar(row, 0, 27, AT_BAR);
            v.push_back(snapshot());
            drawbar(row, 0, 27, AT_LABEL);
        }
        return v;
    }();
    return frames;
}

const frame_t &colourframe()
{
    static const frame_t f = [] {
        vidseg = SEG_COLOR;
        filldata();
        drawcolorscreen();
        return snapshot();
    }();
    return f;
}

// A terminal that shows `f` in full, as after the first frame.
outstate_t showing(const frame_t &f)
{
    outstate_t st;
    outforget(st);
    outclear(st, caps());
    outpresent(st, caps(), f.data(), HIDDEN);
    return st;
}

void BM_firstframe(benchmark::State &state)
{
    const frame_t &f = mainframes()[0];
    std::size_t bytes = 0;
    for (auto _ : state) {
        outstate_t st;
        outforget(st);
        std::string out = outclear(st, caps());
        out += outpresent(st, caps(), f.data(), HIDDEN);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_firstframe);

void BM_barmove(benchmark::State &state)
{
    const auto &frames = mainframes();
    outstate_t st = showing(frames[0]);
    int entry = 0;
    std::size_t bytes = 0, moves = 0;
    for (auto _ : state) {
        entry = (entry + 1) % ENTRYCOUNT;
        std::string out = outpresent(st, caps(), frames[entry].data(), HIDDEN);
        bytes += out.size();
        ++moves;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes) / double(moves ? moves : 1);
}
BENCHMARK(BM_barmove);

void BM_unchanged(benchmark::State &state)
{
    const frame_t &f = mainframes()[0];
    outstate_t st = showing(f);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = outpresent(st, caps(), f.data(), HIDDEN);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_unchanged);

void BM_screenswitch(benchmark::State &state)
{
    const frame_t &main = mainframes()[0];
    const frame_t &colour = colourframe();
    outstate_t st = showing(main);
    bool tocolour = true;
    std::size_t bytes = 0, switches = 0;
    for (auto _ : state) {
        std::string out = outpresent(st, caps(), (tocolour ? colour : main).data(), HIDDEN);
        tocolour = !tocolour;
        bytes += out.size();
        ++switches;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes) / double(switches ? switches : 1);
}
BENCHMARK(BM_screenswitch);

} // namespace

BENCHMARK_MAIN();
