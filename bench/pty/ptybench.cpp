// ptybench: runs ZAVUZED and the floor program side by side, interleaved,
// each in a fresh 80 x 25 pty, and prints what a sysop on a slow line pays:
// the first frame (time and bytes), every Down (bytes, response time) and
// Esc to exit; with --callgrind, the instructions from start to exit and
// per key press.
//
//   ptybench [--zavuzed PATH] --floor PATH [--cfg KOLP.CFG] [--runs N]
//            [--keys N] [--quiet MS] [--framequiet MS] [--callgrind]
//            [--cgkeys N] [--cgdir DIR] [--show]

#include "figures.h"
#include "pty.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The default of 28 presses takes the bar twice round its 14 entries, so each step, the wrap
// included, is measured twice a run.
struct options_t {
    std::string zavuzed, floor, cfg;
    int runs = 7;
    int keys = 28;
    double quiet = 30;       // ms of silence that ends a key's answer
    double framequiet = 300; // ms of silence that ends the first frame
    bool callgrind = false;
    bool show = false; // print the first frame of each program
    int cgkeys = 28;
    std::string cgdir; // where to keep the callgrind files (else thrown away)
};

// One Down press. `fewest` is the reference for this very step, since the length of the cursor
// addresses depends on the rows.
struct keyfig_t {
    double response = 0; // write to first byte back, ms
    double done = 0;     // write to last byte back, ms
    std::size_t bytes = 0, fewest = 0;
    bool moved = false; // the bar showed on the next entry, and only there
};

// One program run from start to exit. `ok` stays false until the exit has been seen, and the
// summaries skip runs without it; `error` then says why.
struct runfig_t {
    bool ok = false;
    std::string error;
    double frame = 0; // start to the last byte of the first frame, ms
    std::size_t framebytes = 0;
    std::vector<keyfig_t> keys;
    std::string firstmove; // the bytes of the first bar move
    std::vector<std::string> screen; // the first frame as text
    double esc = -1;       // Esc to exit, ms
    int status = -1;
    std::size_t exitbytes = 0;
};

// Timings that suit a program running natively, or ten to fifty times
// slower under valgrind.
struct pace_t {
    // In order: the wait for the first output, the silence that ends the frame, the same two for a
    // key press, and the limit for exiting after Esc, all in ms.
    double firstms, framequiet, keyfirst, keyquiet, exitlimit;
};

// Makes a fresh directory for one run, which the caller removes. An empty result means that it
// could not be made.
std::string scratchdir(const std::string &cfg)
{
    char tmpl[] = "/tmp/ptybench.XXXXXX";
    if (!mkdtemp(tmpl))
        return {};
    // The program finds the configuration in its current directory under this name, and works on a
    // copy rather than on the file given.
    if (!cfg.empty())
        fs::copy_file(cfg, fs::path(tmpl) / "KOLP.CFG");
    return tmpl;
}

// Returns what is missing from the first frame, or an empty string when it is whole. Title, help
// line and bar lie on the first row, the last row and between, so a frame cut short is noticed.
std::string frameproblem(const ptysession_t &s)
{
    if (ptyrowtext(s, 0).find("ZAVUZED - KOLP Installation") == std::string::npos)
        return "no title on row 0";
    if (ptyrowtext(s, 24).find("[Arrows]:Move") == std::string::npos)
        return "no help text on row 24";
    if (!ptyisbar(s, BAR_ROWS[0], 0, BAR_WIDTH - 1, BAR_WIDTH))
        return "no highlight bar on row 4";
    return {};
}

// Looks at all the entry rows, not just the expected one, so a bar left behind on the old row
// fails the check too.
bool barat(const ptysession_t &s, int entry)
{
    for (int e = 0; e < BAR_ENTRIES; ++e)
        if (ptyisbar(s, BAR_ROWS[e], 0, BAR_WIDTH - 1, BAR_WIDTH) != (e == entry))
            return false;
    return true;
}

