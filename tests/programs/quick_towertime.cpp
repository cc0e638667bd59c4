// towertime as it is, on a smaller tower (quick_tower_disks): for the tests
// of what does not depend on the tower's size, such as keys, signals and the
// terminal's mode, without a full solve each.
//
// quick_towertime [CLOCK]: CLOCK names a file of clock readings, one a line,
// each taken when the program reads its clock: as the solve starts, and
// after "Ende!". A FIFO holds the program at each reading until the test
// writes it, so that a test acts during the solve without racing it; with
// fixed readings, the output is the same to the byte every time. Without
// CLOCK, the real clock.
//
// A solve that never ends (a fault of the timed loop) would hold its test
// until the test's own deadline, and every test after it: an alarm from the
// program's start to its second clock reading ends it instead, as any
// ending signal does, with the terminal given back. The quick solve takes
// milliseconds (a second under an emulator), and a test holds the program
// at a reading for a moment, so the alarm's time is a guard, no measure.
//
// With QUICK_TOWERTIME_WAITS naming a file, the program writes there how
// often it slept and how often the terminal's lock was refused, while the
// solve was timed and after: "timed S R\nafter S R\n". Counted where the
// linker hands the calls over (--wrap, on Linux); elsewhere the file says
// "not counted".
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/programs/quick_towertime.h"
#include "towertime/towertime.h"

namespace {

int clock_file = -1;

// Which clock reading comes next: 0 before the solve, 1 during it, 2 after.
volatile std::sig_atomic_t readings_taken = 0;

constexpr unsigned solve_watchdog_s = 60;

// After each reading, outside the timed region: the second one ends the alarm.
void reading_taken() {
    if (readings_taken < 2) readings_taken = readings_taken + 1;
    if (readings_taken == 2) alarm(0);
}

std::int32_t next_reading() {
    std::int32_t reading = 0;
    bool negative = false;
    char digit = 0;
    while (read(clock_file, &digit, 1) == 1 && digit != '\n') {
        if (digit == '-') negative = true;
        if (digit >= '0' && digit <= '9') reading = reading * 10 + (digit - '0');
    }
    reading_taken();
    return negative ? -reading : reading;
}

std::int32_t real_clock() {
    const std::int32_t reading = clock_ms();
    reading_taken();
    return reading;
}

#ifdef QUICK_TOWERTIME_COUNTS_WAITS
// Sleeps and refused locks, before the solve, while it is timed, and after.
volatile std::sig_atomic_t sleeps[3];
volatile std::sig_atomic_t refused_locks[3];
#endif

void write_waits(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return;
#ifdef QUICK_TOWERTIME_COUNTS_WAITS
    std::fprintf(file, "timed %d %d\nafter %d %d\n", static_cast<int>(sleeps[1]), static_cast<int>(refused_locks[1]),
                 static_cast<int>(sleeps[2]), static_cast<int>(refused_locks[2]));
#else
    std::fprintf(file, "not counted\n");
#endif
    std::fclose(file);
}

}  // namespace

#ifdef QUICK_TOWERTIME_COUNTS_WAITS
// The calls of the console's code, as the linker hands them over: counted,
// then made. NOLINTBEGIN(bugprone-reserved-identifier): the names --wrap gives them.
extern "C" int __real_nanosleep(const timespec* span, timespec* left);
extern "C" int __real_flock(int fd, int operation);

extern "C" int __wrap_nanosleep(const timespec* span, timespec* left) {
    sleeps[readings_taken] = sleeps[readings_taken] + 1;
    return __real_nanosleep(span, left);
}

extern "C" int __wrap_flock(int fd, int operation) {
    const int result = __real_flock(fd, operation);
    if (result != 0) refused_locks[readings_taken] = refused_locks[readings_taken] + 1;
    return result;
}
// NOLINTEND(bugprone-reserved-identifier)
#endif

int main(int argc, char** argv) {
    if (argc > 1) {
        // Clear of 0 to 2: with standard output closed, the output must not go into the clock.
        const int opened = open(argv[1], O_RDONLY | O_CLOEXEC);
        clock_file = opened < 0 ? -1 : fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (opened >= 0) close(opened);
        if (clock_file < 0) {
            std::perror(argv[1]);
            return 2;
        }
    }
    alarm(solve_watchdog_s);
    const int status = run_towertime<quick_tower_disks>(clock_file >= 0 ? next_reading : real_clock);
    if (const char* waits = std::getenv("QUICK_TOWERTIME_WAITS")) write_waits(waits);
    return status;
}
