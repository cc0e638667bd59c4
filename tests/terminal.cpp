#include "tests/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// openpty: glibc and musl, then macOS, OpenBSD and NetBSD, then FreeBSD.
#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<util.h>)
#include <util.h>
#else
#include <libutil.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "tests/emulator.h"
#include "tests/fork.h"

namespace {

// Only a guard against hanging forever: no test judges speed by it.
constexpr auto patience = std::chrono::seconds(60);

// Whether `fd` has something to read within `timeout_ms` (-1: no limit).
bool readable_within(int fd, int timeout_ms) { return wait_readable(fd, timeout_ms) > 0; }

// Appends what output arrives within `timeout_ms` (-1: no limit); false when
// none did, or the output has ended.
bool read_some(int fd, std::string& output, int timeout_ms) {
    if (!readable_within(fd, timeout_ms)) return false;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(got));
    return true;
}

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

// Without reaping it: wait_for_exit still gets its status.
bool still_running(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// In a child about to exec: nothing of the test's own descriptors leaks into the program.
void close_from(int first) {
#ifdef TOWERS_HAVE_CLOSEFROM
    closefrom(first);
#else
    const long limit = sysconf(_SC_OPEN_MAX);
    const int last = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
    for (int fd = first; fd < last; ++fd) close(fd);
#endif
}

// Through the emulator, for a cross build.
[[noreturn]] void exec_or_die(Command command) {
    const char* arguments[std::size(emulator) + 2] = {};
    std::size_t count = 0;
    for (const char* word : emulator) {
        if (word != nullptr) arguments[count++] = word;
    }
    arguments[count++] = command.path;
    arguments[count++] = command.argument;
    execvp(arguments[0], const_cast<char* const*>(arguments));
    _exit(127);
}

}  // namespace

termios default_terminal_mode() {
    int master = -1;
    int slave = -1;
    termios mode{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &mode);
        close(master);
        close(slave);
    }
    return mode;
}

termios keys_one_by_one(termios mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

namespace {

// A new terminal of 50 rows and 100 columns in `mode`, both its sides.
bool open_terminal(Terminal& terminal, const termios& mode) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 100;
    if (openpty(&terminal.master, &terminal.slave, nullptr, &mode, &size) == 0) return true;
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return false;
}

// The job's programs under a parent that stays in their session, as a shell
// runs a job: one program, or a pipeline of two (the first's standard
// output into the second's standard input). Under job control they are a
// process group of their own, which the parent puts in front of the
// terminal (or leaves behind, for a job in the background), and whenever
// the whole job has stopped the parent takes the terminal back, as a shell
// does; without, they stay in the parent's group, which is in front. The
// parent reports the programs' pids on `report`, then an event each time
// one of them stops or ends; it takes commands on `commands` ('f': fg, 'b':
// bg), and exits once all have ended: the way its one program ended, or
// with 0 after a pipeline.
[[noreturn]] void run_job(Command first, const Pipeline* second, const Redirects& redirects, int report, int commands) {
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
            if (redirects.job_control) setpgid(programs[which], programs[0]);
            continue;
        }
        close(report);
        close(commands);
        if (second != nullptr) {
            dup2(ends[1 - which], which == 0 ? STDOUT_FILENO : STDIN_FILENO);
            close(ends[0]);
            close(ends[1]);
        }
        if (redirects.job_control) {
            setpgid(0, which == 0 ? 0 : programs[0]);
            if (which == 0 && !redirects.in_background) {
                // Taking the terminal from the background needs SIGTTOU ignored.
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(tty, getpid());
                signal(SIGTTOU, SIG_DFL);
            }
        }
        close(tty);
        if (second != nullptr) sleep_ms(which == 0 ? second->first_delay_ms : second->second_delay_ms);
        exec_or_die(which == 0 ? first : Command(second->path, second->argument));
    }
    if (second != nullptr) {
        close(ends[0]);
        close(ends[1]);
    }
    const pid_t job = programs[0];
    // As a shell: it sets the terminal's mode and foreground job from the background too.
    signal(SIGTTOU, SIG_IGN);
    const auto take_terminal_back = [&] {
        tcsetpgrp(tty, getpgrp());
        if (redirects.shell_mode != nullptr) tcsetattr(tty, TCSANOW, redirects.shell_mode);
    };
    if (redirects.job_control) {
        if (redirects.in_background)
            take_terminal_back();
        else
            tcsetpgrp(tty, job);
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
                tcsetpgrp(tty, job);
            }
            if (stopped > 0) kill(-job, SIGCONT);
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
        if (redirects.job_control && running > 0 && stopped == running) take_terminal_back();
        if (write(report, &event, sizeof event) != sizeof event) _exit(127);
    }
    if (count == 2) _exit(0);
    if (WIFSIGNALED(last_status)) {
        signal(WTERMSIG(last_status), SIG_DFL);
        kill(getpid(), WTERMSIG(last_status));
    }
    _exit(WIFEXITED(last_status) ? WEXITSTATUS(last_status) : 127);
}

