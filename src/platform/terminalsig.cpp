// The terminal backend's signal side: the terminal given back on every
// signal that ends the program, given back on a stop and taken again on a
// continue, a resize noted for the key wait. Everything here may run inside
// a signal handler: async-signal-safe calls only, and only the fixed
// storage of termstate.sig.
#include "platform/platform.h"
#include "platform/terminalstate.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

termstate_t termstate;

namespace {

sigstate_t &sg = termstate.sig;

// Signals whose default action ends the process, besides the real-time ones.
constexpr int fatalsigs[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

template <class F> void eachfatal(F f)
{
    for (int sig : fatalsigs)
        f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        f(sig);
}

// Raised by the processor for the instruction that runs; it raises them
// again by itself when that instruction runs again.
bool faultsig(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

long long nowms()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void wake()
{
    char b = 1;
    if (write(sg.wakepipe[1], &b, 1) < 0) {
        // the pipe is full: a wake-up is already waiting
    }
}

// Gives the terminal back if it is in our modes. Run with every signal
// held off: a second signal (Ctrl-C twice, or a kill after a stop) must not
// end the program half way through the restore string.
void restoreraw()
{
    if (!sg.active)
        return;
    sg.active = 0;
    termwrite(sg.restorebuf, sg.restorelen, deadlinein(RESTOREWAITMS));
    tcflush(STDIN_FILENO, TCIFLUSH); // what was typed for us is no command for the shell
    tcsetattr(STDIN_FILENO, TCSANOW, &sg.savedin);
    if (sg.outseparate)
        tcsetattr(STDOUT_FILENO, TCSANOW, &sg.savedout);
}

// Takes the terminal again after a stop (ours, or SIGSTOP, after which the
// shell may have set its own modes). The key wait then looks at the size
// and redraws everything.
void retake()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &sg.rawin);
    if (sg.outseparate)
        tcsetattr(STDOUT_FILENO, TCSANOW, &sg.rawout);
    termwrite(sg.initbuf, sg.initlen, deadlinein(RESTOREWAITMS));
    sg.active = 1;
    sg.resized = 1;
    wake();
}

void onfatal(int sig, siginfo_t *info, void *)
{
    bool fault = faultsig(sig) && info && info->si_code > 0;
    if (sg.ignoredatstart[sig]) {
        // Caught only so that a real fault, or abort(), gives the terminal
        // back; sent from elsewhere it stays ignored.
        bool ownabort = sig == SIGABRT && info && info->si_code <= 0 && info->si_pid == getpid();
        if (!fault && !ownabort) {
            sigaction(sig, &sg.fatalact, nullptr); // the handler was reset on entry
            return;
        }
    }
    if (void (*fn)() = sighook())
        fn();
    restoreterminal();
    // Whoever handled the signal before us (the default action, or a
    // sanitizer's report) gets it now. A fault comes back by itself when
    // the instruction runs again, with its true details.
    sigaction(sig, &sg.oldact[sig], nullptr);
    if (!fault)
        raise(sig);
}

// SIGTSTP: the terminal is given back, then the program stops as the
// signal would stop it; SIGCONT's handler takes the terminal again.
void onstop(int)
{
    int saved = errno;
    restoreterminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP); // stopped here until continued
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &sg.stopact, nullptr);
    // A group no shell controls (an orphan) is not stopped: nothing
    // continues it, so the terminal is taken again here.
    if (!sg.active && sg.running)
        retake();
    errno = saved;
}

void oncont(int)
{
    int saved = errno;
    if (sg.running)
        retake();
    errno = saved;
}

void onwinch(int)
{
    int saved = errno;
    sg.resized = 1;
    wake();
    errno = saved;
}

[[noreturn]] void onterminate()
{
    restoreterminal();
    if (sg.oldterminate)
        sg.oldterminate();
    std::abort();
}

} // namespace

long long deadlinein(int ms) { return nowms() + ms; }

// Output goes through `sigout`, a description of the terminal of our own
// that never blocks, so that the wait for room is ours and bounded:
// switching standard output itself to non-blocking would switch the
// shell's too, and a second signal arriving meanwhile could end the
// program before it switched back. Without one, standard output is
// written once poll says there is room, which a terminal taking less than
// the rest can still hold up.
void termwrite(const char *buf, std::size_t len, long long deadline)
{
    const int fd = sg.sigout >= 0 ? sg.sigout : STDOUT_FILENO;
    std::size_t off = 0;
    bool room = sg.sigout >= 0; // try at once; poll only when it is full
    while (off < len) {
        if (!room) {
            long long left = deadline - nowms();
            struct pollfd p = {fd, POLLOUT, 0};
            int n = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
            if (n == 0)
                break; // the terminal did not take it in time
            if (n < 0 && errno != EINTR)
                break;
            if (n < 0)
                continue;
        }
        ssize_t w = write(fd, buf + off, len - off);
        if (w > 0) {
            off += static_cast<std::size_t>(w);
            room = sg.sigout >= 0;
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            room = false;
        } else {
            break; // hung up, or failed: nothing more can go out
        }
    }
}

void restoreterminal()
{
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    restoreraw();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void installhandlers()
{
    stack_t ss{};
    ss.ss_sp = sg.stack;
    ss.ss_size = sizeof sg.stack;
    sg.ownstack = sigaltstack(&ss, &sg.oldstack) == 0;
    sg.fatalact = {};
    sg.fatalact.sa_sigaction = onfatal;
    sigemptyset(&sg.fatalact.sa_mask);
    sg.fatalact.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND | SA_ONSTACK;
    eachfatal([](int sig) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        sg.ignoredatstart[sig] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        // Started with it ignored (nohup, a background job): left so, but
        // for the faults and abort(), which end the program all the same.
        if (sg.ignoredatstart[sig] && !faultsig(sig) && sig != SIGABRT)
            return;
        sigaction(sig, &sg.fatalact, &sg.oldact[sig]);
        sg.installed[sig] = true;
    });

    sg.stopact = {};
    sg.stopact.sa_handler = onstop;
    sigemptyset(&sg.stopact.sa_mask);
    sg.stopact.sa_flags = SA_RESTART | SA_ONSTACK;
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) {
        sigaction(SIGTSTP, &sg.stopact, &sg.oldact[SIGTSTP]);
        sg.installed[SIGTSTP] = true;
    }
    // SIGCONT continues the program whatever its action; the handler is
    // needed to take the terminal again, so it is set even where ignored.
    struct sigaction sa {};
    sa.sa_handler = oncont;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(SIGCONT, &sa, &sg.oldcont);

    sa.sa_handler = onwinch;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &sg.oldwinch);
    sg.oldterminate = std::set_terminate(onterminate);
    sg.handlers = true;
}

void removehandlers()
{
    if (!sg.handlers)
        return;
    sg.handlers = false;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sg.installed[sig]) {
            sigaction(sig, &sg.oldact[sig], nullptr);
            sg.installed[sig] = false;
        }
    sigaction(SIGCONT, &sg.oldcont, nullptr);
    sigaction(SIGWINCH, &sg.oldwinch, nullptr);
    std::set_terminate(sg.oldterminate);
    if (sg.ownstack) {
        sigaltstack(&sg.oldstack, nullptr);
        sg.ownstack = false;
    }
}

void gone()
{
    if (void (*fn)() = sighook())
        fn();
    restoreterminal();
    std::_Exit(1);
}
