/*
 * Runs a program on a new pseudo-terminal and lets a test drive it from outside. start_session
 * forks a child that leads its own session on the slave side, and the parent keeps both sides in a
 * Terminal, which the other functions read, type into, inspect and finally close. Output is read
 * from the master, or from a pipe when one was asked for. wait_for_exit collects the child's
 * status and clears its pid, and close_terminal kills what is left and resets the Terminal. Waits
 * poll up to a shared patience, and problems go to harness_failure.
 */
#include "tests/terminal/harness/pseudo_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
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

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "tests/terminal/harness/emulator.h"
#include "tests/terminal/harness/failure.h"
#include "tests/terminal/harness/fork.h"

namespace {

// Reads errno, so it must come before another call can change it.
std::string system_error(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

// Without reaping it: wait_for_exit still gets its status.
bool still_running(pid_t child) {
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when the child has not ended, and a zero si_pid is what
    // tells the two apart; hence info starts zeroed. A child that was already reaped makes the
    // call fail, which counts as not running.
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// In a child about to exec: nothing of the harness's own descriptors leaks into the program.
void close_from(int first) {
#ifdef TOWERS_HAVE_CLOSEFROM
    closefrom(first);
#else
    const long limit = sysconf(_SC_OPEN_MAX);
    // The limit can be -1 for "no limit" or very large, so the loop stops at 65536 at the latest.
    // With a limit of 1024 and first 3, it closes 3 to 1023.
    const int last = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
    for (int fd = first; fd < last; ++fd) close(fd);
#endif
}

// A new terminal of 50 rows and 100 columns in `mode`, both its sides.
bool open_terminal(Terminal& terminal, const termios& mode) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 100;
    if (openpty(&terminal.master, &terminal.slave, nullptr, &mode, &size) == 0) return true;
    harness_failure(system_error("openpty"));
    return false;
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The marker must not be empty,
// as the search moves on by its length.
int occurrences(const std::string& text, const std::string& marker) {
    int count = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + marker.size()))
        ++count;
    return count;
}

[[noreturn]] void exec_from_context(const void* command) { exec_command(*static_cast<const Command*>(command)); }

// In a child about to start a session: every signal at its default action
// and none blocked, as a terminal starts its shell, whatever the harness was
// started with. (A command that a script starts with `&` ignores SIGINT and
// SIGQUIT, and so would every program under it: Ctrl+C would end none.)
void signals_as_a_terminal_gives_them() {
    // Ignored signals stay ignored across exec, so the reset has to happen here. For signals whose
    // action cannot be changed, such as SIGKILL, the call merely fails.
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

Command::Command(int count, const char* const* given) {
    // Keeps the pointers, not the text, so the strings must outlive the command. Words beyond
    // most_words are dropped, and the spare last element stays null as the end mark.
    for (int word = 0; word < count && word < most_words; ++word) words[word] = given[word];
}

bool readable_within(int fd, int timeout_ms) { return wait_readable(fd, timeout_ms) > 0; }

bool read_some(int fd, std::string& output, int timeout_ms) {
    // A false result does not tell a quiet spell from the end of the output; read_to_end makes its
    // own read call because it needs that difference.
    if (!readable_within(fd, timeout_ms)) return false;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(got));
    return true;
}

void exec_command(const Command& command) {
    // Room for the emulator's words, the command's words and one null. As all elements start null,
    // the list that execvp gets is ended without a further step.
    const char* arguments[std::size(emulator) + Command::most_words + 1] = {};
    std::size_t count = 0;
    for (const char* word : emulator) {
        if (word != nullptr) arguments[count++] = word;
    }
    for (const char* word : command.words) {
        if (word == nullptr) break;
        arguments[count++] = word;
    }
    execvp(arguments[0], const_cast<char* const*>(arguments));
    // Reached when execvp fails. _exit skips the exit handlers and stdio buffers inherited from
    // the harness, which would otherwise run or be written a second time.
    _exit(127);
}

termios default_terminal_mode() {
    int master = -1;
    int slave = -1;
    termios mode{};
    // Null for the mode lets the system choose it, and the slave then shows what it chose. If no
    // terminal can be opened, the result is an all-zero mode.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &mode);
        close(master);
        close(slave);
    }
    return mode;
}

termios keys_one_by_one(termios mode) {
    // ISIG stays as it was, so Ctrl+C can still send a signal. VMIN 1 with VTIME 0 makes a read
    // wait for at least one byte, with no time limit.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

Terminal start_session(const termios& mode, const Redirects& redirects, std::initializer_list<int> passed,
                       SessionChild child, const void* context) {
    Terminal terminal;
    // The caller gets a Terminal whose child is still -1, which marks that nothing was started.
    if (!open_terminal(terminal, mode)) return terminal;
    // Without a pipe, the program writes to the slave and the harness reads from the master;
    // pipe() replaces both ends at once when the output goes into a pipe.
    int pipe_ends[2] = {terminal.master, terminal.slave};
    if (redirects.output_to_pipe && pipe(pipe_ends) != 0) harness_failure(system_error("pipe"));
    terminal.child = fork_to_exec();
    if (terminal.child == 0) {
        signals_as_a_terminal_gives_them();
        // The order matters: a process can take a controlling terminal only as a session leader
        // that has none yet. setsid also makes the child the leader of its own process group,
        // which close_terminal relies on to kill the group.
        setsid();
        ioctl(terminal.slave, TIOCSCTTY, 0);
        const int input = redirects.stdin_file ? open(redirects.stdin_file, O_RDONLY) : terminal.slave;
        const int output = redirects.stdout_file ? open(redirects.stdout_file, O_WRONLY) : pipe_ends[1];
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(redirects.stderr_file ? open(redirects.stderr_file, O_WRONLY | O_CREAT | O_TRUNC, 0600) : terminal.slave,
             STDERR_FILENO);
        int next = STDERR_FILENO + 1;
        // The first passed descriptor becomes 3, the next 4. A later one must not already have the
        // number of an earlier slot, or dup2 would overwrite it before it is copied.
        for (const int fd : passed) dup2(fd, next++);
        // Closes the originals of what was just duplicated, the master among them, so it has to
        // follow the last dup2.
        close_from(next);
        // Done after the files are opened, as open takes the lowest free number and could
        // otherwise land on standard output.
        if (redirects.close_stdout) close(STDOUT_FILENO);
        child(context);
    }
    terminal.program = terminal.child;
    terminal.output = pipe_ends[0];
    // While the harness held this write end, reading the pipe would never reach its end.
    if (redirects.output_to_pipe) close(pipe_ends[1]);
    return terminal;
}

Terminal start_on_terminal(Command command, const termios& mode, const Redirects& redirects) {
    return start_session(mode, redirects, {}, exec_from_context, &command);
}

std::string read_until(const Terminal& terminal, const std::string& marker, int times, std::string so_far) {
    std::string output = std::move(so_far);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Markers in so_far count too: with one there and times 2, one more is awaited. Searching the
    // whole text again finds a marker that was split between two reads.
    while (occurrences(output, marker) < times) {
        read_some(terminal.output, output, 100);
        if (std::chrono::steady_clock::now() > deadline) {
            std::string what = "no \"";
            what.append(marker).append("\" in the output:\n").append(output);
            harness_failure(what);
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
        // Silence for 100 ms is not the end; that shows as a read that returns nothing or fails.
        // On Linux the master gives no such end while the harness holds the slave open, so this
        // suits output that goes into a pipe.
        if (!readable_within(terminal.output, 100)) {
            if (std::chrono::steady_clock::now() > deadline) {
                harness_failure("the output never ended; so far:\n" + output);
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
        // A failed call ends the wait at once, so errno still holds its reason when it is reported
        // below.
        unreadable = tcgetattr(terminal.slave, &mode) != 0;
        return unreadable || (mode.c_lflag & flags_off) == 0;
    });
    if (unreadable)
        harness_failure(system_error("the terminal's mode cannot be read: tcgetattr"));
    else if (!raw)
        harness_failure("the terminal never went raw");
}

void type(const Terminal& terminal, const std::string& keys) {
    // The terminal treats these bytes as keys, so "\x03" raises SIGINT while signal keys are on.
    // Taking only part of them counts as a failure; type_until_exit handles input that may not fit
    // at once.
    if (write(terminal.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        harness_failure(system_error("typing on the terminal: write"));
}

int wait_for_exit(Terminal& terminal, std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // This reaps the child, so call it once for each start. Output is read between the checks,
    // because a program blocked on a full terminal or pipe would never end.
    while (waitpid(terminal.child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            harness_failure("the program did not end; output:\n" + output);
            kill(terminal.child, SIGKILL);
            // After SIGKILL a blocking wait is short, and it leaves no zombie behind.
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
    // A blocking write could hang on a full input queue after the program has stopped reading.
    // Without blocking, the loop gets to check whether the program has ended and whether time is
    // up.
    fcntl(terminal.master, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::size_t typed = 0;
    while (typed < keys.size() && still_running(terminal.child) && std::chrono::steady_clock::now() < deadline) {
        // The terminal may take just a part: of 10 keys with 4 taken, the next round offers the 6
        // from offset 4. A full queue gives -1 and leaves typed as it is.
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

bool comes_back_to(const Terminal& terminal, const termios& mode) {
    termios now{};
    // The last mode read decides the result below, whether the wait ended by a match, a failed
    // call or the timeout.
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
    // With VMIN and VTIME both 0, a read returns 0 when nothing is there, which ends the loop
    // below. The bytes it gets are consumed, so a second call does not see them again.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps the pending input; TCSAFLUSH would throw away what is to be looked at.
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
        // The group exists only once the child has called setsid, so the child is also killed by
        // its own pid in case it had not got that far.
        kill(terminal.child, SIGKILL);
        waitpid(terminal.child, nullptr, 0);
    }
    // Without a pipe, output is the same descriptor as master, which must be closed just once.
    if (terminal.output >= 0 && terminal.output != terminal.master) close(terminal.output);
    if (terminal.job_events >= 0) close(terminal.job_events);
    if (terminal.job_commands >= 0) close(terminal.job_commands);
    if (terminal.master >= 0) close(terminal.master);
    if (terminal.slave >= 0) close(terminal.slave);
    // All descriptors and pids are back at -1, so closing again does nothing.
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
        exec_command(command);
    }
    close(pipe_ends[1]);
    // With no time limit, false means the end of the pipe or an error. Reading comes before
    // waitpid because a child that fills the pipe could not end until someone read it.
    while (read_some(pipe_ends[0], output, -1)) {
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

std::string temporary_file(const std::string& content) {
    char path[] = "/tmp/towers-test-XXXXXX";
    // mkstemp puts the name it chose into path and creates the file for its owner alone. A file
    // made successfully stays until the caller removes it.
    const int file = mkstemp(path);
    const bool written =
        file >= 0 && write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (file >= 0) close(file);
    if (written) return path;
    harness_failure(system_error("no temporary file"));
    return {};
}

std::string without_carriage_returns(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return only right before a newline: "a\r\n" becomes "a\n", "\r\r\n"
        // becomes "\r\n", and a lone "\r" stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    return plain;
}

bool under_emulator() { return emulator[0] != nullptr; }

// The exit code means something only after a normal exit: on Linux a program killed by signal 9
// has status 9, whose exit code bits read 0, like success.
bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
