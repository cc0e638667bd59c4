// The console on POSIX systems: keys read from the process's terminal.
//
// The terminal is shared: with the shell, with the other programs of the
// job (`towertime | less`), and with whatever job is in front while we run
// in the background. Any of them may set its mode, save ours as the one to
// put back, or put back a mode it saved long ago. So the program never
// trusts what it did last; one step, bring_terminal_to, looks at the
// terminal each time and decides from what it shows:
//
// - Every mode we set is made from a base, a mode we found there: keys held
//   or raw. A mode on the terminal made from a base we know is ours, even
//   when another program wrote it back; any other mode is foreign.
// - Only while our process group is in front, we set what we want: our mode
//   made from the base of the mode there, or with a foreign mode there, made
//   from that mode, which becomes the newest base. To give the terminal
//   back, we put back the base of our mode, and leave a foreign mode be.
// - With our output in a pipe, the program at its other end may be a pager
//   that reads keys one by one: a foreign mode without line input and echo
//   is its mode, and its keys are its own. We leave that mode be, signal
//   keys and all, and read nothing until a mode of line input (the pager
//   has quit) or one of ours is back.
//
// Every way out gives the terminal back: a normal exit, a signal that ends
// the process, and a stop. When the process continues, when it prints and
// before each read of the key wait, it takes the terminal up again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/platform.h"
#include "console/posix_terminal.h"

namespace {

// ---------------------------------------------------------------------------
// Terminal modes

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
termios with_keys_held(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 1;
    return mode;
}

// Raw input: on top of that, no signal keys (Ctrl+C, Ctrl+Z, Ctrl+\), no
// flow control (Ctrl+S, Ctrl+Q) and no special treatment of a break.
// Output is left alone.
termios raw(termios mode) {
    mode = with_keys_held(mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | IXON | IXOFF);
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    return mode;
}

termios made_from(const termios& base, Mode mode) {
    switch (mode) {
        case held_mode: return with_keys_held(base);
        case raw_mode: return raw(base);
        default: return base;
    }
}

// The handlers read and write all of the state below, so the main code
// changes it only with the handlers held off (set_wanted_mode), and
// everything from here to the signal handlers is safe in a handler: plain
// copies and comparisons, and no calls but tcgetattr, tcsetattr, tcgetpgrp,
// getpgrp, clock_gettime, nanosleep and flock, system calls that touch no
// lock or heap of the process's own.

volatile std::sig_atomic_t terminal_fd = -1;
volatile std::sig_atomic_t wanted = base_mode;
// Whether standard output goes into a pipe: 1 or 0, as note_where_output_goes
// found it while it was still open; -1 before.
volatile std::sig_atomic_t output_in_pipe = -1;

// A mode found on the terminal, and the modes we made from it as the
// terminal keeps them (a terminal may not keep every flag): made[base_mode]
// is the base itself.
struct Base {
    termios made[mode_count];
};

// Newest first. A few are enough: each program of a job that sets a mode
// over ours adds one, and the oldest is the user's own.
constexpr int kept_bases = 4;
Base bases[kept_bases];
int base_count = 0;

// The newest base that `mode` was made from, or -1 for a foreign mode. The
// newest wins: keys held made from the user's mode and made from another
// program's keys-held mode are the same bytes.
int base_of(const termios& mode) {
    for (int i = 0; i < base_count; ++i) {
        if (same_mode(mode, bases[i].made[held_mode]) || same_mode(mode, bases[i].made[raw_mode])) return i;
    }
    return -1;
}

// `found` becomes the newest base (moved up, if it is one already); with
// all places taken, the oldest is forgotten.
void remember_base(const termios& found) {
    int from = base_count < kept_bases ? base_count : kept_bases - 1;
    for (int i = 0; i < base_count; ++i) {
        if (same_mode(found, bases[i].made[base_mode])) from = i;
    }
    if (from == base_count) ++base_count;
    for (int i = from; i > 0; --i) bases[i] = bases[i - 1];
    for (int mode = 0; mode < mode_count; ++mode) bases[0].made[mode] = made_from(found, static_cast<Mode>(mode));
}

void write_mode(const termios& mode) {
    while (tcsetattr(terminal_fd, TCSANOW, &mode) != 0) {
        if (errno != EINTR) return;
    }
}

// A background process may not set the mode: it belongs to the job in front.
bool in_front() { return tcgetpgrp(terminal_fd) == getpgrp(); }

// Two programs of ours in one job (`towertime | towertime`) each look at the
// terminal and then set a mode: between the two, the other's mode could be
// lost. So each look-and-set holds a lock that every program of ours takes:
// a lock on the terminal's own device (/dev/pts/3, say), which only the
// terminal's owner can open; /dev/tty is one file for every terminal of the
// machine, and a lock on it would be one lock for every user. -1 when no
// standard stream names the device: then there is no lock.
volatile std::sig_atomic_t lock_fd = -1;

// A look that may wait for the lock waits this long at most, then goes on
// without it: a program of ours holds it for a moment only, and one stopped
// while holding it (SIGSTOP) must not stop the others.
constexpr int lock_patience_ms = 100;
constexpr int lock_retry_ms = 5;

// Set when a look has waited its whole patience in vain: the lock is held
// elsewhere, perhaps for ever. Until we get it again, each look tries once
// and goes on without it, so that such a lock delays one look, not each.
volatile std::sig_atomic_t lock_held_elsewhere = 0;

// What a look does when the lock is not free at once.
enum LockUse : int {
    wait_for_lock,   // waits for it, lock_patience_ms at most, then goes on without it
    skip_if_locked,  // does not look: the timed solve waits for nothing, and its next print looks again
};

bool try_lock() { return flock(lock_fd, LOCK_EX | LOCK_NB) == 0; }

// Takes the lock, as `use` says; false when the look is to go on without it.
bool take_lock(LockUse use) {
    if (try_lock()) {
        lock_held_elsewhere = 0;
        return true;
    }
    if (use == skip_if_locked || lock_held_elsewhere) return false;
    const std::int64_t give_up_at = monotonic_ms() + lock_patience_ms;
    while (monotonic_ms() < give_up_at) {
        sleep_ms(lock_retry_ms);
        if (try_lock()) return true;
    }
    lock_held_elsewhere = 1;
    return false;
}

// A foreign mode of another program of the job that reads keys one by one:
// a pager reading our output, or another program of ours holding its keys.
bool pagers_mode(const termios& mode) {
    return output_in_pipe == 1 && (mode.c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) == 0;
}

// Looks at the terminal and, in front, brings it to `mode`, but for a
// pager's mode, which it leaves be. Whether the terminal is in `mode` now.
bool look_and_set(Mode mode) {
    termios now;
    if (tcgetattr(terminal_fd, &now) != 0 || !in_front()) return false;
    int base = base_of(now);
    if (mode == base_mode) {
        if (base >= 0) write_mode(bases[base].made[base_mode]);
        return true;
    }
    if (base < 0) {
        if (pagers_mode(now)) return false;
        remember_base(now);
        base = 0;
    }
    if (same_mode(now, bases[base].made[mode])) return true;
    write_mode(bases[base].made[mode]);
    // Another program may set its own mode between our setting and our
    // reading back: what we read is taken for ours only while it is still a
    // mode of the kind we set.
    termios kept;
    if (tcgetattr(terminal_fd, &kept) == 0 && same_mode(made_from(kept, mode), kept)) bases[base].made[mode] = kept;
    return true;
}

// The one step: the look and the setting, holding the lock as `use` says.
// Doing it again changes nothing. Whether the terminal is in `mode` now.
bool bring_terminal_to(Mode mode, LockUse use = wait_for_lock) {
    if (terminal_fd < 0) return false;
    const bool locked = lock_fd >= 0 && take_lock(use);
    if (lock_fd >= 0 && !locked && use == skip_if_locked) return false;
    const bool brought = look_and_set(mode);
    if (locked) flock(lock_fd, LOCK_UN);
    return brought;
}

// ---------------------------------------------------------------------------
// Signals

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
// syncs the terminal.
sigset_t guarded;

// Takes the signal's default action: the signal is blocked while its
// handler runs, so it waits until it is let through here.
void act_by_default(int number) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(number, &by_default, nullptr);
    std::raise(number);
    // Reached once the process continues: cppcheck takes raise() for a
    // function that never returns.
    // cppcheck-suppress unreachableCode
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
}

void install(int number, void (*handler)(int));

// Gives the terminal back and ends the process. Nothing sets a mode after
// it: `wanted` stays the base, and no other handler can run before the end.
void end_in_base_mode(int number) {
    wanted = base_mode;
    bring_terminal_to(base_mode);
    act_by_default(number);
}

// Continued, the process takes the terminal up again at once: keys typed
// during the solve must not be echoed. With its output in a pipe, though,
// a pager continues at the same moment and sets its own mode again; a look
// now could take the mode the shell has just put back for the pager's, and
// set ours over the pager's. There the wait's next look takes it up.
void take_up_when_continued() {
    if (output_in_pipe != 1) bring_terminal_to(static_cast<Mode>(wanted));
}

void stop_in_base_mode(int number) {
    const int saved_errno = errno;
    bring_terminal_to(base_mode);
    act_by_default(number);
    // Continued, or the stop was discarded (a process group without a
    // parent in the session, which no one could continue, is not stopped).
    install(number, stop_in_base_mode);
    take_up_when_continued();
    errno = saved_errno;
}

