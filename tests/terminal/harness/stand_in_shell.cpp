#include "tests/terminal/harness/stand_in_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/terminal/harness/failure.h"
#include "tests/terminal/harness/fork.h"
#include "tests/terminal/harness/process_sleeps.h"

namespace {

// What the shell runs: the job's first program, and its second, if any.
struct Programs {
    Command first;
    const Pipeline* second;
    Job job;
};

// The shell, in the session's leading process, with the report's write end
// as descriptor 3 and the commands' read end as 4. It reports the programs'
// pids, then an event each time one of them stops or ends; it takes commands
// ('f': fg, 'b': bg), and exits once all have ended: the way its one
// program ended, or with 0 after a pipeline.
[[noreturn]] void run_job(const void* context) {
    const Programs& given = *static_cast<const Programs*>(context);
    const Command& first = given.first;
    const Pipeline* second = given.second;
    const Job& job = given.job;
    const int report = STDERR_FILENO + 1;
    const int commands = STDERR_FILENO + 2;
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios job_mode{};
    tcgetattr(tty, &job_mode);
    int ends[2] = {-1, -1};
    if (second != nullptr && pipe(ends) != 0) _exit(127);
    const int count = second != nullptr ? 2 : 1;
    pid_t programs[2] = {-1, -1};
    for (int which = 0; which < count; ++which) {
        programs[which] = fork_to_exec();
        if (programs[which] != 0) {
            // Here too, so that the group is there before the second program joins it.
            if (job.job_control) setpgid(programs[which], programs[0]);
            continue;
        }
        close(report);
        close(commands);
        if (second != nullptr) {
            dup2(ends[1 - which], which == 0 ? STDOUT_FILENO : STDIN_FILENO);
            close(ends[0]);
            close(ends[1]);
        }
        if (job.job_control) {
            setpgid(0, which == 0 ? 0 : programs[0]);
            if (which == 0 && !job.in_background) {
                // Taking the terminal from the background needs SIGTTOU ignored.
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(tty, getpid());
                signal(SIGTTOU, SIG_DFL);
            }
        }
        close(tty);
        // No sleep where no delay is asked for: one of no time still shows
        // in /proc for a moment, where a test would take it for the
        // program's own, before the program has even begun.
        const int delay_ms = second == nullptr ? 0 : which == 0 ? second->first_delay_ms : second->second_delay_ms;
        if (delay_ms > 0) sleep_ms(delay_ms);
        exec_command(which == 0 ? first : Command(second->path, second->argument));
    }
    if (second != nullptr) {
        close(ends[0]);
        close(ends[1]);
    }
    const pid_t group = programs[0];
    // As a shell: it sets the terminal's mode and foreground job from the background too.
    signal(SIGTTOU, SIG_IGN);
    const auto take_terminal_back = [&] {
        tcsetpgrp(tty, getpgrp());
        if (job.shell_mode != nullptr) tcsetattr(tty, TCSANOW, job.shell_mode);
    };
    if (job.job_control) {
        if (job.in_background)
            take_terminal_back();
        else
            tcsetpgrp(tty, group);
    }
    if (write(report, programs, sizeof programs) != sizeof programs) _exit(127);
    int running = count;
    int stopped = 0;
    int last_status = 0;
    while (running > 0) {
        char what = 0;
        if (readable_within(commands, 5) && read(commands, &what, 1) == 1) {
            if (what == 'f') {
                tcsetattr(tty, TCSANOW, &job_mode);
                tcsetpgrp(tty, group);
            }
            if (stopped > 0) kill(-group, SIGCONT);
            stopped = 0;
        }
        JobEvent event;
        const pid_t changed = waitpid(-1, &event.status, WUNTRACED | WNOHANG);
        if (changed == 0 || (changed < 0 && errno == EINTR)) continue;
        if (changed < 0) _exit(127);
        event.which = changed == programs[0] ? 0 : 1;
        if (WIFSTOPPED(event.status)) {
            ++stopped;
        } else {
            --running;
            last_status = event.status;
        }
        if (job.job_control && running > 0 && stopped == running) take_terminal_back();
        if (write(report, &event, sizeof event) != sizeof event) _exit(127);
    }
    if (count == 2) _exit(0);
    if (WIFSIGNALED(last_status)) {
        signal(WTERMSIG(last_status), SIG_DFL);
        kill(getpid(), WTERMSIG(last_status));
    }
    _exit(WIFEXITED(last_status) ? WEXITSTATUS(last_status) : 127);
}

Terminal start_under_shell(const Programs& programs, const termios& mode, const Redirects& redirects) {
    int report[2] = {-1, -1};
    int commands[2] = {-1, -1};
    if (pipe(report) != 0 || pipe(commands) != 0) {
        harness_failure(std::string("pipe: ") + std::strerror(errno));
        return {};
    }
    Terminal terminal = start_session(mode, redirects, {report[1], commands[0]}, run_job, &programs);
    close(report[1]);
    close(commands[0]);
    terminal.job_events = report[0];
    terminal.job_commands = commands[1];
    if (terminal.child < 0) return terminal;
    if (read(terminal.job_events, terminal.programs, sizeof terminal.programs) != sizeof terminal.programs)
        harness_failure("the job did not start");
    terminal.program = terminal.programs[0];
    terminal.running = programs.second != nullptr ? 2 : 1;
    return terminal;
}

// The job's next event, the patience at most; which -1 when none came. With
// `output`, what shows on the terminal meanwhile is read into it.
JobEvent next_event(Terminal& terminal, std::string* output) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    JobEvent event;
    while (!readable_within(terminal.job_events, 10)) {
        // What the programs show must flow, or they could wait for us as we wait for them.
        while (output != nullptr && read_some(terminal.output, *output, 0)) {
        }
        if (std::chrono::steady_clock::now() > deadline) return {};
    }
    if (read(terminal.job_events, &event, sizeof event) != sizeof event) return {};
    if (WIFSTOPPED(event.status))
        ++terminal.stopped;
    else
        --terminal.running;
    return event;
}

