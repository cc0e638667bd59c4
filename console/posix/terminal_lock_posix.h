// The lock that every program of ours takes around a look at the terminal
// and the setting of its mode: two of ours in one job (`towertime |
// towertime`) each look and then set, and between the two the other's mode
// could be lost. The lock is on the terminal's own device (/dev/pts/3, say),
// which only the terminal's owner can open; /dev/tty is one file for every
// terminal of the machine, and a lock on it would be one lock for every user.
#pragma once

// What a look does when the lock is not free at once.
enum LockUse : int {
    wait_for_lock,   // waits for it, a moment at most, then goes on without it
    skip_if_locked,  // does not look: the timed solve waits for nothing, and its next print looks again
};

// Opens the terminal's device, through a standard stream that is our
// terminal; without one there is no lock, and every look goes on without it.
void open_terminal_lock();

enum class Locked {
    taken,    // release it after the look
    without,  // look without it: there is none, or it is taken elsewhere for longer than a moment
    skip,     // do not look (skip_if_locked)
};

// Takes the lock as `use` says. Safe in a signal handler.
Locked take_terminal_lock(LockUse use);

void release_terminal_lock();
