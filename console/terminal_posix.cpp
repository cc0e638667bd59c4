// The console on POSIX systems: the system time, and keys read from the
// process's terminal.
//
// Once a program first uses the terminal, it keeps it open until it exits.
// It sets its mode only while it is in front, and remembers the mode it
// found there. Every way out puts that mode back, unless another program
// has set one since: a normal exit, a signal that ends the process, and a
// stop (Ctrl+Z, or a background job touching the terminal). When the
// process continues in front, or is brought there while it runs, it sets
// its mode again.
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/platform.h"

std::uint64_t system_time_ticks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ticks>(since_epoch).count());
}

namespace {

// ---------------------------------------------------------------------------
// Terminal modes
//
// The terminal is shared: with the shell, with the other programs of a
// pipeline, and with whatever job is in front while we run in the
// background. So we set a mode only while our process group is in front,
// and put back the mode we found only over a mode of our own: if another
// program has set its mode since, that one stays.

// The modes the program can want, each made from the mode found.
enum Mode : int { user_mode, held_mode, raw_mode };

volatile std::sig_atomic_t terminal_fd = -1;
// What the program wants while it is in front.
volatile std::sig_atomic_t wanted = user_mode;
// Whether the terminal is in the mode we last set, as far as we know.
volatile std::sig_atomic_t ours = 0;
// The mode the terminal had when we took it, and the mode as the terminal
// reported it once we had set ours. The handlers change them as well as the
// main code, so the main code changes them with the handlers held off.
termios found_mode;
termios last_set;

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

// Everything below is safe in a signal handler.

termios made_from_found(Mode mode) {
    switch (mode) {
        case held_mode: return with_keys_held(found_mode);
        case raw_mode: return raw(found_mode);
        default: return found_mode;
    }
}

bool same_mode(const termios& a, const termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return false;
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) return false;
    }
    return true;
}

// A background process may not set the mode: it belongs to the job in front.
bool in_front() { return tcgetpgrp(terminal_fd) == getpgrp(); }

bool still_ours() {
    termios now;
    return ours && tcgetattr(terminal_fd, &now) == 0 && same_mode(now, last_set);
}

void write_mode(const termios& mode) {
    while (tcsetattr(terminal_fd, TCSANOW, &mode) != 0) {
        if (errno != EINTR) return;
    }
}

// Sets `mode` made from the mode found, and remembers it as the terminal
// took it (a terminal may not keep every flag).
void set_ours(Mode mode) {
    write_mode(made_from_found(mode));
    ours = tcgetattr(terminal_fd, &last_set) == 0;
}

// Sets the mode wanted, if we are in front. Over a mode of our own it is
// made from the mode found before; otherwise the mode there now is the one
// to put back later.
void take_terminal() {
    if (terminal_fd < 0 || wanted == user_mode || !in_front()) return;
    if (!still_ours() && tcgetattr(terminal_fd, &found_mode) != 0) return;
    set_ours(static_cast<Mode>(wanted));
}

// From one mode of ours to another, or back to the mode found; a mode that
// another program has set since stays as it is.
void switch_terminal(Mode mode) {
    if (terminal_fd < 0) return;
    if (in_front() && still_ours()) {
        if (mode == user_mode) {
            write_mode(found_mode);
            ours = 0;
        } else {
            set_ours(mode);
        }
    } else {
        ours = 0;
    }
}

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

// All the signals we handle. Each handler runs with all of them blocked, so
// that no other one can come in between; the main code blocks them while it
// changes the mode.
sigset_t guarded;

sigset_t hold_off_handlers() {
    sigset_t before;
    sigprocmask(SIG_BLOCK, &guarded, &before);
    return before;
}

void let_handlers_in(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }

// Takes the signal's default action: the signal is blocked while its
// handler runs, so it waits until it is let through here.
void act_by_default(int number) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(number, &by_default, nullptr);
    std::raise(number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
}

void install(int number, void (*handler)(int));

extern "C" void end_in_user_mode(int number) {
    wanted = user_mode;
    switch_terminal(user_mode);
    act_by_default(number);
}

extern "C" void stop_in_user_mode(int number) {
    const int saved_errno = errno;
    switch_terminal(user_mode);
    act_by_default(number);
    // Continued, or the stop was discarded (a process group without a
    // parent in the session, which no one could continue, is not stopped).
    install(number, stop_in_user_mode);
    take_terminal();
    errno = saved_errno;
}

extern "C" void continue_in_mode(int) {
    const int saved_errno = errno;
    take_terminal();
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

void put_back_user_mode() {
    const sigset_t before = hold_off_handlers();
    wanted = user_mode;
    switch_terminal(user_mode);
    let_handlers_in(before);
}

// Every signal we handle, with its handler.
template <typename Each>
void for_each_guarded_signal(Each each) {
    for (const int number : ending_signals) each(number, end_in_user_mode);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) each(number, end_in_user_mode);
#endif
    for (const int number : stopping_signals) each(number, stop_in_user_mode);
    each(SIGCONT, continue_in_mode);
}

void guard_terminal_mode() {
    // Each handler blocks all of them: the set is whole before the first is installed.
    sigemptyset(&guarded);
    for_each_guarded_signal([](int number, void (*)(int)) { sigaddset(&guarded, number); });
    for_each_guarded_signal(install);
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
    termios mode;
    if (tcgetattr(fd, &mode) != 0) {
        close(fd);
        return false;
    }
    guard_terminal_mode();
    terminal_fd = fd;
    return true;
}

// Wants `mode` from now on, and sets it if we are in front.
void want(Mode mode) {
    const sigset_t before = hold_off_handlers();
    wanted = mode;
    take_terminal();
    let_handlers_in(before);
}

// Back from the raw mode of the wait to `mode`, over our own mode only.
void want_back(Mode mode) {
    const sigset_t before = hold_off_handlers();
    wanted = mode;
    switch_terminal(mode);
    let_handlers_in(before);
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

int write_error_number(int error) { return error; }

void hold_keys() {
    // Started in the background, we take the terminal up once we are in front.
    if (terminal_in_use()) want(held_mode);
}

void take_up_held_keys() {
    // A job brought to the foreground while it runs gets no signal for it.
    if (terminal_fd >= 0 && wanted != user_mode && !ours) want(static_cast<Mode>(wanted));
}

int wait_key() {
    if (!terminal_in_use()) return key_none;
    const Mode before = static_cast<Mode>(wanted);
    // Not TCSAFLUSH: keys typed before the wait must stay pending. In the
    // background, the first read stops us until we are in front.
    want(raw_mode);
    const int key = read_key(terminal_fd);
    want_back(before);
    return key;
}
