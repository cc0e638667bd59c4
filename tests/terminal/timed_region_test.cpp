// Between its two clock readings towertime makes its moves and writes its
// lines, and nothing else: no system call but write, so that the seconds it
// prints are the solve's. The terminal's housekeeping (holding the keys
// typed meanwhile) comes before the first reading or after the second.
// strace sees every call the program makes; on a terminal, where the
// program holds keys, and with its output in a file alike.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/programs/quick_towertime.h"
#include "tests/terminal/harness/gtest_failures.h"
#include "tests/terminal/harness/terminal.h"
#include "tests/text.h"

namespace {

// The calls that the timed region may make: its writes, and a clock read
// that falls back to a system call.
bool allowed_while_timed(const std::string& call) {
    return call.rfind("write(", 0) == 0 || call.rfind("clock_gettime(", 0) == 0;
}

struct Place {
    const char* name;
    bool output_to_file;
};

std::ostream& operator<<(std::ostream& out, const Place& place) { return out << place.name; }

class TimedRegion : public ::testing::TestWithParam<Place> {
protected:
    void SetUp() override {
        if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is not installed";
        if (under_emulator()) GTEST_SKIP() << "under an emulator strace would see the emulator's calls";
        // LeakSanitizer, in the sanitizers' build, cannot work under ptrace and
        // would end the traced program at its exit; leaks are not what this test is about.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
        log = temporary_file("");
        output_file = temporary_file("");
        ASSERT_FALSE(log.empty() || output_file.empty());
    }

    void TearDown() override {
        if (!log.empty()) unlink(log.c_str());
        if (!output_file.empty()) unlink(output_file.c_str());
    }

    // Runs the program under strace, as the place has it, to its end: it
    // waits for a key, which is typed. Returns the calls, one a line.
    std::vector<std::string> calls_of(const char* program, const char* argument = nullptr) {
        const char* words[] = {STRACE_PATH, "-qq", "-o", log.c_str(), "--", program, argument};
        const termios mode = default_terminal_mode();
        Redirects redirects;
        if (GetParam().output_to_file) redirects.stdout_file = output_file.c_str();
        Terminal terminal = start_on_terminal(Command(argument != nullptr ? 7 : 6, words), mode, redirects);
        wait_for_raw_mode(terminal);
        type(terminal, "k");
        std::string shown;
        EXPECT_TRUE(exited_with(wait_for_exit(terminal, shown), 0)) << shown;
        close_terminal(terminal);
        std::vector<std::string> calls;
        std::istringstream lines(file_text(log));
        for (std::string line; std::getline(lines, line);) calls.push_back(line);
        return calls;
    }

    std::string log;
    std::string output_file;
};

// The first call from `from` on that starts with `start`; calls.size() if none.
std::size_t find_call(const std::vector<std::string>& calls, std::size_t from, const std::string& start) {
    while (from < calls.size() && calls[from].rfind(start, 0) != 0) ++from;
    return from;
}

// The calls strictly between `first` and `last` that the timed region may not make.
std::string calls_not_allowed(const std::vector<std::string>& calls, std::size_t first, std::size_t last) {
    std::string found;
    for (std::size_t at = first + 1; at < last; ++at) {
        if (!allowed_while_timed(calls[at])) found += calls[at] + "\n";
    }
    return found;
}

// The quick towertime reads its clock from a file, byte by byte: each
// reading is a run of reads that ends with its line's end, so strace shows
// where the timed region begins and where it ends.
TEST_P(TimedRegion, HoldsNoCallButWritesBetweenTheClockReadings) {
    const std::string clock = temporary_file(quick_clock_readings);
    ASSERT_FALSE(clock.empty());
    const std::vector<std::string> calls = calls_of(QUICK_TOWERTIME_PATH, clock.c_str());
    unlink(clock.c_str());
    const std::size_t opened = find_call(calls, 0, "openat(AT_FDCWD, \"" + clock + "\"");
    ASSERT_LT(opened, calls.size()) << "the clock's file was never opened";
    // The first read of a line's end after that ends the first reading; the
    // next read of the same file (whatever its number by then) is the second.
    std::size_t first_reading_ends = opened;
    while (first_reading_ends < calls.size() && (calls[first_reading_ends].rfind("read(", 0) != 0 ||
                                                 calls[first_reading_ends].find(", \"\\n\", 1)") == std::string::npos))
        ++first_reading_ends;
    ASSERT_LT(first_reading_ends, calls.size()) << "the clock was never read";
    const std::string& first = calls[first_reading_ends];
    const std::string read_clock = first.substr(0, first.find(", ") + 2);
    const std::size_t second_reading = find_call(calls, first_reading_ends + 1, read_clock);
    ASSERT_LT(second_reading, calls.size()) << "the clock was not read twice";
    const std::size_t first_write = find_call(calls, first_reading_ends, "write(");
    ASSERT_LT(first_write, second_reading) << "nothing was written while timed";
    EXPECT_EQ(calls_not_allowed(calls, first_reading_ends, second_reading), "");
    if (GetParam().output_to_file) {
        EXPECT_EQ(file_text(output_file), expected_quick_towertime_output());
    }
}

// towertime itself reads the system's clock without a system call; its 68
// progress lines and Ende! lie within its timed region, with every print it
// makes there.
TEST_P(TimedRegion, HoldsNoCallButWritesFromTheFirstProgressLineToEnde) {
    const std::vector<std::string> calls = calls_of(TOWERTIME_PATH);
    const std::size_t first = find_call(calls, 0, "write(1, \"steps: 0\\n\"");
    const std::size_t end_line = find_call(calls, first, "write(1, \"Ende!\\n\"");
    ASSERT_LT(end_line, calls.size()) << "no progress line and Ende! seen";
    EXPECT_EQ(calls_not_allowed(calls, first, end_line), "");
}

const Place places[] = {{"OnATerminal", false}, {"IntoAFile", true}};

INSTANTIATE_TEST_SUITE_P(Places, TimedRegion, ::testing::ValuesIn(places),
                         [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

}  // namespace