// Plays one session: start, first frame, `nkeys` Down presses, Esc, exit. Each way out removes the
// scratch directory, and once the program has started also closes the session.
runfig_t runone(const std::vector<std::string> &argv, const std::string &cfg, int nkeys, const pace_t &pace)
{
    runfig_t r;
    std::string dir = scratchdir(cfg);
    if (dir.empty()) {
        r.error = "cannot make a scratch directory";
        return r;
    }
    ptysession_t s;
    if (!ptystart(s, argv, dir, r.error)) {
        fs::remove_all(dir);
        return r;
    }
    burst_t frame = ptyburst(s, pace.framequiet, pace.firstms);
    // Counted to the last byte, so the silence waited out to recognise the end of the frame is not
    // part of the figure.
    r.frame = frame.last - s.started;
    r.framebytes = frame.bytes;
    std::string problem = frame.first < 0 ? "no output" : frameproblem(s);
    if (!problem.empty()) {
        // Gives the program a moment to end and its remaining output time to arrive, so that the
        // message can include both.
        ptywaitexit(s, 200);
        r.error = "first frame incomplete (" + problem + ") after " + std::to_string(frame.bytes) + " bytes";
        if (s.status >= 0)
            r.error += ", program ended with status " + std::to_string(WEXITSTATUS(s.status));
        // Escaped, so that the program's control sequences do not act on the user's terminal, and
        // cut to 200 bytes.
        if (!s.output.empty())
            r.error += "; it wrote: " + escaped(s.output.substr(0, 200));
        ptyclose(s);
        fs::remove_all(dir);
        return r;
    }
    // Copied as text now, because ptyclose frees the screen.
    for (int row = 0; row < PTY_ROWS; ++row)
        r.screen.push_back(ptyrowtext(s, row));
    int entry = 0;
    for (int k = 0; k < nkeys; ++k) {
        keyfig_t kf;
        double t0 = ptysenddown(s);
        burst_t b = ptyburst(s, pace.keyquiet, pace.keyfirst);
        // After entry 13 comes entry 0, as on the screen itself.
        int next = (entry + 1) % BAR_ENTRIES;
        kf.response = b.first - t0;
        kf.done = b.last - t0;
        kf.bytes = b.bytes;
        // From row 8 to row 9 the addresses name rows 9 and 10, so the second is a byte longer and
        // the fewest is 83, against 82 from row 4 to row 5.
        kf.fewest = barminbytes(BAR_ROWS[entry], BAR_ROWS[next]);
        // With no answer the burst holds no clock, so an answer is required before the screen is
        // looked at.
        kf.moved = b.first >= 0 && barat(s, next);
        // The burst has just ended and nothing was read since, so everything from its offset on
        // belongs to this press.
        if (k == 0)
            r.firstmove = s.output.substr(b.from);
        r.keys.push_back(kf);
        // Follows the presses sent, not the bar seen: if one press is lost, those after it are
        // reported as unmoved too.
        entry = next;
    }
    // ptywaitexit logs output without a burst, so the bytes after Esc are the growth of the log.
    std::size_t before = s.output.size();
    double t0 = ptysendesc(s);
    double t1 = ptywaitexit(s, pace.exitlimit);
    r.exitbytes = s.output.size() - before;
    if (t1 < 0) {
        r.error = "did not exit on Esc";
    } else {
        r.esc = t1 - t0;
        // A signal is given the way a shell does, 128 plus its number, so signal 11 shows as 139.
        // `ok` says only that the program ended in time; this says how.
        r.status = WIFEXITED(s.status) ? WEXITSTATUS(s.status) : 128 + WTERMSIG(s.status);
        r.ok = true;
    }
    ptyclose(s);
    fs::remove_all(dir);
    return r;
}

// Per-run figures condensed from the key presses.
double keymedian(const runfig_t &r, double keyfig_t::*field)
{
    // `field` picks the member to condense, so response and completion time share this code.
    std::vector<double> v;
    for (const auto &k : r.keys)
        v.push_back(k.*field);
    return spreadof(v).median;
}

