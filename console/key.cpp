// wait_key on a POSIX terminal.
//
// A key press reaches us as one or more bytes: a character (one byte, or two
// to four in UTF-8), or an escape sequence for a function, cursor or editing
// key, such as "\x1b[A" (Up), "\x1bOP" (F1), "\x1b[15~" (F5) or "\x1b[1;5C"
// (Ctrl+Right). The whole key is consumed, so that nothing of it is left for
// the shell once the program exits.
#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// A terminal sends the bytes of one key in a single burst. When nothing more
// arrives this long after an ESC, the Escape key itself was pressed.
constexpr int burst_gap_ms = 50;
constexpr int wait_forever = -1;

// read_byte's results besides a byte value 0..255.
constexpr int no_byte = -1;  // nothing arrived within the gap
constexpr int read_failed = -2;

int read_byte(int fd, int timeout_ms) {
    for (;;) {
        if (timeout_ms != wait_forever) {
            pollfd ready{fd, POLLIN, 0};
            const int count = poll(&ready, 1, timeout_ms);
            if (count == 0) return no_byte;
            if (count < 0) {
                if (errno == EINTR) continue;
                return read_failed;
            }
        }
        unsigned char byte = 0;
        const ssize_t got = read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && errno == EINTR) continue;
        return read_failed;  // end of input (the terminal hung up) or an error
    }
}

int read_key(int fd);
int key_from(int fd, int first);

// The key of "ESC [ <number> ~" sequences, by number.
int tilde_key(int number) {
    switch (number) {
        case 1:
        case 7: return key_home;
        case 2: return key_insert;
        case 3: return key_delete;
        case 4:
        case 8: return key_end;
        case 5: return key_page_up;
        case 6: return key_page_down;
        default: break;
    }
    // F1..F20 are numbered 11-15, 17-21, 23-26, 28-29, 31-34: the gaps are unused.
    constexpr int function_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    for (int n = 0; n < 20; ++n) {
        if (function_numbers[n] == number) return key_f1 + n;
    }
    return key_other;
}

// The key named by the final letter of a CSI or SS3 sequence.
int letter_key(int final) {
    switch (final) {
        case 'A': return key_up;
        case 'B': return key_down;
        case 'C': return key_right;
        case 'D': return key_left;
        case 'H': return key_home;
        case 'F': return key_end;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return key_f1 + (final - 'P');
        default: return key_other;
    }
}

// After "ESC [": parameter bytes (digits and ';' among them), intermediate
// bytes, then one final byte. Only the first parameter matters to us;
// the ones after it carry Shift/Ctrl/Alt, which we do not distinguish.
int csi_key(int fd) {
    int byte = read_byte(fd, burst_gap_ms);
    if (byte == '[') {
        // The Linux console's F1..F5: "ESC [ [ A" .. "ESC [ [ E".
        const int letter = read_byte(fd, burst_gap_ms);
        return letter >= 'A' && letter <= 'E' ? key_f1 + (letter - 'A') : key_other;
    }
    int number = 0;
    bool in_first_parameter = true;
    for (;; byte = read_byte(fd, burst_gap_ms)) {
        if (byte >= '0' && byte <= '9') {
            if (in_first_parameter && number < 1000) number = number * 10 + (byte - '0');
        } else if (byte >= 0x20 && byte <= 0x3f) {
            in_first_parameter = false;
        } else if (byte >= 0x40 && byte <= 0x7e) {
            return byte == '~' ? tilde_key(number) : letter_key(byte);
        } else {
            return key_other;  // cut short, or broken by a byte no sequence has
        }
    }
}

// After "ESC O": an optional modifier digit, then the final letter.
int ss3_key(int fd) {
    int byte = read_byte(fd, burst_gap_ms);
    while ((byte >= '0' && byte <= '9') || byte == ';') byte = read_byte(fd, burst_gap_ms);
    return letter_key(byte);
}

int escape_key(int fd) {
    const int next = read_byte(fd, burst_gap_ms);
    if (next < 0) return 27;  // Escape on its own
    if (next == '[') return csi_key(fd);
    if (next == 'O') return ss3_key(fd);
    return key_from(fd, next);  // Alt held with a key: ESC, then the key
}

// A UTF-8 character from its lead byte. A lead byte with nothing after it
// comes from a terminal that sends Latin-1, and is that character.
int utf8_key(int fd, int lead) {
    int more = 0;
    int code = 0;
    if (lead >= 0xf0 && lead <= 0xf7) {
        more = 3;
        code = lead & 0x07;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2;
        code = lead & 0x0f;
    } else if (lead >= 0xc0 && lead <= 0xdf) {
        more = 1;
        code = lead & 0x1f;
    } else {
        return lead;
    }
    for (int i = 0; i < more; ++i) {
        const int byte = read_byte(fd, burst_gap_ms);
        if (byte < 0) return i == 0 ? lead : key_other;
        if ((byte & 0xc0) != 0x80) return key_other;
        code = code << 6 | (byte & 0x3f);
    }
    return code <= 255 ? code : key_wide_char;
}

int key_from(int fd, int first) {
    if (first == 0x1b) return escape_key(fd);
    if (first < 0x80) return first;
    return utf8_key(fd, first);
}

int read_key(int fd) {
    const int first = read_byte(fd, wait_forever);
    return first < 0 ? key_none : key_from(fd, first);
}

// While the terminal is raw, these signals would end the process with the
// terminal left raw (no echo, no line editing) for the shell. The handler
// puts the saved mode back, then lets the signal end the process as it would have.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t raw_fd = -1;
termios saved_mode;
struct sigaction previous_actions[3];
bool handler_installed[3];

extern "C" void restore_and_end(int signal_number) {
    if (raw_fd >= 0) tcsetattr(raw_fd, TCSANOW, &saved_mode);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);  // delivered once this handler returns
}

// Signals that the process ignores (say, SIGHUP under nohup) stay ignored.
void guard_terminal(int fd, const termios& mode) {
    saved_mode = mode;
    raw_fd = fd;
    struct sigaction action {};
    action.sa_handler = restore_and_end;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        handler_installed[i] = sigaction(ending_signals[i], nullptr, &previous_actions[i]) == 0 &&
                               previous_actions[i].sa_handler == SIG_DFL &&
                               sigaction(ending_signals[i], &action, nullptr) == 0;
    }
}

void unguard_terminal() {
    for (int i = 0; i < 3; ++i) {
        if (handler_installed[i]) sigaction(ending_signals[i], &previous_actions[i], nullptr);
    }
    raw_fd = -1;
}

// Raw input: bytes arrive one at a time as typed, unechoed, with no line
// editing, no signal keys (Ctrl+C, Ctrl+Z, Ctrl+\), no flow control
// (Ctrl+S, Ctrl+Q) and no translation of CR or NL. Output is left alone.
termios raw_mode(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

int read_key_in_raw_mode(int fd) {
    termios mode;
    if (tcgetattr(fd, &mode) != 0) return key_none;
    guard_terminal(fd, mode);
    const termios raw = raw_mode(mode);
    // TCSANOW, not TCSAFLUSH: keys typed before the wait must stay pending.
    int key = key_none;
    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
        key = read_key(fd);
        tcsetattr(fd, TCSANOW, &mode);
    }
    unguard_terminal();
    return key;
}

}  // namespace

int wait_key() {
    // The terminal itself, so that a redirected standard input does not answer.
    const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return key_none;
    const int key = read_key_in_raw_mode(fd);
    close(fd);
    return key;
}

void show_output_immediately() {
    if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}
