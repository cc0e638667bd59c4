#include "tests/terminal/harness/process_sleeps.h"

#include <fstream>
#include <string>

#include "tests/terminal/harness/pseudo_terminal.h"

std::optional<bool> sleeps(pid_t pid) {
#ifdef __linux__
    // Not which call it sleeps in: /proc shows that in the system's own
    // numbering, not an emulated program's.
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(status, line)) return std::nullopt;
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.compare(name_end, 3, ") S") == 0;
#else
    static_cast<void>(pid);
    return std::nullopt;
#endif
}

bool wait_until_asleep(pid_t pid) {
    return eventually([pid] { return sleeps(pid).value_or(true); });
}
