/*
 * Hands the output to a Python script through one pipe, gathers what it says through another, and
 * turns its exit status into the fault text, empty for status 0.
 */
#include "tests/terminal/towertime_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/terminal/harness/fork.h"
#include "tests/terminal/harness/pseudo_terminal.h"

std::string towertime_output_fault(const std::string& output) {
    int input[2] = {-1, -1};
    int verdict[2] = {-1, -1};
    if (pipe(input) != 0 || pipe(verdict) != 0) return std::string("pipe: ") + std::strerror(errno);
    // Run on this machine as it is, under an emulator too: it is this machine's Python.
    const pid_t checker = fork_to_exec();
    if (checker == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(verdict[1], STDOUT_FILENO);
        dup2(verdict[1], STDERR_FILENO);
        close(input[0]);
        // Left open here, this write end would keep the script from ever seeing the end of its own
        // input.
        close(input[1]);
        close(verdict[0]);
        close(verdict[1]);
        execlp("python3", "python3", TOWERS_TESTS_DIR "/towertime_output.py", nullptr);
        // Reached only when the exec fails; the parent tells this status apart below.
        _exit(127);
    }
    close(input[0]);
    close(verdict[1]);
    // The checker reads all of its input before it says anything.
    const bool written = write(input[1], output.data(), output.size()) == static_cast<ssize_t>(output.size());
    // Must come before the loop below, or script and parent would wait for each other forever.
    close(input[1]);
    std::string said;
    while (read_some(verdict[0], said, -1)) {
    }
    close(verdict[0]);
    int status = 0;
    waitpid(checker, &status, 0);
    if (!written) return "the output was not handed to the checker";
    if (exited_with(status, 0)) return {};
    if (exited_with(status, 127)) return "python3 could not run tests/towertime_output.py";
    return said.empty() ? "the checker failed, saying nothing" : said;
}
