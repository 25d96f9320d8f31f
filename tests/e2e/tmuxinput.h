// Mouse reports and pastes for the end-to-end tests, on top of tmuxrun.
// The program asks tmux for both, so tmux passes a report on as the
// terminal would and brackets a paste as the terminal would.
#pragma once

#include "common/shell.h"
#include "e2e/tmuxrun.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// Runs `tmux <args>` (already quoted for sh) on the run's own server; its output.
inline std::string tmuxcmd(const tmuxrun_t &t, const std::string &args)
{
    std::string out = testcommon::runshell("tmux -L " + t.socket + " " + args + " 2>&1");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Single-quoted for sh.
inline std::string shquote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// An SGR mouse report on the 0-based terminal cell (row, col): `button` in
// xterm's numbering (0 the left button, 64 and 65 the wheel), as a press
// or a release. Sent as raw bytes, so tmux changes nothing in it.
inline void sendmouse(tmuxrun_t &t, int button, int row, int col, bool release = false)
{
    std::string seq = "\033[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
                      std::to_string(row + 1) + (release ? "m" : "M");
    std::vector<std::string> keys = {"-H"};
    for (unsigned char c : seq) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        keys.emplace_back(hex);
    }
    sendkeys(t, keys);
}

inline void click(tmuxrun_t &t, int row, int col)
{
    sendmouse(t, 0, row, col);
    sendmouse(t, 0, row, col, true);
}

inline void wheel(tmuxrun_t &t, bool down, int row = 10, int col = 40) { sendmouse(t, down ? 65 : 64, row, col); }

// Pastes `text` (UTF-8) as a terminal does: line feeds become carriage
// returns, and the paste is bracketed if the program asked for that.
inline void paste(tmuxrun_t &t, const std::string &text)
{
    tmuxcmd(t, "set-buffer -b zvpaste -- " + shquote(text));
    tmuxcmd(t, "paste-buffer -p -d -b zvpaste -t z");
}

// "11" while the program asks tmux for mouse reports with SGR coordinates.
inline std::string mouseflags(const tmuxrun_t &t)
{
    return tmuxcmd(t, "display-message -p -t z '#{mouse_standard_flag}#{mouse_sgr_flag}'");
}

// Waits until cell (row, col) shows the highlight bar (black on light grey).
inline bool waitbar(tmuxrun_t &t, int row, int col, ms timeout = 5000ms)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        grid_t g = cells(t);
        if (pcattr(g[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]) == 0x70)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace e2e
