#include "console/posix/terminal_signals_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

// Those whose default action ends the process. SIGKILL cannot be caught:
// it leaves the terminal as it is.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef __linux__
    SIGSTKFLT, SIGPWR,
#endif
};

// Those whose default action stops the process; SIGSTOP cannot be caught.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// All the signals we handle. Each handler runs with all of them blocked, so
// that no other one can come in between; the main code blocks them while it
// changes what the handlers read.
sigset_t guarded;

TerminalGuard the_guard{};

// Takes the signal's default action: the signal is blocked while its
// handler runs, so it waits until it is let through here.
void act_by_default(int number) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(number, &by_default, nullptr);
    std::raise(number);
    // raise() returns at once, the signal being blocked: the unblock below
    // delivers it, and gets past it only when the process is continued
    // after a stop. cppcheck takes raise() for a function that never
    // returns.
    // cppcheck-suppress unreachableCode
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
}

void install(int number, void (*handler)(int));

// Gives the terminal back and ends the process: no other handler can run
// before the end.
void end_in_base_mode(int number) {
    the_guard.before_ending();
    act_by_default(number);
}

void stop_in_base_mode(int number) {
    const int saved_errno = errno;
    the_guard.before_stopping();
    act_by_default(number);
    // Continued, or the stop was discarded (a process group without a
    // parent in the session, which no one could continue, is not stopped).
    install(number, stop_in_base_mode);
    the_guard.after_continuing();
    errno = saved_errno;
}

void continue_in_mode(int /*number*/) {
    const int saved_errno = errno;
    the_guard.after_continuing();
    errno = saved_errno;
}

void install(int number, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    action.sa_mask = guarded;
    sigaction(number, &action, nullptr);
}

// Every signal we handle, with its handler.
template <typename Each>
void for_each_guarded_signal(Each each) {
    for (const int number : ending_signals) each(number, end_in_base_mode);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) each(number, end_in_base_mode);
#endif
    for (const int number : stopping_signals) each(number, stop_in_base_mode);
    each(SIGCONT, continue_in_mode);
}

void end_normally() { the_guard.before_ending(); }

}  // namespace

void guard_terminal_mode(const TerminalGuard& guard) {
    the_guard = guard;
    // Each handler blocks all of them: the set is whole before the first is installed.
    sigemptyset(&guarded);
    for_each_guarded_signal([](int number, void (*)(int)) { sigaddset(&guarded, number); });
    for_each_guarded_signal(install);
    std::atexit(end_normally);
}

void hold_off_guarded_signals(sigset_t& before) { sigprocmask(SIG_BLOCK, &guarded, &before); }

void let_guarded_signals_in(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }
