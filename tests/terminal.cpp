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

namespace {

// The program under a parent that stays in its session, as a shell runs a
// job. The parent reports the program's pid on `report`, then a byte each
// time the program stops; it takes commands on `commands` ('f': fg, 'b':
// bg), and ends the way the program ended.
[[noreturn]] void run_as_job(Command command, int report, int commands, const Redirects& redirects) {
    const int tty = STDERR_FILENO;
    termios job_mode{};
    tcgetattr(tty, &job_mode);
    const pid_t program = fork_to_exec();
    if (program == 0) {
        close(report);
        close(commands);
        setpgid(0, 0);
        if (!redirects.in_background) {
            // Taking the terminal from the background needs SIGTTOU ignored.
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(tty, getpid());
            signal(SIGTTOU, SIG_DFL);
        }
        exec_or_die(command);
    }
    // As a shell: it sets the terminal's mode and foreground job from the background too.
    signal(SIGTTOU, SIG_IGN);
    setpgid(program, program);
    const auto take_terminal_back = [&] {
        tcsetpgrp(tty, getpgrp());
        if (redirects.shell_mode) tcsetattr(tty, TCSANOW, redirects.shell_mode);
    };
    if (redirects.in_background)
        take_terminal_back();
    else
        tcsetpgrp(tty, program);
    if (write(report, &program, sizeof program) != sizeof program) _exit(127);
    bool stopped = false;
    int status = 0;
    for (;;) {
        char what = 0;
        if (readable_within(commands, 5) && read(commands, &what, 1) == 1) {
            if (what == 'f') {
                tcsetattr(tty, TCSANOW, &job_mode);
                tcsetpgrp(tty, program);
            }
            if (stopped) kill(-program, SIGCONT);
            stopped = false;
        }
        const pid_t changed = waitpid(program, &status, WUNTRACED | WNOHANG);
        if (changed == 0 || (changed < 0 && errno == EINTR)) continue;
        if (changed < 0) _exit(127);
        if (!WIFSTOPPED(status)) break;
        stopped = true;
        take_terminal_back();
        const char stop = 'S';
        if (write(report, &stop, 1) != 1) _exit(127);
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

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

// The parent of a pipeline, as a shell without job control runs one: both
// programs in its own process group, which is in front. It reports each
// end on `report`, and exits when both have ended.
[[noreturn]] void run_pipeline(Command first, const Pipeline& second, int report) {
    int ends[2];
    if (pipe(ends) != 0) _exit(127);
    pid_t programs[2] = {-1, -1};
    for (int which = 0; which < 2; ++which) {
        programs[which] = fork_to_exec();
        if (programs[which] != 0) continue;
        close(report);
        dup2(ends[1 - which], which == 0 ? STDOUT_FILENO : STDIN_FILENO);
        close(ends[0]);
        close(ends[1]);
        sleep_ms(which == 0 ? second.first_delay_ms : second.second_delay_ms);
        exec_or_die(which == 0 ? first : Command(second.path, second.argument));
    }
    close(ends[0]);
    close(ends[1]);
    if (write(report, programs, sizeof programs) != sizeof programs) _exit(127);
    for (int running = 2; running > 0; --running) {
        Ended ended;
        const pid_t pid = waitpid(-1, &ended.status, 0);
        if (pid < 0) _exit(127);
        ended.which = pid == programs[0] ? 0 : 1;
        if (write(report, &ended, sizeof ended) != sizeof ended) _exit(127);
    }
    _exit(0);
}

}  // namespace

Terminal start_pipeline_on_terminal(Command command, const Pipeline& pipeline, const termios& mode) {
    Terminal terminal;
    if (!open_terminal(terminal, mode)) return terminal;
    int report[2] = {-1, -1};
    if (pipe(report) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    terminal.child = fork_to_exec();
    if (terminal.child == 0) {
        setsid();
        ioctl(terminal.slave, TIOCSCTTY, 0);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(terminal.slave, fd);
        dup2(report[1], STDERR_FILENO + 1);
        close_from(STDERR_FILENO + 2);
        run_pipeline(command, pipeline, STDERR_FILENO + 1);
    }
    close(report[1]);
    terminal.program = terminal.child;
    terminal.job_events = report[0];
    terminal.output = terminal.master;
    if (read(terminal.job_events, terminal.piped, sizeof terminal.piped) != sizeof terminal.piped)
        ADD_FAILURE() << "the pipeline did not start";
    return terminal;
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
    const pid_t pid = terminal.piped[which];
    const bool asleep = eventually([pid] { return sleeping(pid).value_or(true); });
    if (!asleep) ADD_FAILURE() << "program " << which << " never slept";
}

Ended next_end(const Terminal& terminal, std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Ended ended;
    while (!readable_within(terminal.job_events, 10)) {
        // What the programs show must flow, or they could wait for us as we wait for them.
        while (read_some(terminal.output, output, 0)) {
        }
        if (std::chrono::steady_clock::now() > deadline) return {};
    }
    if (read(terminal.job_events, &ended, sizeof ended) != sizeof ended) return {};
    return ended;
}

Terminal start_on_terminal(Command command, const termios& mode, Redirects redirects) {
    Terminal terminal;
    if (!open_terminal(terminal, mode)) return terminal;
    int pipe_ends[2] = {terminal.master, terminal.slave};
    if (redirects.output_to_pipe && pipe(pipe_ends) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    int job_report[2] = {-1, -1};
    int job_commands[2] = {-1, -1};
    if (redirects.job_control && (pipe(job_report) != 0 || pipe(job_commands) != 0))
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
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
        if (redirects.job_control) {
            dup2(job_report[1], STDERR_FILENO + 1);
            dup2(job_commands[0], STDERR_FILENO + 2);
        }
        close_from(STDERR_FILENO + (redirects.job_control ? 3 : 1));
        if (redirects.close_stdout) close(STDOUT_FILENO);
        if (redirects.job_control) run_as_job(command, STDERR_FILENO + 1, STDERR_FILENO + 2, redirects);
        exec_or_die(command);
    }
    terminal.program = terminal.child;
    if (redirects.job_control) {
        close(job_report[1]);
        close(job_commands[0]);
        terminal.job_events = job_report[0];
        terminal.job_commands = job_commands[1];
        if (read(terminal.job_events, &terminal.program, sizeof terminal.program) != sizeof terminal.program) {
            ADD_FAILURE() << "the job did not start";
        }
    }
    terminal.output = pipe_ends[0];
    if (redirects.output_to_pipe) close(pipe_ends[1]);
    return terminal;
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
    const bool raw = eventually([&] {
        termios mode{};
        return tcgetattr(terminal.slave, &mode) != 0 || (mode.c_lflag & flags_off) == 0;
    });
    if (!raw) ADD_FAILURE() << "the terminal never went raw";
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
    // Its program has ended too: neither pid may be signalled any more, as
    // another process may have it by now.
    terminal.child = -1;
    terminal.program = -1;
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

bool has_stopped(const Terminal& terminal) {
    char stopped = 0;
    const int patience_ms = static_cast<int>(std::chrono::milliseconds(patience).count());
    return readable_within(terminal.job_events, patience_ms) && read(terminal.job_events, &stopped, 1) == 1;
}

void bring_to_foreground(const Terminal& terminal) {
    ASSERT_EQ(write(terminal.job_commands, "f", 1), 1);
    // Done once the job is the terminal's foreground (the master side tells).
    if (!eventually([&] { return tcgetpgrp(terminal.master) == terminal.program; }))
        ADD_FAILURE() << "the job never came to the foreground";
}

void continue_in_background(const Terminal& terminal) { ASSERT_EQ(write(terminal.job_commands, "b", 1), 1); }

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
