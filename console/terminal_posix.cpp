// The console on POSIX systems: the system time, and keys read from the
// process's terminal.
//
// Once a program first uses the terminal, it keeps it open until it exits
// and remembers the mode the user had. Every way out puts that mode back: a
// normal exit, a signal that ends the process, and a stop (Ctrl+Z, or a
// background job touching the terminal); when the process continues, the
// mode it had set is set again.
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/system_time.h"

std::uint64_t system_time_ticks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ticks>(since_epoch).count());
}

namespace {

// ---------------------------------------------------------------------------
// Terminal modes

enum Mode : int { user_mode, held_mode, raw_mode, mode_count };

// Written once when the terminal is first used; the signal handlers read them.
termios modes[mode_count];
volatile std::sig_atomic_t terminal_fd = -1;
volatile std::sig_atomic_t current_mode = user_mode;
volatile std::sig_atomic_t mode_changed = 0;

// Keys are kept exactly as typed until the wait reads them: no echo, no line
// editing (which would swallow BackSpace or Ctrl+U), no translation of CR.
// Signal keys and flow control still work.
termios with_keys_held(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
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

// Safe in a signal handler.
void apply(Mode mode) {
    if (terminal_fd >= 0 && mode_changed) tcsetattr(terminal_fd, TCSANOW, &modes[mode]);
}

bool set_mode(Mode mode) {
    const Mode before = static_cast<Mode>(current_mode);
    // Set first, so that a stop during tcsetattr continues in the new mode.
    current_mode = mode;
    mode_changed = 1;
    while (tcsetattr(terminal_fd, TCSANOW, &modes[mode]) != 0) {
        if (errno != EINTR) {
            current_mode = before;
            return false;
        }
    }
    return true;
}

void put_back_user_mode() { apply(user_mode); }

// ---------------------------------------------------------------------------
// Signals

// Those whose default action ends the process; SIGKILL cannot be caught.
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

// Those whose default action stops the process.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

extern "C" void end_in_user_mode(int number) {
    put_back_user_mode();
    // The handler was reset to the default on entry: the signal, raised
    // again, ends the process as it would have, once this handler returns.
    std::raise(number);
}

extern "C" void continue_in_mode(int) {
    const int saved_errno = errno;
    apply(static_cast<Mode>(current_mode));
    errno = saved_errno;
}

void install(int number, void (*handler)(int), int flags);

extern "C" void stop_in_user_mode(int number) {
    const int saved_errno = errno;
    put_back_user_mode();
    // Stop as the signal would have stopped us: by its default action, unblocked.
    std::signal(number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    std::raise(number);
    // Continued. (A process group without a parent in the session, which
    // no one could continue, is not stopped at all.)
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    install(number, stop_in_user_mode, SA_RESTART);
    continue_in_mode(number);
    errno = saved_errno;
}

// Only signals left at their default: what the process ignores (SIGHUP
// under nohup, say) or handles otherwise stays as it is.
void install(int number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

void guard_terminal_mode() {
    for (const int number : ending_signals) install(number, end_in_user_mode, SA_RESETHAND);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) install(number, end_in_user_mode, SA_RESETHAND);
#endif
    for (const int number : stopping_signals) install(number, stop_in_user_mode, SA_RESTART);
    install(SIGCONT, continue_in_mode, SA_RESTART);
    std::atexit(put_back_user_mode);
}

// ---------------------------------------------------------------------------
// The terminal

// The terminal itself, so that a redirected standard input does not answer.
// It is kept clear of descriptors 0 to 2: should standard output be closed,
// the terminal must not take its place.
int open_terminal() {
    const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

bool terminal_in_use() {
    if (terminal_fd >= 0) return true;
    const int fd = open_terminal();
    if (fd < 0) return false;
    if (tcgetattr(fd, &modes[user_mode]) != 0) {
        close(fd);
        return false;
    }
    modes[held_mode] = with_keys_held(modes[user_mode]);
    modes[raw_mode] = raw(modes[user_mode]);
    terminal_fd = fd;
    guard_terminal_mode();
    return true;
}

// ---------------------------------------------------------------------------
// Reading a key

// A terminal sends the bytes of one key in a single burst. When nothing more
// arrives this long after an ESC, the Escape key itself was pressed.
constexpr int burst_gap_ms = 50;
constexpr int wait_forever = -1;

// read_byte's results besides a byte value 0..255.
constexpr int no_byte = -1;  // nothing arrived within the gap
constexpr int read_failed = -2;

// select, not poll: poll does not work on terminals everywhere (macOS).
// Returns 1 when a byte is there, 0 when none came in time, -1 on failure.
int wait_for_input(int fd, int timeout_ms) {
    if (fd >= FD_SETSIZE) return -1;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval timeout{};
        timeout.tv_sec = timeout_ms / 1000;
        timeout.tv_usec = (timeout_ms % 1000) * 1000;
        const int ready = select(fd + 1, &readable, nullptr, nullptr, &timeout);
        if (ready >= 0) return ready > 0 ? 1 : 0;
        if (errno != EINTR) return -1;
    }
}

int read_byte(int fd, int timeout_ms) {
    for (;;) {
        if (timeout_ms != wait_forever) {
            const int ready = wait_for_input(fd, timeout_ms);
            if (ready == 0) return no_byte;
            if (ready < 0) return read_failed;
        }
        unsigned char byte = 0;
        const ssize_t got = read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && errno == EINTR) continue;
        return read_failed;  // end of input (the terminal hung up) or an error
    }
}

// Reads the bytes of one key, and no more: what follows stays for the shell.
int read_key(int fd) {
    KeyDecoder decoder;
    int byte = read_byte(fd, wait_forever);
    if (byte < 0) return key_none;
    for (;;) {
        const int key = key_decoder_feed(decoder, static_cast<std::uint8_t>(byte));
        if (key != key_pending) return key;
        byte = read_byte(fd, burst_gap_ms);
        if (byte < 0) return key_decoder_gap(decoder);
    }
}

}  // namespace

void hold_keys() {
    if (!terminal_in_use()) return;
    // A job started in the background leaves the terminal's mode to the job
    // in front; its keys are not ours.
    if (tcgetpgrp(terminal_fd) != getpgrp()) return;
    set_mode(held_mode);
}

int wait_key() {
    if (!terminal_in_use()) return key_none;
    const Mode found = static_cast<Mode>(current_mode);
    // TCSANOW, not TCSAFLUSH: keys typed before the wait must stay pending.
    if (!set_mode(raw_mode)) return key_none;
    const int key = read_key(terminal_fd);
    set_mode(found);
    return key;
}
