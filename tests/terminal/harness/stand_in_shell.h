// A job on a new pseudo-terminal under a parent that stands for the shell:
// one program, or a pipeline of two, with or without job control. The
// parent reports each stop and end of the job's programs, and does what a
// shell's `fg` and `bg` do.
#pragma once

#include <termios.h>

#include <string>

#include "tests/terminal/harness/pseudo_terminal.h"

// How the shell runs the job.
struct Job {
    // Under job control the job is a process group of its own, which the
    // shell puts in front of the terminal, and whenever the whole job has
    // stopped the shell takes the terminal back. Without it, the programs
    // stay in the shell's own group, which is in front.
    bool job_control = false;
    // Under job control: started in the background, as in `program &`.
    bool in_background = false;
    // Under job control: the mode the shell sets whenever it has the
    // terminal, as a shell's line editor does (none: it leaves the mode be).
    const termios* shell_mode = nullptr;
};

// Starts the command as a job on a new terminal whose mode is `mode`.
Terminal start_job_on_terminal(Command command, const termios& mode, const Job& job, const Redirects& redirects = {});

// A second program that reads the first's standard output, as in
// `towertime | less`, each started that many milliseconds after the job.
struct Pipeline {
    const char* path;
    const char* argument = nullptr;
    int first_delay_ms = 0;
    int second_delay_ms = 0;
};

// Starts `command | pipeline.path` as a job on a new terminal whose mode is `mode`.
Terminal start_pipeline_on_terminal(Command command, const Pipeline& pipeline, const termios& mode,
                                    const Job& job = {});

// Which program of a job stopped or ended, and how.
struct JobEvent {
    int which = -1;  // 0: the first, 1: the second; -1: none did
    int status = 0;  // its wait status
};

// Waits for the next program of the job to end (the patience at most),
// reading what shows on the terminal meanwhile into `output`.
JobEvent next_end(Terminal& terminal, std::string& output);

// Waits for the job's program `which` to end, past the other's end if that
// comes first: when both have ended by the time the shell looks, either may
// be reported first.
JobEvent end_of(Terminal& terminal, int which, std::string& output);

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

// Waits until the job's program `which` (0 or 1) sleeps, as a pager does in
// its wait for keys once its screen shows (process_sleeps.h).
void wait_until_asleep(const Terminal& terminal, int which);