void continue_in_mode(int /*number*/) {
    const int saved_errno = errno;
    take_up_when_continued();
    errno = saved_errno;
}

// Only signals left at their default: what the process ignores (SIGHUP
// under nohup, say) or handles otherwise stays as it is.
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

// From the main code: wants `mode` from now on, and brings the terminal to
// it. The handlers are held off meanwhile, since they read and write the
// same state. Whether the terminal is in `mode` now.
bool set_wanted_mode(Mode mode, LockUse use = wait_for_lock) {
    sigset_t before;
    sigprocmask(SIG_BLOCK, &guarded, &before);
    wanted = mode;
    const bool brought = bring_terminal_to(mode, use);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return brought;
}

void give_terminal_back() { set_wanted_mode(base_mode); }

void guard_terminal_mode() {
    // Each handler blocks all of them: the set is whole before the first is installed.
    sigemptyset(&guarded);
    for_each_guarded_signal([](int number, void (*)(int)) { sigaddset(&guarded, number); });
    for_each_guarded_signal(install);
    std::atexit(give_terminal_back);
}

// ---------------------------------------------------------------------------
// The terminal

// A descriptor of our own above 0 to 2: should standard output be closed,
// a terminal opened now must not take its place.
int kept_clear_of_standard_streams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

// The terminal itself, so that a redirected standard input does not answer.
// Reads never block (see read_byte); the flag is on our own open file, no
// other program's.
int open_terminal() {
    return kept_clear_of_standard_streams(open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
}

// The terminal's own device, for the lock, through a standard stream that
// is our terminal; -1 when none is. tcgetpgrp answers only for the
// process's controlling terminal (tcgetsid would do too, but qemu-i386
// answers it wrongly).
int open_terminal_device() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isatty(fd) == 0 || tcgetpgrp(fd) < 0) continue;
        char name[256] = {};
        if (ttyname_r(fd, name, sizeof name) != 0) continue;
        const int device = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (device >= 0) return kept_clear_of_standard_streams(device);
    }
    return -1;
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
    lock_fd = open_terminal_device();
    guard_terminal_mode();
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

// read_byte's results besides a byte value 0..255.
constexpr int no_byte = -1;  // nothing arrived within the gap
constexpr int read_failed = -2;

// The next byte, in raw mode, within `timeout_ms` (wait_forever: no limit).
// Another program of the job (a pager) may set a mode of its own at any
// time, so each attempt looks first, and reads only while the terminal is
// in our raw mode: in a pager's mode the keys are the pager's. No read
// blocks, since a blocking read would go on in whatever mode the terminal
// has by then. In the background every look reads: the read stops the
// process (SIGTTIN), as background readers are stopped.
int read_byte(int timeout_ms) {
    const std::int64_t give_up_at = monotonic_ms() + timeout_ms;
    for (;;) {
        const bool ours = set_wanted_mode(raw_mode);
        if (ours || !in_front()) {
            unsigned char byte = 0;
            const ssize_t got = read(terminal_fd, &byte, 1);
            if (got == 1) return byte;
            // End of input (the terminal hung up) or an error.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return read_failed;
        }
        int look_within_ms = look_again_ms;
        if (timeout_ms != wait_forever) {
            const std::int64_t left = give_up_at - monotonic_ms();
            if (left <= 0) return no_byte;
            if (left < look_within_ms) look_within_ms = static_cast<int>(left);
        }
        if (!ours) {
            // The pager's keys wait for the pager, unread: look again later.
            sleep_ms(look_within_ms);
        } else if (wait_readable(terminal_fd, look_within_ms) < 0) {
            return read_failed;
        }
    }
}

// Reads the bytes of one key, and no more: what follows stays for the shell.
int read_key() {
    KeyDecoder decoder;
    int byte = read_byte(wait_forever);
    if (byte < 0) return key_none;
    for (;;) {
        const int key = key_decoder_feed(decoder, static_cast<std::uint8_t>(byte));
        if (key != key_pending) return key;
        byte = read_byte(burst_gap_ms);
        if (byte < 0) return key_decoder_gap(decoder);
    }
}

}  // namespace

void hold_keys() {
    note_where_output_goes();
    if (output_in_pipe == 0 && open_terminal_and_guard_mode()) set_wanted_mode(held_mode);
}

void take_up_held_keys() {
    // A job brought to the foreground while it runs gets no signal for it.
    // Printing is part of the timed solve: it waits for no lock.
    if (terminal_fd >= 0 && wanted != base_mode) set_wanted_mode(static_cast<Mode>(wanted), skip_if_locked);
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