// Divides press by press before taking the median, because the reference changes from row to row;
// 1.0 means no byte more than needed.
double barratio(const runfig_t &r)
{
    std::vector<double> v;
    for (const auto &k : r.keys)
        v.push_back(double(k.bytes) / double(k.fewest));
    return spreadof(v).median;
}

double barbytes(const runfig_t &r)
{
    std::vector<double> v;
    for (const auto &k : r.keys)
        v.push_back(double(k.bytes));
    return spreadof(v).median;
}

// Counts the presses whose answer did not leave the bar on the next entry alone.
int unmoved(const runfig_t &r)
{
    int n = 0;
    for (const auto &k : r.keys)
        n += !k.moved;
    return n;
}

// Gives for example "1.50 [1.20..2.00]", the median and then the extremes, or "-" when no run
// succeeded.
std::string fmt(const spread_t &s, int prec)
{
    if (s.n == 0)
        return "-";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f [%.*f..%.*f]", prec, s.median, prec, s.min, prec, s.max);
    return buf;
}

void row(const char *what, const std::string &z, const std::string &f, const std::string &rel,
         const std::string &target, const char *verdict)
{
    std::printf("%-26s %-26s %-26s %-24s %-14s %s\n", what, z.c_str(), f.c_str(), rel.c_str(), target.c_str(),
                verdict);
}

// Applies `f` to the runs that succeeded and gives the spread of the results; failed ones hold
// incomplete figures.
template <class F> spread_t over(const std::vector<runfig_t> &runs, F f)
{
    std::vector<double> v;
    for (const auto &r : runs)
        if (r.ok)
            v.push_back(f(r));
    return spreadof(v);
}

// Compares the two programs round by round. The runs at index i were made one after the other, so
// slow changes in the machine's load largely cancel. If either run failed, its round is left out.
template <class F> spread_t paired(const std::vector<runfig_t> &z, const std::vector<runfig_t> &fl, F f)
{
    std::vector<double> v;
    for (std::size_t i = 0; i < z.size() && i < fl.size(); ++i)
        if (z[i].ok && fl[i].ok)
            v.push_back(f(z[i], fl[i]));
    return spreadof(v);
}

const char *verdict(bool met) { return met ? "met" : "MISSED"; }

