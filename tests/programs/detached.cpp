// detached PROGRAM [ARGUMENT...]: runs the program in a new session, with no
// controlling terminal, and exits as it exits. towertime run this way has
// no terminal to wait on, so it ends right after its report.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "tests/terminal/harness/fork.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: detached PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // A process group leader cannot start a session: the child can.
    const pid_t child = fork_to_exec();
    if (child == 0) {
        setsid();
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) return 127;
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
