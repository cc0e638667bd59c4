// Standard input to standard output, as cat does: the program at the other
// end of a pipe that leaves the terminal alone.
#include <unistd.h>

int main() {
    char block[4096];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got <= 0) return got == 0 ? 0 : 1;
        for (ssize_t written = 0; written < got;) {
            const ssize_t now = write(STDOUT_FILENO, block + written, static_cast<size_t>(got - written));
            if (now <= 0) return 1;
            written += now;
        }
    }
}