// False when a run failed or a press did not move the bar: the figures
// then describe something other than a bar move.
bool timings(const options_t &o)
{
    // The limits besides the two options are generous: they run out only when a program does not
    // answer, and then end the wait.
    pace_t pace{5000, o.framequiet, 2000, o.quiet, 3000};
    std::vector<runfig_t> z, fl;
    bool havez = !o.zavuzed.empty();
    for (int i = 0; i < o.runs; ++i) {
        // Alternate who goes first so that neither always meets a warm cache.
        bool zfirst = i % 2 == 0;
        if (havez && zfirst)
            z.push_back(runone({o.zavuzed}, o.cfg, o.keys, pace));
        // The floor runs in every round; without --zavuzed it is measured alone and the other
        // column shows "-".
        fl.push_back(runone({o.floor}, o.cfg, o.keys, pace));
        if (havez && !zfirst)
            z.push_back(runone({o.zavuzed}, o.cfg, o.keys, pace));
    }
    std::printf("pty figures: %d runs interleaved, %d Down presses a run, TERM=xterm-256color, 80x25, C.UTF-8\n",
                o.runs, o.keys);
    std::printf("medians with [min..max] over the runs; per-run key figures are medians over its presses\n\n");
    // Both sets are kept by address, so comparing with &z is enough to tell which name to print.
    for (const auto *set : {&z, &fl})
        for (std::size_t i = 0; i < set->size(); ++i)
            if (!(*set)[i].ok)
                std::printf("%s run %zu: %s\n", set == &z ? "ZAVUZED" : "floor", i + 1, (*set)[i].error.c_str());
    for (const auto *set : {&z, &fl})
        for (std::size_t i = 0; i < set->size(); ++i)
            if ((*set)[i].ok && unmoved((*set)[i]))
                std::printf("%s run %zu: %d presses did not show the bar on the next entry\n",
                            set == &z ? "ZAVUZED" : "floor", i + 1, unmoved((*set)[i]));
    row("figure", "ZAVUZED", "floor", "ZAVUZED vs reference", "target", "");
    auto zb = over(z, barratio), fb = over(fl, barratio);
    row("bar move bytes", fmt(over(z, barbytes), 0), fmt(over(fl, barbytes), 0), "", "", "");
    // Judged by the worst run: byte counts hardly depend on the machine's load, so one run above
    // 1.1 is a miss. Each run's value is already the median over its presses.
    row("bar move / fewest bytes", fmt(zb, 3), fmt(fb, 3), havez ? fmt(zb, 3) : "-", "<= 1.100", havez && zb.n ? verdict(zb.max <= 1.1) : "-");
    auto fbytes = [](const runfig_t &r) { return double(r.framebytes); };
    auto ftime = [](const runfig_t &r) { return r.frame; };
    // A ratio for each round, so below 1 means that ZAVUZED sent fewer bytes than the floor did in
    // the same round.
    auto fr = paired(z, fl, [&](const runfig_t &a, const runfig_t &b) { return fbytes(a) / fbytes(b); });
    row("first frame bytes", fmt(over(z, fbytes), 0), fmt(over(fl, fbytes), 0), (fr.n ? fmt(fr, 3) + " x" : "-"), "< 1 x floor",
        fr.n ? verdict(fr.max < 1) : "-");
    // The C++ runtime is loaded from the system's shared library, so that
    // its security updates reach the program: that costs the loader a
    // fraction of a millisecond the C floor program does not pay.
    auto ft = paired(z, fl, [&](const runfig_t &a, const runfig_t &b) { return ftime(a) - ftime(b); });
    // Judged by the median, unlike the byte figures, since other work on the machine can slow a
    // single run.
    row("first frame ms", fmt(over(z, ftime), 2), fmt(over(fl, ftime), 2), (ft.n ? fmt(ft, 2) + " ms" : "-"),
        "<= floor + 1 ms", ft.n ? verdict(ft.median <= 1.0) : "-");
    auto resp = [](const runfig_t &r) { return keymedian(r, &keyfig_t::response); };
    auto done = [](const runfig_t &r) { return keymedian(r, &keyfig_t::done); };
    // Each run is first reduced to its median press, then the two medians of a round are
    // subtracted; negative means ZAVUZED answered sooner.
    auto kr = paired(z, fl, [&](const runfig_t &a, const runfig_t &b) { return resp(a) - resp(b); });
    row("key response ms", fmt(over(z, resp), 3), fmt(over(fl, resp), 3), (kr.n ? fmt(kr, 3) + " ms" : "-"), "<= +0.050 ms",
        kr.n ? verdict(kr.median <= 0.05) : "-");
    row("key answer complete ms", fmt(over(z, done), 3), fmt(over(fl, done), 3), "", "", "");
    auto esc = [](const runfig_t &r) { return r.esc; };
    auto ze = over(z, esc);
    // An absolute limit, not one against the floor, whose exit includes the escape delay of
    // ncurses.
    row("Esc to exit ms", fmt(ze, 2), fmt(over(fl, esc), 2), (ze.n ? fmt(ze, 2) + " ms" : "-"), "< 80 ms",
        ze.n ? verdict(ze.max < 80) : "-");
    auto exitb = [](const runfig_t &r) { return double(r.exitbytes); };
    row("bytes after Esc", fmt(over(z, exitb), 0), fmt(over(fl, exitb), 0), "", "", "");
    // The parts come from the same functions that barminbytes adds up, so the printed terms give
    // the printed total: 6 + 8 + 27 + 6 + 8 + 27 = 82.
    std::string c1 = cupseq(BAR_ROWS[0], 0), s1 = sgrseq(BAR_LABEL), c2 = cupseq(BAR_ROWS[1], 0),
                s2 = sgrseq(BAR_LIT);
    std::printf("\nfewest bytes of the first move (row 4 to row 5): %s (%zu) + %s (%zu) + %d characters + %s (%zu) + "
                "%s (%zu) + %d characters = %zu\n",
                escaped(c1).c_str(), c1.size(), escaped(s1).c_str(), s1.size(), BAR_WIDTH, escaped(c2).c_str(),
                c2.size(), escaped(s2).c_str(), s2.size(), BAR_WIDTH, barminbytes(BAR_ROWS[0], BAR_ROWS[1]));
    for (const auto *set : {&z, &fl})
        if (!set->empty() && (*set)[0].ok)
            std::printf("%s first move, %zu bytes: %s\n", set == &z ? "ZAVUZED" : "floor",
                        (*set)[0].firstmove.size(), escaped((*set)[0].firstmove).c_str());
    for (const auto *set : {&z, &fl})
        if (o.show && !set->empty())
            for (const auto &line : (*set)[0].screen)
                std::printf("%s |%s|\n", set == &z ? "Z" : "F", line.c_str());
    std::printf("\n");
    // Missed targets do not count here; they show only in the verdict column.
    for (const auto *set : {&z, &fl})
        for (const auto &r : *set)
            if (!r.ok || unmoved(r))
                return false;
    return true;
}

