// Turning Windows console key events into keys, apart from any console, so
// that tests can feed it records.
#pragma once

#include <windows.h>

// What key_from_event returns for an event that is not a key press to
// report: a release, or Shift, Ctrl, Alt or a lock key pressed alone.
inline constexpr int key_skipped = -3;

// The code of a key press, with the same values as on POSIX (see KeyCode):
// its character up to 255, key_wide_char beyond, 27 for Escape, and the
// enum's codes for the cursor, editing and function keys.
int key_from_event(const KEY_EVENT_RECORD& event);
