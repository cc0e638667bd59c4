// What the readers of key events (a Windows console's records, a browser's
// key presses) return besides a key's code (console.h's KeyCode).
#pragma once

// An event that does not end the wait: a release, a modifier or a lock key
// pressed alone, or part of a key that the next event completes.
inline constexpr int key_skipped = -3;