// Starts `command` (and `second` after it, in a pipeline) on a new terminal,
// with the redirections of a single program; under a parent that runs them
// as a job when they are a pipeline or under job control.
Terminal start_job(Command command, const Pipeline* second, const termios& mode, const Redirects& redirects) {
    Terminal terminal;
    if (!open_terminal(terminal, mode)) return terminal;
    const bool as_job = second != nullptr || redirects.job_control;
    int pipe_ends[2] = {terminal.master, terminal.slave};
    if (redirects.output_to_pipe && pipe(pipe_ends) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    int job_report[2] = {-1, -1};
    int job_commands[2] = {-1, -1};
    if (as_job && (pipe(job_report) != 0 || pipe(job_commands) != 0)) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    terminal.child = fork_to_exec();
    if (terminal.child == 0) {
        setsid();
        ioctl(terminal.slave, TIOCSCTTY, 0);
        const int input = redirects.stdin_file ? open(redirects.stdin_file, O_RDONLY) : terminal.slave;
        const int output = redirects.stdout_file ? open(redirects.stdout_file, O_WRONLY) : pipe_ends[1];
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(redirects.stderr_file ? open(redirects.stderr_file, O_WRONLY | O_CREAT | O_TRUNC, 0600) : terminal.slave,
             STDERR_FILENO);
        if (as_job) {
            dup2(job_report[1], STDERR_FILENO + 1);
            dup2(job_commands[0], STDERR_FILENO + 2);
        }
        close_from(STDERR_FILENO + (as_job ? 3 : 1));
        if (redirects.close_stdout) close(STDOUT_FILENO);
        if (as_job) run_job(command, second, redirects, STDERR_FILENO + 1, STDERR_FILENO + 2);
        exec_or_die(command);
    }
    terminal.program = terminal.child;
    if (as_job) {
        close(job_report[1]);
        close(job_commands[0]);
        terminal.job_events = job_report[0];
        terminal.job_commands = job_commands[1];
        if (read(terminal.job_events, terminal.programs, sizeof terminal.programs) != sizeof terminal.programs)
            ADD_FAILURE() << "the job did not start";
        terminal.program = terminal.programs[0];
        terminal.running = second != nullptr ? 2 : 1;
    }
    terminal.output = pipe_ends[0];
    if (redirects.output_to_pipe) close(pipe_ends[1]);
    return terminal;
}

}  // namespace

Terminal start_on_terminal(Command command, const termios& mode, const Redirects& redirects) {
    return start_job(command, nullptr, mode, redirects);
}

Terminal start_pipeline_on_terminal(Command command, const Pipeline& pipeline, const termios& mode,
                                    const Redirects& redirects) {
    return start_job(command, &pipeline, mode, redirects);
}

namespace {

// Whether the process sleeps, as Linux shows in /proc; nullopt where that
// cannot be seen. A pager whose screen has shown sleeps only in its wait
// for input. (Which call it sleeps in, /proc shows in the system's own
// numbering, not in an emulated program's.)
std::optional<bool> sleeping(pid_t pid) {
#ifdef __linux__
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(status, line)) return std::nullopt;
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.compare(name_end, 3, ") S") == 0;
#else
    static_cast<void>(pid);
    return std::nullopt;
#endif
}

}  // namespace

void wait_until_asleep(const Terminal& terminal, int which) {
    const pid_t pid = terminal.programs[which];
    const bool asleep = eventually([pid] { return sleeping(pid).value_or(true); });
    if (!asleep) ADD_FAILURE() << "program " << which << " never slept";
}

namespace {

// The job's next event, a minute at most; which -1 when none came. With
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

}  // namespace

JobEvent next_end(Terminal& terminal, std::string& output) {
    for (;;) {
        const JobEvent event = next_event(terminal, &output);
        if (event.which < 0 || !WIFSTOPPED(event.status)) return event;
    }
}

namespace {

int occurrences(const std::string& text, const std::string& marker) {
    int count = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + marker.size()))
        ++count;
    return count;
}

}  // namespace

