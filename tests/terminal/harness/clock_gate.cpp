/*
 * Clock readings go to the program as decimal lines through a FIFO in a fresh folder. Opening
 * fills the ClockGate that the other calls work on. Closing deletes the FIFO and its folder, then
 * resets the gate, so a second close does nothing.
 */
#include "tests/terminal/harness/clock_gate.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/terminal/harness/failure.h"
#include "tests/terminal/harness/pseudo_terminal.h"

ClockGate open_clock_gate() {
    ClockGate gate;
    char folder[] = "/tmp/towers-clock-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        harness_failure(std::string("no temporary folder: ") + std::strerror(errno));
        return gate;
    }
    gate.path = std::string(folder) + "/clock";
    // The path stays set when this fails, so close_clock_gate still removes the folder.
    if (mkfifo(gate.path.c_str(), 0600) != 0 || (gate.fd = open(gate.path.c_str(), O_RDWR | O_CLOEXEC)) < 0)
        harness_failure("no FIFO " + gate.path + ": " + std::strerror(errno));
    return gate;
}

void give_reading(const ClockGate& gate, int reading) {
    const std::string line = std::to_string(reading) + "\n";
    if (write(gate.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        harness_failure("the clock reading was not given: " + std::string(std::strerror(errno)));
}

bool wait_until_readings_taken(const ClockGate& gate) {
    return eventually([&gate] {
        int unread = 0;
        return ioctl(gate.fd, FIONREAD, &unread) != 0 || unread == 0;
    });
}

void close_clock_gate(ClockGate& gate) {
    if (gate.fd >= 0) close(gate.fd);
    if (!gate.path.empty()) {
        unlink(gate.path.c_str());
        // rmdir takes only an empty folder, so the FIFO goes first; "/tmp/x/clock" is cut to
        // "/tmp/x".
        rmdir(gate.path.substr(0, gate.path.rfind('/')).c_str());
    }
    gate = ClockGate{};
}
