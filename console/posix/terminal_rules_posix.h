// Whose the terminal's mode is, what the console sets, and when it reads:
// the rules by which the key wait shares the terminal with the shell and
// with the other programs of its job (`towertime | less`, or a password
// prompt in `towertime | sudo tee FILE`). Pure functions of what a look at
// the terminal showed: the system calls are posix/terminal_posix.cpp's.
#pragma once

#include <termios.h>

#include <cstdint>

#include "console/posix/terminal_modes_posix.h"

// What one look at the terminal showed.
struct Look {
    termios mode;           // the terminal's mode
    bool in_front;          // our process group is the terminal's foreground
    bool output_in_pipe;    // our standard output goes into a pipe: another program of the job may read the terminal
    bool keys_left_unread;  // keys have lain in the terminal's queue unread for a while (see UnreadKeys)
};

enum class Whose {
    ours,              // one of our bases, or made from one
    another_programs,  // a program of the job that reads the terminal: its keys are its own
    users,             // the user's, or one that no program reads by now: a new base
};

// Whose `look.mode` is. With our output in a pipe, a mode without echo
// belongs to another program of the job that reads the terminal: keys one
// by one (a pager) or a line (a password prompt), which would break should
// we set raw input over it. Where keys lie unread all the same, no program
// reads them: the mode is the user's (set before towertime started, say),
// and the wait may take it up.
Whose whose_mode(const Bases& bases, const Look& look);

// What one look leads to.
struct Step {
    bool write = false;  // set `mode` on the terminal
    termios mode{};
    int base = -1;                // the base that `mode` is made from
    bool in_wanted_mode = false;  // the terminal is in the mode wanted, once `mode` is set
};

// The step towards `wanted`. Only in front: a background process may not
// set the mode. To give the terminal back (base_mode), a mode of ours goes
// back to its base, and any other stays. To take it up, ours is made from
// its base, the user's becomes the newest base and is made from, and
// another program's stays, so that nothing is set over it.
Step next_step(Bases& bases, Mode wanted, const Look& look);

// Whether the wait reads now: only with the terminal in its raw mode, where
// every key is its own; or in the background, where the read stops the
// process (SIGTTIN), as a background reader is stopped.
bool may_read(bool in_wanted_mode, bool in_front);

// Keys left unread: a program that reads the terminal takes its keys within
// a moment of their coming; keys that lie in its queue for a second are
// nobody's. A rule at a human's scale, which no program's speed decides.
inline constexpr std::int64_t unread_for_ms = 1000;

struct UnreadKeys {
    int queued = 0;             // bytes in the terminal's queue at the last look
    std::int64_t since_ms = 0;  // since when none of them has been read
};

// Notes that `queued` bytes lie in the terminal's queue at `now_ms`;
// whether the oldest of them have lain there unread_for_ms or longer.
bool keys_left_unread(UnreadKeys& keys, int queued, std::int64_t now_ms);