std::string read_until(const Terminal& terminal, const std::string& marker, int times, std::string so_far) {
    std::string output = std::move(so_far);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (occurrences(output, marker) < times) {
        read_some(terminal.output, output, 100);
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no \"" << marker << "\" in the output:\n" << output;
            break;
        }
    }
    return output;
}

std::string read_to_end(const Terminal& terminal, std::string so_far) {
    std::string output = std::move(so_far);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        char buffer[4096];
        if (!readable_within(terminal.output, 100)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the output never ended; so far:\n" << output;
                return output;
            }
            continue;
        }
        const ssize_t got = read(terminal.output, buffer, sizeof buffer);
        if (got <= 0) return output;
        output.append(buffer, static_cast<std::size_t>(got));
    }
}

bool still_running(const Terminal& terminal) { return terminal.child > 0 && still_running(terminal.child); }

void wait_for_raw_mode(const Terminal& terminal, tcflag_t flags_off) {
    bool unreadable = false;
    const bool raw = eventually([&] {
        termios mode{};
        unreadable = tcgetattr(terminal.slave, &mode) != 0;
        return unreadable || (mode.c_lflag & flags_off) == 0;
    });
    if (unreadable)
        ADD_FAILURE() << "the terminal's mode cannot be read: " << std::strerror(errno);
    else if (!raw)
        ADD_FAILURE() << "the terminal never went raw";
}

