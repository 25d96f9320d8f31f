// End-to-end harness: runs zavuzed in a real terminal, a detached tmux
// session on a socket of its own (80 x 25 unless asked otherwise,
// LANG=C.UTF-8, TERM=xterm-256color), in a scratch directory.
//
// Typical use:
//
//     e2e::tmuxrun_t t;
//     ASSERT_TRUE(e2e::start(t, {.cfg = "BBS = My Board\r\n"})) << t.err;
//     e2e::sendkeys(t, {"Enter"});
//     ASSERT_TRUE(e2e::waitfor(t, "Edit BBS name")) << e2e::screen(t);
//     e2e::sendkeys(t, {"F10"});
//     ASSERT_EQ(e2e::waitexit(t), 0);
//     auto cfg = e2e::readfile(t.dir / "KOLP.CFG");
//
// Every wait is bounded. The destructor kills the tmux server and removes
// the scratch directories (set ZAVUZED_E2E_KEEP=1 to keep them).
#pragma once

#include "common/pty.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

constexpr int ROWS = 25; // the size a run starts with unless told otherwise
constexpr int COLS = 80;

// How to start the program.
struct runopts_t {
    std::optional<std::string> cfg;      // bytes of KOLP.CFG in the scratch dir; absent: no file
    std::optional<std::filesystem::perms> cfgmode; // its permissions, when not the default
    std::vector<std::string> env;        // extra "NAME=value" entries for the program
    std::string path = "/usr/bin:/bin";  // its PATH (where KOLP.CFG is searched after the cwd)
    std::string runas;                   // user to run the program as (setpriv); empty: ourselves
    std::vector<std::string> args;       // command-line arguments
    std::string bin;                     // the program; empty: the zavuzed of this build
    bool waitstart = true;               // start() waits until the title row shows
    int rows = ROWS, cols = COLS;        // the terminal's size at start
};

// One run. Not copyable; the destructor ends the session.
struct tmuxrun_t {
    std::string socket;          // tmux -L name
    std::filesystem::path dir;   // the program's working directory (scratch)
    std::filesystem::path ctl;   // the harness's own files (status, stty, tmux.conf)
    std::string err;             // why start() failed
    bool live = false;
    int rows = ROWS, cols = COLS; // the terminal's size now
    std::vector<std::filesystem::path> frozen; // made immutable through freeze()

    tmuxrun_t() = default;
    tmuxrun_t(const tmuxrun_t &) = delete;
    tmuxrun_t &operator=(const tmuxrun_t &) = delete;
    ~tmuxrun_t();
};

// True when tmux can be run at all; tests skip otherwise.
bool tmuxavailable();

// Skips the test where tmux is not installed.
#define NEED_TMUX()                                                                                                \
    do {                                                                                                           \
        NEED_PTY();                                                                                                \
        if (!e2e::tmuxavailable())                                                                                 \
            GTEST_SKIP() << "tmux is not installed";                                                               \
    } while (0)

// Makes the scratch dirs, writes KOLP.CFG if given and starts the program.
// False with the reason in t.err.
bool start(tmuxrun_t &t, const runopts_t &o = {});

// Resizes the terminal, as a sysop resizing the window; the program gets
// its SIGWINCH. Nothing is waited for.
void resize(tmuxrun_t &t, int cols, int rows);

// Sends keys by tmux key name: "Enter", "Escape", "F1", "F10", "Up",
// "Down", "Left", "Right", "BSpace", "PageUp", "IC", "DC", "C-f", "a" ...
void sendkeys(tmuxrun_t &t, std::initializer_list<std::string> keys);
void sendkeys(tmuxrun_t &t, const std::vector<std::string> &keys);
// Sends text literally (UTF-8), each character as typed.
void sendtext(tmuxrun_t &t, std::string_view text);
// Sends `n` Backspaces.
void backspaces(tmuxrun_t &t, int n);

// The screen as t.rows rows of t.cols characters (UTF-8), trailing blanks
// kept. Blank cells at a row's end that were cleared rather than written
// carry no colour in the capture: cells() gives them the default colours.
std::vector<std::string> rows(tmuxrun_t &t);

// The text of `rows` on one line, box sides and runs of blanks folded to
// one blank, so that a phrase a message window wrapped can be found.
inline std::string flat(const std::vector<std::string> &rows)
{
    std::string out;
    for (std::string line : rows) {
        for (std::size_t p; (p = line.find("│")) != std::string::npos;)
            line.replace(p, std::string("│").size(), " ");
        out += line + " ";
    }
    std::string squeezed;
    for (char c : out)
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ')
            squeezed += c;
    return squeezed;
}
inline std::string flat(tmuxrun_t &t) { return flat(rows(t)); }
// The same, joined with line feeds: handy in failure messages.
std::string screen(tmuxrun_t &t);
// The raw capture with colour escapes (capture-pane -e).
std::string capturecolour(tmuxrun_t &t);

// One cell as tmux holds it. Colours: -1 default, 0..255 palette index,
// 0x1000000 | rgb for direct colour.
struct cell_t {
    std::string ch = " "; // one UTF-8 character
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
};
using grid_t = std::vector<std::vector<cell_t>>; // [row][col]
grid_t cells(tmuxrun_t &t);
// The PC text attribute a cell shows, read back from the 16 ANSI colours
// (bold or 90-97 for the bright foregrounds, 100-107 for the bright
// backgrounds); -1 when the cell uses a colour outside those sixteen.
int pcattr(const cell_t &c);

// Waits until the screen contains `text` (UTF-8); false at the time-out.
bool waitfor(tmuxrun_t &t, std::string_view text, ms timeout = 5000ms);
// Waits until row `row` contains `text`.
bool waitrow(tmuxrun_t &t, int row, std::string_view text, ms timeout = 5000ms);
// Waits until `pred` holds for the screen's rows.
bool waituntil(tmuxrun_t &t, const std::function<bool(const std::vector<std::string> &)> &pred,
               ms timeout = 5000ms);
// Waits until the screen no longer contains `text`.
bool waitgone(tmuxrun_t &t, std::string_view text, ms timeout = 5000ms);

// Waits for the program to end; its exit status (128 + signal for a
// signal), or nothing at the time-out.
std::optional<int> waitexit(tmuxrun_t &t, ms timeout = 5000ms);
// True once the program has ended.
bool ended(tmuxrun_t &t);
// `stty -a` of the terminal right after the program ended.
std::string sttyafter(tmuxrun_t &t);
// The terminal modes tmux saw last: alternate screen, cursor shown, and
// where the cursor is (0-based).
struct termflags_t {
    bool alternate = false;
    bool cursor = false;
    int x = -1, y = -1;
};
termflags_t termflags(tmuxrun_t &t);
// True when, after the end, the terminal is back to normal: the alternate
// screen left, the cursor shown, and canonical input with echo again.
bool restored(tmuxrun_t &t, std::string *why = nullptr);

// Whole-file helpers.
std::optional<std::string> readfile(const std::filesystem::path &p);
bool putfile(const std::filesystem::path &p, std::string_view bytes);
// Makes `p` immutable (chattr +i) or mutable again; the destructor undoes
// what is left. False when the file system does not support it.
bool freeze(tmuxrun_t &t, const std::filesystem::path &p, bool on = true);

} // namespace e2e
