// Whether a process sleeps: a pager whose screen has shown sleeps only in
// its wait for keys, which is when a user's key comes, not in the moment
// between its screen and its read.
#pragma once

#include <sys/types.h>

#include <optional>

// Whether the process sleeps, as Linux shows in /proc; nullopt where that
// cannot be seen.
std::optional<bool> sleeps(pid_t pid);

// Waits until the process sleeps (the patience at most); false if it never
// does. Where the system does not show it, true at once.
bool wait_until_asleep(pid_t pid);
