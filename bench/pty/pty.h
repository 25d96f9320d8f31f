// A program run in an 80 x 25 pseudo-terminal whose output is fed to a
// libvterm screen, so the harness sees what a real terminal would show and
// knows, to the microsecond, when each byte came back.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

constexpr int PTY_ROWS = 25;
constexpr int PTY_COLS = 80;

// One running program and the terminal it draws on.
struct ptysession_t {
    pid_t pid = -1;
    int fd = -1;     // pty master
    int pidfd = -1;  // readable once the child has exited
    VTerm *vt = nullptr;
    VTermScreen *vs = nullptr;
    std::string output;  // every byte the program sent
    std::string pending; // bytes the emulated terminal has to send back
    bool cursorvisible = true;
    bool hungup = false; // the slave side is closed (the child is gone)
    int status = -1;     // wait status once reaped
    double started = 0;  // clock at fork, in ms
};

// The bytes of one stretch of output that ended when the program went quiet.
struct burst_t {
    double first = -1; // clock of the first byte, ms (-1: none came)
    double last = -1;  // clock of the last byte, ms
    std::size_t bytes = 0;
    std::size_t from = 0; // offset of the burst in ptysession_t::output
};

// Monotonic clock in milliseconds.
double nowms();

// Starts argv[0] (searched on PATH) in `dir` on a fresh 80 x 25 pty with
// TERM=xterm-256color and a UTF-8 locale, ESCDELAY and the size variables
// removed. False, with a reason in `err`, when the pty or fork fails.
bool ptystart(ptysession_t &s, const std::vector<std::string> &argv, const std::string &dir,
              std::string &err);

// Reads until no byte has come for `quietms` after the first one, or for
// `firstms` before any came, or the program hung up.
burst_t ptyburst(ptysession_t &s, double quietms, double firstms);

// Sends the bytes the terminal sends for Down or Esc (in the cursor-key mode
// the program chose). Returns the clock just before the write.
double ptysenddown(ptysession_t &s);
double ptysendesc(ptysession_t &s);

// Waits up to `limitms` for the program to end, reading its output meanwhile.
// Returns the clock at which it ended, or -1 on timeout (it is then killed).
double ptywaitexit(ptysession_t &s, double limitms);

// Kills a program still running, reaps it and frees the terminal.
void ptyclose(ptysession_t &s);

// The text of screen row `row` as UTF-8, trailing blanks kept.
std::string ptyrowtext(const ptysession_t &s, int row);

// Whether cells `c1`..`c2` of `row` share one background that differs from
// the background at `beside`: how a highlight bar shows.
bool ptyisbar(const ptysession_t &s, int row, int c1, int c2, int beside);