void tell_shell(Terminal& terminal, char what) {
    if (write(terminal.job_commands, &what, 1) != 1)
        harness_failure(std::string("telling the shell: ") + std::strerror(errno));
    terminal.stopped = 0;
}

}  // namespace

Terminal start_job_on_terminal(Command command, const termios& mode, const Job& job, const Redirects& redirects) {
    return start_under_shell({command, nullptr, job}, mode, redirects);
}

Terminal start_pipeline_on_terminal(Command command, const Pipeline& pipeline, const termios& mode, const Job& job) {
    return start_under_shell({command, &pipeline, job}, mode, {});
}

JobEvent next_end(Terminal& terminal, std::string& output) {
    for (;;) {
        const JobEvent event = next_event(terminal, &output);
        if (event.which < 0 || !WIFSTOPPED(event.status)) return event;
    }
}

JobEvent end_of(Terminal& terminal, int which, std::string& output) {
    for (;;) {
        const JobEvent event = next_end(terminal, output);
        if (event.which < 0 || event.which == which) return event;
    }
}

bool has_stopped(Terminal& terminal) {
    while (terminal.running > 0 && terminal.stopped < terminal.running) {
        const JobEvent event = next_event(terminal, nullptr);
        if (event.which < 0 || !WIFSTOPPED(event.status)) return false;
    }
    return terminal.running > 0;
}

void bring_to_foreground(Terminal& terminal) {
    tell_shell(terminal, 'f');
    // Done once the job is the terminal's foreground (the master side tells).
    if (!eventually([&] { return tcgetpgrp(terminal.master) == terminal.program; }))
        harness_failure("the job never came to the foreground");
}

void continue_in_background(Terminal& terminal) { tell_shell(terminal, 'b'); }

void wait_until_asleep(const Terminal& terminal, int which) {
    if (!wait_until_asleep(terminal.programs[which]))
        harness_failure("program " + std::to_string(which) + " never slept");
}
