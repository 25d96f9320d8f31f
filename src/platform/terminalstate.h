// The running terminal's state, for the two files of the terminal backend
// only: terminal.cpp (start, stop, drawing, keys, the size wait) and
// terminalsig.cpp (the signal handlers and the restore). Everything the
// backend knows between terminal_start and terminal_stop is in the one
// record `termstate`, so that what a signal handler may see is written down in
// one place rather than spread over loose variables.
#pragma once

#include "platform/keydecode.h"
#include "platform/screenout.h"

#include <csignal>
#include <cstddef>
#include <exception>
#include <string>
#include <termios.h>

constexpr std::size_t RESTOREMAX = 512;
constexpr std::size_t INITMAX = 1024; // room for the modes and a title of 200 bytes

// How long giving the terminal back (or taking it again) may wait for a
// terminal slow to read, in all. A terminal that has not taken the restore
// by then is left; one that hung up is left at once.
constexpr int RESTOREWAITMS = 2000;

// What the signal handlers read and write, in fixed storage. terminal_start
// fills it before it installs the handlers and terminal_stop empties it
// after it has removed them, so that no handler ever sees it half made;
// while they are installed only the three flags change, each one
// sig_atomic_t that the handlers and the program both write.
struct sigstate_t {
    char restorebuf[RESTOREMAX]; // what gives the terminal back
    std::size_t restorelen = 0;
    char initbuf[INITMAX]; // what takes it again after a stop
    std::size_t initlen = 0;
    struct termios savedin, savedout; // as the terminal was before we took it
    struct termios rawin, rawout;     // as we run it
    bool outseparate = false;         // standard output is another terminal than standard input
    int wakepipe[2] = {-1, -1};       // wakes the key wait for a resize or a continue
    int sigout = -1;                  // the terminal opened anew, non-blocking, for termwrite
    volatile sig_atomic_t active = 0;  // the terminal is in our modes now
    volatile sig_atomic_t running = 0; // between start and stop, stopped or not
    volatile sig_atomic_t resized = 0; // the size, or the whole screen, must be looked at again
    // The handlers there were before ours, and which signals have ours.
    struct sigaction oldact[NSIG];
    bool installed[NSIG];
    bool ignoredatstart[NSIG];
    struct sigaction fatalact, stopact;
    struct sigaction oldwinch, oldcont;
    std::terminate_handler oldterminate = nullptr;
    // The handlers run on a stack of their own, so that a stack overflow too
    // gives the terminal back.
    alignas(16) char stack[128 * 1024];
    stack_t oldstack;
    bool ownstack = false;
    bool handlers = false; // ours are installed
};

// The whole of the running backend. The first part only the program
// touches (the handlers never do); `sig` is what the handlers share.
struct termstate_t {
    // Asked for before the start (--no-mouse, the window's title).
    bool wantmouse = true;
    std::string title; // "" for none
    int theme = 0;     // how attributes are shown: THEME_NORMAL, _MONO or _CONTRAST (platform/theme.h)
    // What terminfo and the locale say, learnt at start.
    outcaps_t caps;
    std::string cupcap; // terminfo's cursor address, for cells beyond the picture
    int escdelay = 50;  // ESCDELAY, in milliseconds
    bool mono = false;  // the terminal has no colours: the BIOS says mode 7
    // The screen as the terminal shows it, and the keys as they come.
    outstate_t out;
    keydecoder_t kd;
    bool toosmall = false; // the size message stands instead of the picture
    bool started = false;
    bool atexitdone = false; // terminal_stop is registered to run at exit
    sigstate_t sig;
};
extern termstate_t termstate;

// Writes `buf` to the terminal, waiting for room at most until `deadline`
// (from deadlinein); what cannot go out by then is given up, and so is the
// rest after an error. Async-signal-safe.
void termwrite(const char *buf, std::size_t len, long long deadline);
// The monotonic clock `ms` from now, for termwrite. Async-signal-safe.
long long deadlinein(int ms);

// Gives the terminal back if it is in our modes: the restore string in
// full (waiting for a terminal slow to read it at most RESTOREWAITMS),
// then its settings, with what was typed for us dropped. Every signal is
// held off meanwhile, so that one arriving acts on a terminal already
// given back. Async-signal-safe; the one restore of every way out.
void restoreterminal();

// Our handlers for every signal that ends the program, for stop, continue
// and resize; and the old ones back. removehandlers does nothing where none
// are installed.
void installhandlers();
void removehandlers();

// The terminal hung up or failed: the hook runs, the terminal is given back
// as far as it can be, and the program ends with status 1.
[[noreturn]] void gone();
