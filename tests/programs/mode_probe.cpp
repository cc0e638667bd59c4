// For the test of the key wait's restore: waits for one key as towertime
// does (after holding keys, with the argument "hold"), and says the
// terminal's mode just before the wait and just after it, before its exit
// gives the terminal back and so hides what the wait left:
//   before MODE
//   key CODE
//   after MODE
// MODE is the mode's flags and its MIN and TIME, in hexadecimal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console/console.h"

namespace {

void say_mode(int tty, const char* when) {
    termios mode{};
    if (tcgetattr(tty, &mode) != 0) {
        std::printf("%s unknown\n", when);
    } else {
        std::printf("%s iflag %lx oflag %lx cflag %lx lflag %lx min %x time %x\n", when,
                    static_cast<unsigned long>(mode.c_iflag), static_cast<unsigned long>(mode.c_oflag),
                    static_cast<unsigned long>(mode.c_cflag), static_cast<unsigned long>(mode.c_lflag),
                    static_cast<unsigned>(mode.c_cc[VMIN]), static_cast<unsigned>(mode.c_cc[VTIME]));
    }
    // Said at once, into a pipe too, where the test reads it meanwhile.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "hold") == 0) hold_keys();
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    say_mode(tty, "before");
    const int key = wait_key();
    std::printf("key %d\n", key);
    say_mode(tty, "after");
    return 0;
}
