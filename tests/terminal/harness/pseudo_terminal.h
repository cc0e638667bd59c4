// A program on a new pseudo-terminal, as a user's terminal would run it: the
// terminal is its controlling terminal, standard input, output and error.
// The harness keeps its own handle on the terminal's slave side, so that it
// can look at the terminal's mode and at unread input after the program has
// gone.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "console/posix/helpers_posix.h"

struct Terminal {
    int master = -1;  // what the user types goes in here, what shows comes out
    int slave = -1;
    int output = -1;  // where the program's standard output is read: the master, or a pipe
    pid_t child = -1;
    pid_t program = -1;  // the program's own process: the child, or the first of its job
    // A job under the stand-in shell (stand_in_shell.h), which is the child:
    pid_t programs[2] = {-1, -1};  // the job's programs: the first, and the second of a pipeline
    int job_events = -1;           // a JobEvent each time one of them stops or ends
    int job_commands = -1;         // what the shell is told to do with the job
    int running = 0;               // how many of them have not ended
    int stopped = 0;               // how many have stopped since the job last continued
};

struct Redirects {
    const char* stdin_file = nullptr;   // standard input from this file instead of the terminal
    bool output_to_pipe = false;        // standard output into a pipe, as in `program | tee log`
    const char* stdout_file = nullptr;  // standard output into this file, as in `program >/dev/full`
    bool close_stdout = false;          // as in `program >&-`
    const char* stderr_file = nullptr;  // standard error into this file instead of the terminal
};

// A program to start, with its arguments (at most `most_words` words in all).
struct Command {
    static constexpr int most_words = 8;
    // Implicit, so that a program with at most one argument is written as
    // its path, or its path and the argument: start_on_terminal(TOWERTIME_PATH, ...).
    // cppcheck-suppress noExplicitConstructor
    Command(const char* path, const char* argument = nullptr) : words{path, argument} {}
    // `count` words: the program's path, then its arguments.
    Command(int count, const char* const* given);
    const char* words[most_words + 1] = {};  // ends with nullptr
};

// Starts the command on a new terminal whose mode is `mode`.
Terminal start_on_terminal(Command command, const termios& mode, const Redirects& redirects = {});

// The mode of a fresh terminal: line input, echo, signal keys.
termios default_terminal_mode();

// `mode` as a shell's line editor or a pager makes it while it has the
// terminal: keys one by one, no echo.
termios keys_one_by_one(termios mode);

// Reads the program's output on after `so_far` until `marker` has come
// `times` times in all; returns all of it (a failure, with what came, after
// the patience without).
std::string read_until(const Terminal& terminal, const std::string& marker, int times = 1, std::string so_far = {});

// Reads the program's output to its end, while the program may still run
// (the patience at most, then a failure); returns all of it.
std::string read_to_end(const Terminal& terminal, std::string so_far = {});

// Waits until the program has put the terminal into raw input: until all of
// `flags_off` are off. Line input alone goes off earlier in towertime, at
// start-up; signal keys only for the key wait. (Wine keeps ISIG on.)
void wait_for_raw_mode(const Terminal& terminal, tcflag_t flags_off = ICANON | ISIG);

// Types `keys` on the terminal.
void type(const Terminal& terminal, const std::string& keys);

// Types `keys` as fast as the program takes them, until all are typed or the
// program has ended; then waits for its end. Returns its wait status.
int type_until_exit(Terminal& terminal, const std::string& keys, std::string& output);

// Whether the program is still running (not reaped, not ended).
bool still_running(const Terminal& terminal);

// Reads the remaining output until the program ends; returns its wait status.
int wait_for_exit(Terminal& terminal, std::string& output);

// Waits until the terminal's mode is `mode` (a program's exit or stop puts
// it back a moment after the fact); false if it never is.
bool comes_back_to(const Terminal& terminal, const termios& mode);

// Whether the terminal's mode is `mode` now.
bool terminal_mode_is(const Terminal& terminal, const termios& mode);

// Input the program left unread on the terminal.
std::string unread_input(const Terminal& terminal);

void close_terminal(Terminal& terminal);

// Runs the command with no controlling terminal at all, standard input from
// /dev/null and output into a pipe; returns the wait status.
int run_without_terminal(Command command, std::string& output);

// A new file under /tmp holding `content`; its path (empty, and a failure,
// when it cannot be made).
std::string temporary_file(const std::string& content);

// Output as the program wrote it: the terminal turns each "\n" into "\r\n".
std::string without_carriage_returns(const std::string& text);

// Whether the programs run under an emulator (a cross build under qemu-user).
bool under_emulator();

// Whether a wait status says the program exited with `code`.
bool exited_with(int status, int code);

// ---------------------------------------------------------------------------
// For the harness's other parts

// Only a guard against hanging forever: nothing judges speed by it.
inline constexpr auto patience = std::chrono::seconds(60);

// Looks every millisecond until `done()`, for the patience at most; false
// when it never was.
template <typename Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        sleep_ms(1);
    }
    return true;
}

// Whether `fd` has something to read within `timeout_ms` (-1: no limit).
bool readable_within(int fd, int timeout_ms);

// Appends what output arrives within `timeout_ms` (-1: no limit); false when
// none did, or the output has ended.
bool read_some(int fd, std::string& output, int timeout_ms);

// Runs the command, through the emulator for a cross build; exits with 127
// when it cannot.
[[noreturn]] void exec_command(const Command& command);

// In a child that leads a new session on a new terminal in `mode`, with
// standard streams as `redirects` says and `passed` descriptors as 3, 4 and
// so on, runs `child(context)`, which never returns. (The stand-in shell
// starts so.)
using SessionChild = void (*)(const void* context);
Terminal start_session(const termios& mode, const Redirects& redirects, std::initializer_list<int> passed,
                       SessionChild child, const void* context);
