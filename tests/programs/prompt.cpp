// A password prompt's use of the terminal, as `read -s` and sudo make it:
// it saves the terminal's mode as it starts, sets its own (a line, without
// echo), shows "Password: ", reads one line from the terminal, puts the
// saved mode back and prints the line it read in brackets. Ctrl+C there
// ends it by SIGINT with the mode put back, as bash's read does. What comes
// in on standard input it leaves unread.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

int tty = -1;
termios saved{};

void put_back_and_end(int number) {
    tcsetattr(tty, TCSANOW, &saved);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace

int main() {
    tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0 || tcgetattr(tty, &saved) != 0) return 1;
    std::signal(SIGINT, put_back_and_end);
    termios own = saved;
    own.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSANOW, &own);
    if (write(tty, "Password: ", 10) != 10) return 1;
    std::string line;
    char byte = 0;
    while (read(tty, &byte, 1) == 1 && byte != '\n') line += byte;
    tcsetattr(tty, TCSANOW, &saved);
    const std::string shown = "[" + line + "]\n";
    return write(STDOUT_FILENO, shown.data(), shown.size()) == static_cast<ssize_t>(shown.size()) ? 0 : 1;
}
