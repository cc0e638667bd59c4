// The terminal's modes as the console makes them on POSIX systems, and the
// modes it found there, its bases, by which it tells its own modes from
// other programs'. Plain functions of termios values: no system call, safe
// in a signal handler, and open to a test's every question.
#pragma once

#include <termios.h>

// What the program wants of the terminal: its base, a mode it found there
// (to leave the terminal as it was), or, made from the base, keys held or
// raw input for the key wait.
enum Mode : int { base_mode, held_mode, raw_mode, mode_count };

// Keys are kept exactly as typed until the wait reads them: no echo, no line
// editing (which would swallow BackSpace or Ctrl+U), no translation of CR.
// Signal keys and flow control still work. A read returns at the first
// byte (VMIN 1), whatever VTIME says; 1 there marks the mode as ours, as a
// program that reads keys one by one (a pager) sets 0: a mode that it makes
// from one of ours is never taken for ours.
termios with_keys_held(termios mode);

// Raw input: on top of that, no signal keys (Ctrl+C, Ctrl+Z, Ctrl+\), no
// flow control (Ctrl+S, Ctrl+Q) and no special treatment of a break.
// Output is left alone.
termios raw(termios mode);

// `mode` made from `base`: the base itself, or keys held or raw from it.
termios made_from(const termios& base, Mode mode);

// A mode found on the terminal, and the modes made from it as the terminal
// keeps them (a terminal may not keep every flag): made[base_mode] is the
// base itself.
struct Base {
    termios made[mode_count];
};

// Newest first. A few are enough: each program of a job that sets a mode
// over ours adds one, and the oldest is the user's own.
struct Bases {
    static constexpr int kept = 4;
    Base list[kept];
    int count = 0;
};

// The newest base that `mode` is, or was made from: -1 for another
// program's mode, or one not seen yet. The newest wins: keys held made from
// the user's mode and made from another program's keys-held mode are the
// same bytes.
int base_of(const Bases& bases, const termios& mode);

// `found` becomes the newest base (moved up, if it is one already); with
// all places taken, the oldest is forgotten.
void remember_base(Bases& bases, const termios& found);

// The terminal kept `kept` when base `base`'s `mode` was set: taken as that
// mode from now on while it is still a mode of the kind set, so that one
// that another program set meanwhile is not taken for ours.
void note_kept(Bases& bases, int base, Mode mode, const termios& kept);