// Total instructions of one callgrind run, from its output file.
long long callgrindtotal(const std::string &file)
{
    std::ifstream in(file);
    std::string line;
    // Stays -1 when the file is missing or has neither line, which the caller reports as no
    // totals.
    long long total = -1;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line. If both
        // lines occur, the later one counts.
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            total = std::atoll(line.c_str() + line.find(':') + 1);
    }
    return total;
}

// Instructions of one program started, pressed `nkeys` times and ended with Esc.
long long instructions(const std::string &prog, const std::string &cfg, int nkeys, const std::string &keep,
                       std::string &err)
{
    char tmpl[] = "/tmp/ptybench-cg.XXXXXX";
    if (!mkdtemp(tmpl)) {
        err = "cannot make a directory for callgrind";
        return -1;
    }
    // An absolute path, because the program runs in a scratch directory of its own, which runone
    // deletes before the file is read.
    std::string out = std::string(tmpl) + "/callgrind.out";
    // Silence must last much longer here, since a program under valgrind can pause in the middle
    // of a frame.
    pace_t pace{120000, 1500, 30000, 500, 60000};
    runfig_t r = runone({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, prog}, cfg, nkeys, pace);
    long long total = callgrindtotal(out);
    if (!keep.empty() && fs::exists(out)) {
        fs::create_directories(keep);
        // The key count is part of the name, so the run without keys and the one with them are
        // both kept, as floor-0.out and floor-28.out for a program named floor.
        fs::copy_file(out, fs::path(keep) / (fs::path(prog).filename().string() + "-" + std::to_string(nkeys) + ".out"),
                      fs::copy_options::overwrite_existing);
    }
    fs::remove_all(tmpl);
    // A failed run's own error comes first; lacking totals may be no more than its consequence.
    if (!r.ok)
        err = r.error;
    else if (total < 0)
        err = "no callgrind totals";
    return r.ok ? total : -1;
}

