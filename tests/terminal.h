// Runs a program on a pseudo-terminal, as a user's terminal would: the
// program's controlling terminal, standard input, output and error. The test
// keeps its own handle on the terminal's slave side, so that it can look at
// the terminal mode and at unread input after the program has gone.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

#include "console/posix_terminal.h"

struct Terminal {
    int master = -1;  // what the user types goes in here, what shows comes out
    int slave = -1;
    int output = -1;  // where the program's standard output is read: the master, or a pipe
    pid_t child = -1;
    pid_t program = -1;  // the program's own process: the child, or the first of its job
    // Run as a job (under job control, or a pipeline), under a parent that
    // stands for the shell:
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
    // The program in a process group of its own in front of the terminal,
    // under a parent that stays, as a shell runs a job: only then can it be
    // stopped and continued. Whenever the job stops, the parent takes the
    // terminal back, as a shell does.
    bool job_control = false;
    // Under job control: started in the background, as in `program &`.
    bool in_background = false;
    // Under job control: the mode the parent sets whenever it has the
    // terminal, as a shell's line editor does (none: it leaves the mode be).
    const termios* shell_mode = nullptr;
};

// A second program that reads the first's standard output, as in
// `towertime | less`, each started that many milliseconds after the job.
// Both are in one process group in front of the terminal, as a shell runs a
// pipeline: its own without job control, one of their own with it.
struct Pipeline {
    const char* path;
    const char* argument = nullptr;
    int first_delay_ms = 0;
    int second_delay_ms = 0;
};

// A program to start, with at most one argument (as `wine.sh program.exe`).
struct Command {
    // Implicit, so that a program without an argument is written as its
    // path: start_on_terminal(TOWERTIME_PATH, ...).
    // cppcheck-suppress noExplicitConstructor
    Command(const char* path, const char* argument = nullptr) : path(path), argument(argument) {}
    const char* path;
    const char* argument;
};

// Starts the command on a new terminal whose mode is `mode`.
Terminal start_on_terminal(Command command, const termios& mode, const Redirects& redirects = {});

// Starts `command | pipeline.path` on a new terminal whose mode is `mode`;
// of the redirections, those of job control apply.
Terminal start_pipeline_on_terminal(Command command, const Pipeline& pipeline, const termios& mode,
                                    const Redirects& redirects = {});

// Which program of a job stopped or ended, and how.
struct JobEvent {
    int which = -1;  // 0: the first, 1: the second; -1: none did
    int status = 0;  // its wait status
};

// Waits for the next program of a job to end (a minute at most), reading
// what shows on the terminal meanwhile into `output`.
JobEvent next_end(Terminal& terminal, std::string& output);

// Waits until the pipeline's program `which` (0 or 1) sleeps, as a pager
// does in its wait for keys once its screen shows: a user's key comes
// then, not in the moment between its screen and its read. Where the
// system does not show what a process is doing, returns at once.
void wait_until_asleep(const Terminal& terminal, int which);

// The mode of a fresh terminal: line input, echo, signal keys.
termios default_terminal_mode();

// `mode` as a shell's line editor or a pager makes it while it has the
// terminal: keys one by one, no echo.
termios keys_one_by_one(termios mode);

// Reads the program's output on after `so_far` until `marker` has come
// `times` times in all; returns all of it (a test failure, with what came,
// after a minute without).
std::string read_until(const Terminal& terminal, const std::string& marker, int times = 1, std::string so_far = {});

// Waits until the program has put the terminal into raw input: until all of
// `flags_off` are off. Line input alone goes off earlier in towertime, at
// start-up; signal keys only for the key wait. (Wine keeps ISIG on.)
void wait_for_raw_mode(const Terminal& terminal, tcflag_t flags_off = ICANON | ISIG);

// Types `keys` on the terminal.
void type(const Terminal& terminal, const std::string& keys);

// Reads the program's output to its end, while the program may still run
// (a minute at most, then a test failure); returns all of it.
std::string read_to_end(const Terminal& terminal, std::string so_far = {});

// Whether the program is still running (not reaped, not ended).
bool still_running(const Terminal& terminal);

// Reads the remaining output until the program ends; returns its wait status.
int wait_for_exit(Terminal& terminal, std::string& output);

// Types `keys` as fast as the program takes them, until all are typed or the
// program has ended; then waits for its end. Returns its wait status.
int type_until_exit(Terminal& terminal, const std::string& keys, std::string& output);

// Under job control: waits until the job has stopped, every program of it
// that has not ended; false if it does not.
bool has_stopped(Terminal& terminal);

// Under job control, as a shell's `fg`: the terminal, in the mode it was
// started in, goes to the job, which continues if it was stopped. Returns
// once the job is in front.
void bring_to_foreground(Terminal& terminal);

// Under job control, as a shell's `bg`: the stopped job continues in the
// background.
void continue_in_background(Terminal& terminal);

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

// A new file under /tmp holding `content`; its path (empty, and a test
// failure, when it cannot be made).
std::string temporary_file(const std::string& content);

// Output as the program wrote it: the terminal turns each "\n" into "\r\n".
std::string without_carriage_returns(const std::string& text);

// A FIFO that the quick towertime reads its clock from (its argument): it
// is held at each reading of its clock until the test gives one.
struct ClockGate {
    std::string path;
    int fd = -1;  // open for reading and writing, so that neither side's open blocks
};

ClockGate open_clock_gate();

// Lets the program read its clock: `reading` is what it reads.
void give_reading(const ClockGate& gate, int reading);

void close_clock_gate(ClockGate& gate);

// A process of a session of its own, on a terminal of its own, that holds
// a lock of /dev/tty, as a process of another user can: one file for every
// terminal of the machine. A shared lock, so that tests side by side can
// each hold one; where another process holds the file to itself, none, as
// it is locked all the same. The holder ends with stop_holding, or when the
// test does.
struct LockHolder {
    pid_t pid = -1;
    int alive = -1;  // the holder ends when this closes
};

LockHolder hold_lock_of_dev_tty();

void stop_holding(LockHolder& holder);

// Takes the lock of the terminal's own device, as another process of its
// owner could: through the test's own open file of it.
void lock_terminal_device(const Terminal& terminal);

// Whether the programs run under an emulator (a cross build under qemu-user).
bool under_emulator();

// Whether a wait status says the program exited with `code`.
bool exited_with(int status, int code);
