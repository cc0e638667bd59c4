// The console on POSIX systems: keys read from the process's terminal. This
// file makes the system calls: it opens the terminal, looks at it and sets
// its mode, and reads a key. What a look leads to is decided by the rules
// of posix/terminal_rules_posix.h, and docs/terminal.md says how the
// terminal is shared with the shell and the other programs of the job.
//
// The key wait, from the top down:
//   wait_key         opens the terminal (once), reads one key, and sets
//                    the mode wanted before the wait again before it returns
//   read_key         the bytes of one key, through the key decoder, and no more
//   read_byte        one byte; each try first brings the terminal to raw
//                    mode, and reads only as may_read says: in that mode,
//                    or in the background, where the read stops the process
//   set_wanted_mode  the mode wanted from now on, and a try to bring the
//                    terminal to it at once (bring_terminal_to: under the
//                    lock of terminal_lock_posix.h when it can be had)
//   look_and_set     one look at the terminal, and the step that the rules
//                    take from it: a mode to set, or none
// The words: a base is a mode that a look found on the terminal and took
// for the user's, to give back (the newest counts); held is a base with
// keys held (no echo, no line editing: hold_keys's mode, so that keys typed
// during the solve wait for the wait); raw is a base with every key its own
// (the wait's mode, Ctrl+C a key); a look reads the terminal's mode, whether
// our job is in front, where our output goes and whether keys lie unread;
// whose a mode is (ours, another program's of the job, or the user's) is
// what the rules make of a look.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/platform.h"
#include "console/posix/helpers_posix.h"
#include "console/posix/terminal_lock_posix.h"
#include "console/posix/terminal_modes_posix.h"
#include "console/posix/terminal_rules_posix.h"
#include "console/posix/terminal_signals_posix.h"

