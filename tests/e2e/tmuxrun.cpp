/*
 * Runs a program inside a detached tmux server of its own and reads back what it drew. start()
 * makes two scratch directories, writes a tmux configuration and a shell script, and opens a
 * session named z whose pane runs that script. Input, resizing and captures then each start a
 * short-lived tmux client, which finds the server by the socket name kept in tmuxrun_t. The screen
 * waits poll fresh captures, while the program's end is seen through a status file that the script
 * leaves in the control directory. The pane outlives the program, so its last screen and modes can
 * still be read.
 */
#include "common/files.h"
#include "e2e/tmuxrun.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace e2e {
namespace fs = std::filesystem;

namespace {

struct cmdout_t {
    int status = -1; // exit status, or -1 when it could not run or was killed
    // Both streams share one pipe, so they are interleaved here; after a failed spawn it holds the
    // reason instead.
    std::string out;
};

// Runs argv with stdout and stderr captured; killed after `limit`.
cmdout_t runcmd(const std::vector<std::string> &argv, ms limit = 10000ms)
{
    cmdout_t r;
    int fd[2];
    if (pipe(fd) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child performs these actions in order, so both streams must be duplicated before the
    // pipe's own descriptors are closed.
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fd[1], 2);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
    posix_spawn_file_actions_addclose(&fa, fd[1]);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);

