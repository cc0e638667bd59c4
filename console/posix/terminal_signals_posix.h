// The terminal's mode through every signal that ends or stops the process,
// or continues it: the console's handlers, and the signals held off while
// the main code changes what they read.
#pragma once

#include <signal.h>

// What the handlers do; each must be safe in a signal handler.
struct TerminalGuard {
    void (*before_ending)();     // the process is about to end: the terminal back as it was
    void (*before_stopping)();   // about to stop: the same, for the shell
    void (*after_continuing)();  // continued: the terminal taken up again
};

// Installs the handlers, for the signals still at their default action (what
// the process ignores, SIGHUP under nohup say, or handles otherwise stays as
// it is), and `before_ending` at exit too.
void guard_terminal_mode(const TerminalGuard& guard);

// The handlers' signals held off, and let in again as `before` had them.
void hold_off_guarded_signals(sigset_t& before);
void let_guarded_signals_in(const sigset_t& before);