namespace {

// ---------------------------------------------------------------------------
// Looking and setting

// The handlers read all of the state below and write wanted, bases, unread
// and look_at_print, so the main code changes those only with them held
// off (set_wanted_mode); it sets terminal_fd and output_in_pipe once each,
// a single write. Everything from here to the handlers' functions is safe
// in a handler: plain copies and comparisons, and no calls but tcgetattr,
// tcsetattr, tcgetpgrp, getpgrp, ioctl, clock_gettime, nanosleep, flock and
// sigprocmask, system calls that touch no lock or heap of the process's
// own.

volatile std::sig_atomic_t terminal_fd = -1;
volatile std::sig_atomic_t wanted = base_mode;
// Whether standard output goes into a pipe: 1 or 0, as note_where_output_goes
// found it while it was still open; -1 before.
volatile std::sig_atomic_t output_in_pipe = -1;
Bases bases;
// Keys in the terminal's queue, as the key wait's looks see them.
UnreadKeys unread;
// Whether each print looks at the terminal: keys are to be held, and the
// last look could not hold them (the job was in the background, or another
// of ours had the lock). A job brought to the foreground while it runs gets
// no signal for it (a shell continues only a stopped job), so the prints
// look until they hold the keys. Otherwise a print makes no call but its
// write: printing is part of the timed solve.
volatile std::sig_atomic_t look_at_print = 0;

void write_mode(const termios& mode) {
    while (tcsetattr(terminal_fd, TCSANOW, &mode) != 0) {
        if (errno != EINTR) return;
    }
}

// A background process may not set the mode: it belongs to the job in front.
bool in_front() { return tcgetpgrp(terminal_fd) == getpgrp(); }

// Whether keys have lain unread in the terminal's queue long enough to be
// nobody's. Only the key wait asks (taking up raw input): every other look
// leaves a mode of another program's be anyway.
bool keys_lie_unread(Mode mode) {
    if (mode != raw_mode) return false;
    int queued = 0;
    if (ioctl(terminal_fd, FIONREAD, &queued) != 0) queued = 0;
    return keys_left_unread(unread, queued, monotonic_ms());
}

// One look, and the step that the rules take from it. Whether the terminal
// is in `mode` now.
bool look_and_set(Mode mode) {
    Look look{};
    if (tcgetattr(terminal_fd, &look.mode) != 0) return false;
    look.in_front = in_front();
    look.output_in_pipe = output_in_pipe == 1;
    look.keys_left_unread = keys_lie_unread(mode);
    const Step step = next_step(bases, mode, look);
    if (step.write) {
        write_mode(step.mode);
        // Another program may set its own mode between our setting and our
        // reading back: what we read is taken for ours only while it is
        // still a mode of the kind we set.
        termios kept;
        if (mode != base_mode && tcgetattr(terminal_fd, &kept) == 0) note_kept(bases, step.base, mode, kept);
    }
    return step.in_wanted_mode;
}

// The one step: the look and the setting, holding the lock as `use` says.
// Doing it again changes nothing. Whether the terminal is in `mode` now.
bool bring_terminal_to(Mode mode, LockUse use = wait_for_lock) {
    if (terminal_fd < 0) return false;
    const Locked locked = take_terminal_lock(use);
    const bool brought = locked != Locked::skip && look_and_set(mode);
    if (locked == Locked::taken) release_terminal_lock();
    if (mode == wanted) look_at_print = (mode == held_mode && !brought) ? 1 : 0;
    return brought;
}

// From the main code: wants `mode` from now on, and brings the terminal to
// it. The handlers are held off meanwhile, since they read and write the
// same state. Whether the terminal is in `mode` now.
bool set_wanted_mode(Mode mode, LockUse use = wait_for_lock) {
    sigset_t before;
    hold_off_guarded_signals(before);
    wanted = mode;
    const bool brought = bring_terminal_to(mode, use);
    let_guarded_signals_in(before);
    return brought;
}

// ---------------------------------------------------------------------------
// What the signal handlers do

// Gives the terminal back; nothing sets a mode after it, at exit or at an
// ending signal.
void give_terminal_back() { set_wanted_mode(base_mode); }

void give_terminal_back_for_now() { bring_terminal_to(base_mode); }

// Continued, the process takes the terminal up again at once: keys typed
// during the solve must not be echoed. With its output in a pipe, though,
// a pager continues at the same moment and sets its own mode again; a look
// now could take the mode the shell has just put back for the pager's, and
// set ours over the pager's. There the wait's next look takes it up.
void take_up_when_continued() {
    if (output_in_pipe != 1) bring_terminal_to(static_cast<Mode>(wanted));
}

// ---------------------------------------------------------------------------
// The terminal

// The terminal itself, so that a redirected standard input does not answer.
// Reads never block (see read_byte); the flag is on our own open file, no
// other program's.
int open_terminal() {
    return kept_clear_of_standard_streams(open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
}

// On first use: opens the terminal and puts the handlers in place that give
// it back. Whether the process has a terminal.
bool open_terminal_and_guard_mode() {
    if (terminal_fd >= 0) return true;
    const int fd = open_terminal();
    if (fd < 0) return false;
    termios mode;
    if (tcgetattr(fd, &mode) != 0) {
        close(fd);
        return false;
    }
    open_terminal_lock();
    guard_terminal_mode({give_terminal_back, give_terminal_back_for_now, take_up_when_continued});
    terminal_fd = fd;
    return true;
}

// A program at the other end of a pipe may use the terminal too, as a pager
// does: a mode of ours that it found at its start would be the one it puts
// back when it quits, after we have gone.
bool output_to_pipe() {
    struct stat output {};
    return fstat(STDOUT_FILENO, &output) == 0 && (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode));
}

// Once, at the first of hold_keys and wait_key: towertime closes its output
// before the wait, so only the first can still tell.
void note_where_output_goes() {
    if (output_in_pipe < 0) output_in_pipe = output_to_pipe() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Reading a key

// A terminal sends the bytes of one key in a single burst. When nothing more
// arrives this long after an ESC, the Escape key itself was pressed.
constexpr int burst_gap_ms = 50;
constexpr int wait_forever = -1;
// How often the wait looks at the terminal's mode while no byte comes.
constexpr int look_again_ms = 50;

// The next byte, in raw mode, within `timeout_ms` (wait_forever: no limit);
// none when nothing came in time, the terminal hung up or a read failed.
// Another program of the job may set a mode of its own at any time, so each
// attempt looks first, and reads only as may_read says. No read blocks,
// since a blocking read would go on in whatever mode the terminal has by
// then.
std::optional<std::uint8_t> read_byte(int timeout_ms) {
    const std::int64_t give_up_at = monotonic_ms() + timeout_ms;
    for (;;) {
        const bool ours = set_wanted_mode(raw_mode);
        if (may_read(ours, in_front())) {
            std::uint8_t byte = 0;
            const ssize_t got = read(terminal_fd, &byte, 1);
            if (got == 1) return byte;
            // End of input (the terminal hung up) or an error.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return std::nullopt;
        }
        int look_within_ms = look_again_ms;
        if (timeout_ms != wait_forever) {
            const std::int64_t left = give_up_at - monotonic_ms();
            if (left <= 0) return std::nullopt;
            if (left < look_within_ms) look_within_ms = static_cast<int>(left);
        }
        if (!ours) {
            // Another program's keys wait for it, unread: look again later.
            sleep_ms(look_within_ms);
        } else if (wait_readable(terminal_fd, look_within_ms) < 0) {
            return std::nullopt;
        }
    }
}

// Reads the bytes of one key, and no more: what follows stays for the shell.
int read_key() {
    KeyDecoder decoder;
    std::optional<std::uint8_t> byte = read_byte(wait_forever);
    if (!byte) return key_none;
    for (;;) {
        const int key = key_decoder_feed(decoder, *byte);
        if (key != key_pending) return key;
        byte = read_byte(burst_gap_ms);
        if (!byte) return key_decoder_gap(decoder);
    }
}

}  // namespace

void hold_keys() {
    note_where_output_goes();
    if (output_in_pipe == 0 && open_terminal_and_guard_mode()) set_wanted_mode(held_mode);
}

void take_up_held_keys() {
    // Printing is part of the timed solve: it waits for no lock.
    if (look_at_print != 0) set_wanted_mode(static_cast<Mode>(wanted), skip_if_locked);
}

int wait_key() {
    note_where_output_goes();
    if (!open_terminal_and_guard_mode()) return key_none;
    const auto before = static_cast<Mode>(wanted);
    // Nothing is flushed: keys typed before the wait count.
    const int key = read_key();
    set_wanted_mode(before);
    return key;
}