    // A test run from inside tmux must not talk to that tmux.
    std::vector<std::string> envs;
    // The "=" belongs to the compared text, so a variable whose name merely starts with TMUX is
    // still passed on.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0)
            envs.emplace_back(*e);
    // These point into the strings of envs and argcopy, so each list is complete before its
    // pointers are taken; growing it later could move the strings.
    std::vector<char *> envp, args;
    for (auto &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argcopy = argv;
    for (auto &a : argcopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid;
    // posix_spawnp returns the error number itself, which is why rc and not errno goes to strerror
    // below.
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held this write end open, read() would never report the end of the output.
    close(fd[1]);
    if (rc != 0) {
        close(fd[0]);
        r.out = std::string("cannot run ") + argv[0] + ": " + std::strerror(rc);
        return r;
    }
    // One deadline covers the whole run, so a child that keeps printing cannot extend it.
    auto deadline = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<ms>(deadline - std::chrono::steady_clock::now()).count();
        // The cast drops fractions, so less than a millisecond left already counts as expired.
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{fd[0], POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A poll that timed out goes back to the top, where the deadline check ends the loop.
        if (n <= 0)
            continue;
        ssize_t got = read(fd[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        r.out.append(buf, static_cast<std::size_t>(got));
    }
    close(fd[0]);
    int st = 0;
    // The child is reaped after a kill too, so no zombie stays behind; a signal only restarts the
    // wait.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (!killed && WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    return r;
}

// The arguments reach tmux without a shell in between, so they need no quoting here; only the
// command line given to new-session does.
cmdout_t tmux(tmuxrun_t &t, std::vector<std::string> args)
{
    std::vector<std::string> argv = {"tmux", "-L", t.socket};
    argv.insert(argv.end(), args.begin(), args.end());
    return runcmd(argv);
}

// Single-quoted for sh.
std::string quote(std::string_view s)
{
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Only the variable's presence counts, so a value of 0 keeps the directories as well.
bool keep() { return std::getenv("ZAVUZED_E2E_KEEP") != nullptr; }

fs::path scratch(const char *what)
{
    // mkdtemp replaces the X's in place, so tmpl must be writable and afterwards holds the real
    // name. An empty path signals failure to start().
    std::string tmpl = (fs::temp_directory_path() / (std::string("zavuzed-") + what + ".XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        return {};
    return tmpl;
}

// The shell script the pane runs: the program under a clean environment,
// then the harness notes its status and the terminal modes it left.
std::string runscript(const tmuxrun_t &t, const runopts_t &o)
{
    std::string bin = o.bin.empty() ? std::string(ZAVUZED_BIN) : o.bin;
    std::string s = "#!/bin/sh\n";
    s += "cd " + quote(t.dir.string()) + " || exit 99\n";
    s += "env -i HOME=" + quote(t.ctl.string()) + " LANG=C.UTF-8 TERM=xterm-256color PATH=" + quote(o.path);
    // env -i would drop the sanitizer settings, so those that are set in the test's environment
    // are handed over by name.
    for (const char *pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *v = std::getenv(pass))
            s += std::string(" ") + pass + "=" + quote(v);
    // These follow the fixed assignments, so an entry for HOME, LANG, TERM or PATH overrides the
    // one above.
    for (const auto &e : o.env)
        s += " " + quote(e);
    if (!o.runas.empty())
        s += " setpriv --reuid=" + quote(o.runas) + " --regid=$(id -g " + quote(o.runas) + ") --clear-groups";
    s += " " + quote(bin);
    for (const auto &a : o.args)
        s += " " + quote(a);
    s += "\n";
    std::string c = t.ctl.string();
    // The status goes to a temporary name first and is renamed only after the stty output is
    // written. Once ended() sees the file, both files are therefore complete.
    s += "echo $? > " + quote(c + "/status.tmp") + "\n";
    s += "stty -a > " + quote(c + "/stty") + " 2>&1\n";
    s += "mv " + quote(c + "/status.tmp") + " " + quote(c + "/status") + "\n";
    // Keep the pane alive, so that the screen and the terminal modes stay
    // as the program left them (a dead pane gets a message of tmux's own).
    s += "exec sleep 600\n";
    return s;
}

// The predicate is tested before the clock, so it runs at least once even with a zero time-out.
template <class P> bool poll_until(ms timeout, P pred)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace

// The order matters: the session ends before its directories go, and the immutable flags are
// cleared before remove_all, which could not delete such files. The keep() test comes after both,
// so kept directories are left without a server and can be deleted by hand.
tmuxrun_t::~tmuxrun_t()
{
    if (!socket.empty())
        runcmd({"tmux", "-L", socket, "kill-server"});
    for (const auto &p : frozen)
        runcmd({"chattr", "-i", p.string()});
    if (keep())
        return;
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!dir.empty())
        fs::remove_all(dir, ec);
    if (!ctl.empty())
        fs::remove_all(ctl, ec);
}

// A tmux that cannot be spawned leaves status at -1, so it counts as not available.
bool tmuxavailable() { return runcmd({"tmux", "-V"}).status == 0; }

bool start(tmuxrun_t &t, const runopts_t &o)
{
    static std::atomic<int> serial{0};
    t.dir = scratch("run");
    t.ctl = scratch("ctl");
    if (t.dir.empty() || t.ctl.empty()) {
        t.err = "cannot make scratch directories";
        return false;
    }
    // Another user must be able to reach the scratch dir and the program.
    fs::permissions(t.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // An empty string still creates an empty file; only an absent cfg leaves the file out.
    if (o.cfg && !putfile(t.dir / "KOLP.CFG", *o.cfg)) {
        t.err = "cannot write KOLP.CFG";
        return false;
    }
    if (o.cfg && o.cfgmode)
        fs::permissions(t.dir / "KOLP.CFG", *o.cfgmode);
    t.rows = o.rows;
    t.cols = o.cols;
    std::string size = std::to_string(t.cols) + "x" + std::to_string(t.rows);
    // With the status line on, tmux would take one row for itself and the pane would be shorter
    // than t.rows.
    if (!putfile(t.ctl / "tmux.conf", "set -g status off\n"
                                      "set -g remain-on-exit on\n"
                                      "set -g default-size " + size + "\n"
                                      "set -g history-limit 100\n")
        || !putfile(t.ctl / "run.sh", runscript(t, o))) {
        t.err = "cannot write the harness files";
        return false;
    }
    // The process id separates test programs running at the same time, the serial number the runs
    // within one of them.
    t.socket = "zavuzed-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    auto r = tmux(t, {"-f", (t.ctl / "tmux.conf").string(), "new-session", "-d", "-s", "z", "-x",
                      std::to_string(t.cols), "-y", std::to_string(t.rows), "-c", t.dir.string(), "sh " +
                      quote((t.ctl / "run.sh").string())});
    if (r.status != 0) {
        t.err = "tmux new-session failed: " + r.out;
        return false;
    }
    // Set before the title is awaited, since waitexit() gives up at once on a run that is not
    // live.
    t.live = true;
    if (o.waitstart && !waitfor(t, "KOLP Installation", 10000ms)) {
        t.err = "the title never showed; screen:\n" + screen(t);
        return false;
    }
    return true;
}

void resize(tmuxrun_t &t, int cols, int rows)
{
    tmux(t, {"resize-window", "-t", "z", "-x", std::to_string(cols), "-y", std::to_string(rows)});
    // rows() and cells() shape their results by these sizes, so they have to follow the terminal.
    t.rows = rows;
    t.cols = cols;
}

void sendkeys(tmuxrun_t &t, const std::vector<std::string> &keys)
{
    // The list comes right after the target, so an option at its head works too: sendmouse() puts
    // -H there to send hex bytes.
    std::vector<std::string> args = {"send-keys", "-t", "z"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(t, args);
}

void sendkeys(tmuxrun_t &t, std::initializer_list<std::string> keys)
{
    // The explicit vector selects the other overload; passing keys on as it is would call this one
    // again.
    sendkeys(t, std::vector<std::string>(keys));
}

void sendtext(tmuxrun_t &t, std::string_view text)
{
    // -l turns off the lookup of key names, so the text "Enter" is typed as five letters.
    if (!text.empty())
        tmux(t, {"send-keys", "-t", "z", "-l", std::string(text)});
}

void backspaces(tmuxrun_t &t, int n)
{
    // The guard also keeps a negative n from turning into a huge count in the cast.
    if (n > 0)
        sendkeys(t, std::vector<std::string>(static_cast<std::size_t>(n), "BSpace"));
}

std::vector<std::string> rows(tmuxrun_t &t)
{
    auto r = tmux(t, {"capture-pane", "-p", "-N", "-t", "z"});
    std::vector<std::string> out;
    std::istringstream in(r.out);
    std::string line;
    const auto nrows = static_cast<std::size_t>(t.rows), ncols = static_cast<std::size_t>(t.cols);
    while (std::getline(in, line) && out.size() < nrows) {
        std::size_t chars = 0;
        // Counts every byte except UTF-8 continuation bytes, so the padding goes by characters: a
        // line holding just "é" is two bytes but one character, and gets 79 blanks at 80 columns.
        for (char c : line)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (chars < ncols)
            line.append(ncols - chars, ' ');
        out.push_back(line);
    }
    // Missing lines become blank rows, so callers can index any row below t.rows.
    out.resize(nrows, std::string(ncols, ' '));
    return out;
}

std::string screen(tmuxrun_t &t)
{
    std::string s;
    for (const auto &r : rows(t))
        s += r + "\n";
    return s;
}

std::string capturecolour(tmuxrun_t &t) { return tmux(t, {"capture-pane", "-p", "-e", "-N", "-t", "z"}).out; }

namespace {

// Applies one colour sequence to the pen that later cells copy. No parameters at all means a full
// reset, as a single 0 does; codes not listed are ignored.
void sgr(cell_t &pen, const std::vector<int> &p)
{
    if (p.empty()) {
        pen = cell_t{};
        return;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        // Moves i past the colour's own parameters, or the 5 in 38;5;196 would be taken for blink.
        // Bit 24 marks direct colours, so RGB black differs from palette index 0: 38;2;255;128;0
        // gives 0x1FF8000.
        auto extended = [&](int &slot) {
            if (i + 2 < p.size() && p[i + 1] == 5) {
                slot = p[i + 2];
                i += 2;
            } else if (i + 4 < p.size() && p[i + 1] == 2) {
                slot = 0x1000000 | (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
                i += 4;
            }
        };
        if (v == 0)
            pen = cell_t{};
        else if (v == 1)
            pen.bold = true;
        else if (v == 5)
            pen.blink = true;
        else if (v == 7)
            pen.reverse = true;
        else if (v == 22)
            pen.bold = false;
        else if (v == 25)
            pen.blink = false;
        else if (v == 27)
            pen.reverse = false;
        else if (v >= 30 && v <= 37)
            pen.fg = v - 30;
        else if (v == 38)
            extended(pen.fg);
        else if (v == 39)
            pen.fg = -1;
        else if (v >= 40 && v <= 47)
            pen.bg = v - 40;
        else if (v == 48)
            extended(pen.bg);
        else if (v == 49)
            pen.bg = -1;
        else if (v >= 90 && v <= 97)
            pen.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107)
            pen.bg = v - 100 + 8;
    }
}

} // namespace

grid_t cells(tmuxrun_t &t)
{
    grid_t g;
    std::istringstream in(capturecolour(t));
    std::string line;
    // Declared outside the line loop, so colours set on one line still hold on the next until a
    // sequence changes them.
    cell_t pen;
    const auto nrows = static_cast<std::size_t>(t.rows), ncols = static_cast<std::size_t>(t.cols);
    while (std::getline(in, line) && g.size() < nrows) {
        std::vector<cell_t> row;
        for (std::size_t i = 0; i < line.size();) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            if (c == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
                std::size_t j = i + 2;
                std::vector<int> params;
                int cur = -1;
                while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == ';' ||
                                           line[j] == ':')) {
                    if (line[j] == ';' || line[j] == ':') {
                        // An omitted parameter before a separator counts as 0. Colons separate
                        // like semicolons, so both spellings of extended colours parse alike.
                        params.push_back(cur < 0 ? 0 : cur);
                        cur = -1;
                    } else {
                        cur = (cur < 0 ? 0 : cur * 10) + (line[j] - '0');
                    }
                    ++j;
                }
                if (cur >= 0)
                    params.push_back(cur);
                if (j < line.size() && line[j] == 'm')
                    sgr(pen, params);
                // Skips the final byte too; sequences ending in anything but m are dropped without
                // touching the pen.
                i = j + 1;
                continue;
            }
            // The lead byte gives the character's length: "│" is E2 94 82, so n is 3 and the three
            // bytes fill one cell.
            std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            cell_t cell = pen;
            cell.ch = line.substr(i, n);
            row.push_back(cell);
            i += n;
        }
        row.resize(ncols); // tmux leaves out the blank cells at the end
        g.push_back(std::move(row));
    }
    g.resize(nrows, std::vector<cell_t>(ncols));
    return g;
}

int pcattr(const cell_t &c)
{
    // ANSI colour order (red first) against the PC's (blue first).
    static constexpr int topc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Swaps the red and blue bits and keeps the brightness bit: ANSI 12, bright blue, becomes 1 |
    // 8 = 9. Direct colours lie above 15 and so give -1 as well.
    auto pc = [](int ansi, int dflt) -> int {
        if (ansi < 0)
            return dflt;
        if (ansi > 15)
            return -1;
        return topc[ansi & 7] | (ansi & 8);
    };
    int fg = pc(c.fg, 7);
    int bg = pc(c.bg, 0);
    if (fg < 0 || bg < 0)
        return -1;
    // Brightness is added before the swap, so it travels with the foreground colour: a bold,
    // reversed cell in default colours gives 0xF0.
    if (c.bold)
        fg |= 8;
    if (c.reverse)
        std::swap(fg, bg);
    // Black on light grey gives 7 << 4 | 0 = 0x70, the value waitbar() looks for. Blink and a
    // bright background share bit 7, so the result does not tell them apart.
    return (c.blink ? 0x80 : 0) | (bg & 0x0F) << 4 | fg;
}

bool waitfor(tmuxrun_t &t, std::string_view text, ms timeout)
{
    // Rows are joined by line feeds, so a phrase wrapped onto a second row is not found;
    // waituntil() with flat() can match it.
    return poll_until(timeout, [&] { return screen(t).find(text) != std::string::npos; });
}

bool waitrow(tmuxrun_t &t, int row, std::string_view text, ms timeout)
{
    return poll_until(timeout, [&] {
        auto r = rows(t);
        // A row outside the screen never matches and simply runs into the time-out.
        return row >= 0 && row < static_cast<int>(r.size()) &&
               r[static_cast<std::size_t>(row)].find(text) != std::string::npos;
    });
}

bool waituntil(tmuxrun_t &t, const std::function<bool(const std::vector<std::string> &)> &pred, ms timeout)
{
    return poll_until(timeout, [&] { return pred(rows(t)); });
}

bool waitgone(tmuxrun_t &t, std::string_view text, ms timeout)
{
    // True at once if the text has not appeared yet, so wait for it to show before waiting for it
    // to go.
    return poll_until(timeout, [&] { return screen(t).find(text) == std::string::npos; });
}

bool ended(tmuxrun_t &t) { return fs::exists(t.ctl / "status"); }

std::optional<int> waitexit(tmuxrun_t &t, ms timeout)
{
    if (!t.live || !poll_until(timeout, [&] { return ended(t); }))
        return std::nullopt;
    auto s = readfile(t.ctl / "status");
    if (!s)
        return std::nullopt;
    return std::atoi(s->c_str());
}

std::string sttyafter(tmuxrun_t &t) { return readfile(t.ctl / "stty").value_or(""); }

termflags_t termflags(tmuxrun_t &t)
{
    auto r = tmux(t, {"display-message", "-p", "-t", "z", "#{alternate_on} #{cursor_flag} #{cursor_x} #{cursor_y}"});
    termflags_t f;
    int alt = 0, cur = 0;
    // The flags are set only when all four numbers parse: "0 1 12 24" means main screen, cursor
    // shown, column 12, row 24.
    if (std::sscanf(r.out.c_str(), "%d %d %d %d", &alt, &cur, &f.x, &f.y) == 4) {
        f.alternate = alt == 1;
        f.cursor = cur == 1;
    }
    return f;
}

bool restored(tmuxrun_t &t, std::string *why)
{
    std::string w;
    if (!ended(t))
        w = "the program has not ended";
    else {
        auto f = termflags(t);
        std::string st = " " + sttyafter(t) + " ";
        auto has = [&](const char *flag) {
            // The blank in front keeps -icanon from passing for icanon, the one behind keeps echoe
            // from passing for echo. The second form finds a flag that ends its line.
            std::string f1 = std::string(" ") + flag + " ", f2 = std::string(" ") + flag + "\n";
            return st.find(f1) != std::string::npos || st.find(f2) != std::string::npos;
        };
        if (f.alternate)
            w = "still on the alternate screen";
        else if (!f.cursor)
            w = "the cursor is still hidden";
        else if (!has("icanon") || !has("echo"))
            w = "the tty modes were not restored: " + st;
    }
    // Written on success too, where it becomes empty; otherwise it names the first problem found.
    if (why)
        *why = w;
    return w.empty();
}

std::optional<std::string> readfile(const fs::path &p) { return testcommon::readfile(p); }

bool putfile(const fs::path &p, std::string_view bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out write errors that buffering would hide; a failed open also ends up
    // as false here.
    return static_cast<bool>(out.flush());
}

bool freeze(tmuxrun_t &t, const fs::path &p, bool on)
{
    if (runcmd({"chattr", on ? "+i" : "-i", p.string()}).status != 0)
        return false;
    // Making a file mutable again leaves its entry in the list, so the destructor just clears the
    // flag once more.
    if (on)
        t.frozen.push_back(p);
    return true;
}

} // namespace e2e
