// What each platform's console code provides to the portable parts.
#pragma once

#include <cstdint>

// The current system date and time as a count of 100-nanosecond ticks. Only
// differences matter: the epoch is the platform's own.
std::uint64_t system_time_ticks();

// Called at each print, which is part of the timed solve: no system call,
// unless the program holds keys (hold_keys) and its last look at the
// console could not; then it looks again, so that a job brought to the
// front while it runs holds them from its next print on.
void take_up_held_keys();

// The errno of a failed write, as the platform's C library left it, made
// plain: a pipe whose reader has gone is EPIPE everywhere.
int write_error_number(int error);
