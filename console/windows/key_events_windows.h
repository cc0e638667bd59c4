// Turning Windows console key events into keys, apart from any console, so
// that tests can feed it records.
#pragma once

#include <windows.h>

#include "console/console.h"

// key_from_event returns key_skipped for an event that is not a key press
// to report: a release, Shift, Ctrl, Alt, Windows or a lock key pressed
// alone, a digit of an Alt+Numpad code, or the first half of a character
// beyond U+FFFF, whose second half comes in the next event.

// What a key takes more than one event for.
struct KeyEvents {
    bool after_high_surrogate = false;  // the first half of a surrogate pair came, its second is due
};

// The code of a key press, with the same values as on POSIX (see KeyCode):
// its character up to 255, key_wide_char beyond, 27 for Escape, 127 for
// BackSpace, 0 for Ctrl+Space, and the enum's codes for the cursor, editing
// and function keys and Shift+Tab; key_other for any other key. A character
// typed as an Alt+Numpad code comes with the release of Alt.
int key_from_event(KeyEvents& keys, const KEY_EVENT_RECORD& event);