void type(const Terminal& terminal, const std::string& keys) {
    ASSERT_EQ(write(terminal.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int wait_for_exit(Terminal& terminal, std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(terminal.child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end; output:\n" << output;
            kill(terminal.child, SIGKILL);
            waitpid(terminal.child, &status, 0);
            break;
        }
        read_some(terminal.output, output, 10);
    }
    // What the program wrote last can still be on its way through the terminal.
    while (read_some(terminal.output, output, 100)) {
    }
    // Its programs have ended too: no pid may be signalled any more, as
    // another process may have it by now.
    terminal.child = -1;
    terminal.program = -1;
    terminal.running = 0;
    return status;
}

int type_until_exit(Terminal& terminal, const std::string& keys, std::string& output) {
    const int flags = fcntl(terminal.master, F_GETFL);
    fcntl(terminal.master, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::size_t typed = 0;
    while (typed < keys.size() && still_running(terminal.child) && std::chrono::steady_clock::now() < deadline) {
        const ssize_t taken = write(terminal.master, keys.data() + typed, keys.size() - typed);
        if (taken > 0) typed += static_cast<std::size_t>(taken);
        // Keep its output flowing, or the program could wait for us as we wait for it.
        if (terminal.output != terminal.master)
            read_some(terminal.output, output, 0);
        else if (taken <= 0)
            read_some(terminal.output, output, 1);
    }
    fcntl(terminal.master, F_SETFL, flags);
    return wait_for_exit(terminal, output);
}

bool has_stopped(Terminal& terminal) {
    while (terminal.running > 0 && terminal.stopped < terminal.running) {
        const JobEvent event = next_event(terminal, nullptr);
        if (event.which < 0 || !WIFSTOPPED(event.status)) return false;
    }
    return terminal.running > 0;
}

void bring_to_foreground(Terminal& terminal) {
    ASSERT_EQ(write(terminal.job_commands, "f", 1), 1);
    terminal.stopped = 0;
    // Done once the job is the terminal's foreground (the master side tells).
    if (!eventually([&] { return tcgetpgrp(terminal.master) == terminal.program; }))
        ADD_FAILURE() << "the job never came to the foreground";
}

void continue_in_background(Terminal& terminal) {
    ASSERT_EQ(write(terminal.job_commands, "b", 1), 1);
    terminal.stopped = 0;
}

bool comes_back_to(const Terminal& terminal, const termios& mode) {
    termios now{};
    eventually([&] { return tcgetattr(terminal.slave, &now) != 0 || same_mode(now, mode); });
    return same_mode(now, mode);
}

bool terminal_mode_is(const Terminal& terminal, const termios& mode) {
    termios now{};
    return tcgetattr(terminal.slave, &now) == 0 && same_mode(now, mode);
}

std::string unread_input(const Terminal& terminal) {
    // In line mode a partial line cannot be read, so look in raw mode, without waiting.
    termios saved{};
    tcgetattr(terminal.slave, &saved);
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(terminal.slave, TCSANOW, &raw);
    std::string input;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(terminal.slave, buffer, sizeof buffer)) > 0) input.append(buffer, static_cast<std::size_t>(got));
    tcsetattr(terminal.slave, TCSANOW, &saved);
    return input;
}

void close_terminal(Terminal& terminal) {
    // A job under job control is a process group of its own.
    if (terminal.running > 0 && terminal.programs[0] > 0) kill(-terminal.programs[0], SIGKILL);
    if (terminal.program > 0 && terminal.program != terminal.child) kill(terminal.program, SIGKILL);
    if (terminal.child > 0) {
        // With its process group: a pipeline's programs are in it.
        kill(-terminal.child, SIGKILL);
        kill(terminal.child, SIGKILL);
        waitpid(terminal.child, nullptr, 0);
    }
    if (terminal.output >= 0 && terminal.output != terminal.master) close(terminal.output);
    if (terminal.job_events >= 0) close(terminal.job_events);
    if (terminal.job_commands >= 0) close(terminal.job_commands);
    if (terminal.master >= 0) close(terminal.master);
    if (terminal.slave >= 0) close(terminal.slave);
    terminal = Terminal{};
}

int run_without_terminal(Command command, std::string& output) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    const pid_t child = fork_to_exec();
    if (child == 0) {
        setsid();  // a new session has no controlling terminal
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        close_from(STDERR_FILENO + 1);
        exec_or_die(command);
    }
    close(pipe_ends[1]);
    while (read_some(pipe_ends[0], output, -1)) {
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

std::string temporary_file(const std::string& content) {
    char path[] = "/tmp/towers-test-XXXXXX";
    const int file = mkstemp(path);
    const bool written =
        file >= 0 && write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (file >= 0) close(file);
    if (written) return path;
    ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
    return {};
}

std::string without_carriage_returns(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    return plain;
}

ClockGate open_clock_gate() {
    ClockGate gate;
    char folder[] = "/tmp/towers-clock-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        ADD_FAILURE() << "no temporary folder: " << std::strerror(errno);
        return gate;
    }
    gate.path = std::string(folder) + "/clock";
    if (mkfifo(gate.path.c_str(), 0600) != 0 || (gate.fd = open(gate.path.c_str(), O_RDWR | O_CLOEXEC)) < 0)
        ADD_FAILURE() << "no FIFO " << gate.path << ": " << std::strerror(errno);
    return gate;
}

void give_reading(const ClockGate& gate, int reading) {
    const std::string line = std::to_string(reading) + "\n";
    ASSERT_EQ(write(gate.fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

void close_clock_gate(ClockGate& gate) {
    if (gate.fd >= 0) close(gate.fd);
    if (!gate.path.empty()) {
        unlink(gate.path.c_str());
        rmdir(gate.path.substr(0, gate.path.rfind('/')).c_str());
    }
    gate = ClockGate{};
}

LockHolder hold_lock_of_dev_tty() {
    LockHolder holder;
    int master = -1;
    int slave = -1;
    int held[2] = {-1, -1};
    int alive[2] = {-1, -1};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(held) != 0 || pipe(alive) != 0) {
        ADD_FAILURE() << "openpty or pipe: " << std::strerror(errno);
        return holder;
    }
    holder.pid = fork_to_exec();
    if (holder.pid == 0) {
        close(alive[1]);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
        if (tty < 0) _exit(1);
        // A shared lock, or none when another process holds the file to
        // itself: /dev/tty is locked by another all the same, and no test
        // waits for a lock held elsewhere.
        if (flock(tty, LOCK_SH | LOCK_NB) != 0 && errno != EWOULDBLOCK) _exit(1);
        if (write(held[1], "h", 1) != 1) _exit(1);
        char byte = 0;
        while (read(alive[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(held[1]);
    close(alive[0]);
    holder.alive = alive[1];
    char byte = 0;
    if (!readable_within(held[0], 60'000) || read(held[0], &byte, 1) != 1) ADD_FAILURE() << "no lock of /dev/tty";
    close(held[0]);
    close(master);
    close(slave);
    return holder;
}

void stop_holding(LockHolder& holder) {
    if (holder.alive >= 0) close(holder.alive);
    if (holder.pid > 0) waitpid(holder.pid, nullptr, 0);
    holder = LockHolder{};
}

void lock_terminal_device(const Terminal& terminal) {
    // The program takes it for a moment at each look.
    if (!eventually([&] { return flock(terminal.slave, LOCK_EX | LOCK_NB) == 0; }))
        ADD_FAILURE() << "the lock of the terminal's device was never free";
}

bool under_emulator() { return emulator[0] != nullptr; }

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
