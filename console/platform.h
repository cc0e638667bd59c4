// What each platform's folder provides (posix/, windows/, browser/: CMake
// builds the one of the system built for), one line each. The shared parts
// of console/ and the programs call these and know nothing else of the
// platform.
#pragma once

#include <cstdint>

// The programs' own two, declared and described in console.h:
//   void hold_keys();  keys typed from now on are kept for wait_key, unechoed
//   int wait_key();    one key press from the console itself, in raw mode
#include "console/console.h"

std::uint64_t system_time_ticks();  // the system's time in 100-ns ticks: only differences matter
void take_up_held_keys();           // at each print: no system call unless keys wanted held are not
int write_error_number(int error);  // a failed write's errno made plain: EPIPE for a pipe gone everywhere
