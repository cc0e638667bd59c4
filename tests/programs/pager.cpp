// A pager's use of the terminal, as less and more make it: it saves the
// terminal's mode as it starts, sets its own (keys one by one, no echo),
// shows "(pager)" as its screen, reads keys from the terminal until q, and
// puts the saved mode back as it quits. What comes in on standard input it
// leaves unread.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main() {
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
    termios saved{};
    if (tty < 0) return 1;
    if (tcgetattr(tty, &saved) != 0) {
        close(tty);
        return 1;
    }
    termios own = saved;
    own.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    own.c_cc[VMIN] = 1;
    own.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &own);
    if (write(STDOUT_FILENO, "(pager)\n", 8) == 8) {
        char key = 0;
        while (read(tty, &key, 1) == 1 && key != 'q') {
        }
    }
    tcsetattr(tty, TCSANOW, &saved);
    close(tty);
    return 0;
}