void counts(const options_t &o)
{
    // -1 marks a count that was not obtained.
    struct ir_t {
        long long start = -1, pressed = -1;
        std::string err;
    } z, fl;
    auto measure = [&](const std::string &prog, ir_t &ir) {
        // Two runs that differ only in their key presses. The second is skipped when the first
        // fails, so `pressed` is 0 or more only if `start` is too.
        ir.start = instructions(prog, o.cfg, 0, o.cgdir, ir.err);
        if (ir.start >= 0)
            ir.pressed = instructions(prog, o.cfg, o.cgkeys, o.cgdir, ir.err);
    };
    if (!o.zavuzed.empty())
        measure(o.zavuzed, z);
    measure(o.floor, fl);
    std::printf("instructions (valgrind --tool=callgrind, under the pty): start to exit with no key, and per Down "
                "from a run with %d\n",
                o.cgkeys);
    for (const auto *ir : {&z, &fl})
        if (!ir->err.empty())
            std::printf("%s: %s\n", ir == &z ? "ZAVUZED" : "floor", ir->err.c_str());
    // The difference leaves out start and exit, which both runs share: 5,000,000 without keys and
    // 5,280,000 with 28 make 10,000 a press.
    auto perkey = [&](const ir_t &ir) { return double(ir.pressed - ir.start) / o.cgkeys; };
    // Checking `pressed` covers `start` as well, so one flag serves both ratio rows.
    bool both = z.pressed >= 0 && fl.pressed >= 0;
    auto num = [](bool have, double v, const char *unit) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f%s", v, unit);
        return have ? std::string(buf) : std::string("-");
    };
    auto ratio = [&](double a, double b) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f x", a / b);
        return both ? std::string(buf) : std::string("-");
    };
    row("figure", "ZAVUZED", "floor", "ZAVUZED vs reference", "target", "");
    row("Ir start to exit", num(z.start >= 0, double(z.start), ""), num(fl.start >= 0, double(fl.start), ""),
        ratio(double(z.start), double(fl.start)), "<= 1.5 x floor",
        both ? verdict(double(z.start) <= 1.5 * double(fl.start)) : "-");
    row("Ir per Down", num(z.pressed >= 0, perkey(z), ""), num(fl.pressed >= 0, perkey(fl), ""),
        ratio(perkey(z), perkey(fl)), "<= 1 x floor", both ? verdict(perkey(z) <= perkey(fl)) : "-");
    std::printf("\n");
}

// Ends with 2, which keeps a wrong call apart from the 1 of unsound measurements.
[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: ptybench [--zavuzed PATH] --floor PATH [--cfg KOLP.CFG] [--runs N] [--keys N]\n"
                         "                [--quiet MS] [--framequiet MS] [--callgrind] [--cgkeys N] [--cgdir DIR] [--show]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    options_t o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's value and moves `i` past it, so the loop does not read it as an
        // option. usage() does not return, so argv is not read beyond its end.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        // Paths are made absolute here because the child changes to its scratch directory before
        // the exec. A bare name therefore means a file in the current directory, not one on PATH.
        if (a == "--zavuzed")
            o.zavuzed = fs::absolute(next());
        else if (a == "--floor")
            o.floor = fs::absolute(next());
        else if (a == "--cfg")
            o.cfg = fs::absolute(next());
        else if (a == "--runs")
            o.runs = std::atoi(next().c_str());
        else if (a == "--keys")
            o.keys = std::atoi(next().c_str());
        else if (a == "--quiet")
            o.quiet = std::atof(next().c_str());
        else if (a == "--framequiet")
            o.framequiet = std::atof(next().c_str());
        else if (a == "--callgrind")
            o.callgrind = true;
        else if (a == "--cgdir")
            o.cgdir = fs::absolute(next());
        else if (a == "--show")
            o.show = true;
        else if (a == "--cgkeys")
            o.cgkeys = std::atoi(next().c_str());
        else
            usage();
    }
    // atoi gives 0 for text that is no number, so such a value is refused here too. The count of
    // callgrind keys is a divisor in counts(), so it must not be 0.
    if (o.floor.empty() || o.runs < 1 || o.keys < 1 || o.cgkeys < 1)
        usage();
    // Checked before any run, since copy_file in scratchdir would throw on a missing file.
    if (!o.cfg.empty() && !fs::exists(o.cfg)) {
        std::fprintf(stderr, "ptybench: %s: no such file\n", o.cfg.c_str());
        return 2;
    }
    bool sound = timings(o);
    if (o.callgrind)
        counts(o);
    // Only the timing runs decide the exit status; the instruction counts are printed but do not
    // change it.
    return sound ? 0 : 1;
}
