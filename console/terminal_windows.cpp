// The console on Windows: the system time, and keys read from the console.
//
// A key press reaches us as a key event record, with a virtual key code and
// the character it types, if any. The console keeps the events it receives
// whatever its mode, so keys typed before the wait are there to read, and
// none is echoed while no one reads.
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "console/console.h"
#include "console/key_events_windows.h"
#include "console/platform.h"

std::uint64_t system_time_ticks() {
    // The precise clock: the plain one steps only every 1 to 16 ms.
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

namespace {

bool pressed_alone(WORD virtual_key) {
    switch (virtual_key) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL: return true;
        default: return false;
    }
}

// The keys of the number pad, as they report themselves with Num Lock on
// and off, that spell an Alt+Numpad code while Alt is held.
bool number_pad_digit(const KEY_EVENT_RECORD& event) {
    if ((event.dwControlKeyState & ENHANCED_KEY) != 0) return false;  // the separate cursor block
    switch (event.wVirtualKeyCode) {
        case VK_INSERT:
        case VK_END:
        case VK_DOWN:
        case VK_NEXT:
        case VK_LEFT:
        case VK_CLEAR:
        case VK_RIGHT:
        case VK_HOME:
        case VK_UP:
        case VK_PRIOR: return true;
        default: return event.wVirtualKeyCode >= VK_NUMPAD0 && event.wVirtualKeyCode <= VK_NUMPAD9;
    }
}

bool alt_alone_held(DWORD state) {
    return (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
           (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
}

// The codes of keys that type no character; key_skipped for any other.
int named_key(const KEY_EVENT_RECORD& event) {
    switch (event.wVirtualKeyCode) {
        case VK_ESCAPE: return 27;  // Wine's record carries no character for it
        case VK_BACK: return 127;   // as terminals send it; Ctrl+H stays 8
        case VK_TAB: return (event.dwControlKeyState & SHIFT_PRESSED) != 0 ? key_back_tab : 9;
        case VK_UP: return key_up;
        case VK_DOWN: return key_down;
        case VK_RIGHT: return key_right;
        case VK_LEFT: return key_left;
        case VK_HOME: return key_home;
        case VK_END: return key_end;
        case VK_INSERT: return key_insert;
        case VK_DELETE: return key_delete;
        case VK_PRIOR: return key_page_up;
        case VK_NEXT: return key_page_down;
        default: break;
    }
    if (event.wVirtualKeyCode >= VK_F1 && event.wVirtualKeyCode <= VK_F20)
        return key_f1 + (event.wVirtualKeyCode - VK_F1);
    return key_skipped;
}

bool is_high_surrogate(std::uint16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool is_low_surrogate(std::uint16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// A character typed: one UTF-16 unit, or the second half of a pair.
int character_key(KeyEvents& keys, std::uint16_t unit) {
    const bool after_high_surrogate = keys.after_high_surrogate;
    keys.after_high_surrogate = is_high_surrogate(unit);
    if (keys.after_high_surrogate) return key_skipped;
    if (is_low_surrogate(unit)) return after_high_surrogate ? key_wide_char : key_other;
    return unit <= 255 ? static_cast<int>(unit) : static_cast<int>(key_wide_char);
}

}  // namespace

int key_from_event(KeyEvents& keys, const KEY_EVENT_RECORD& event) {
    const auto character = static_cast<std::uint16_t>(event.uChar.UnicodeChar);
    if (!event.bKeyDown) {
        // The character of an Alt+Numpad code comes with the release of Alt.
        const bool alt =
            event.wVirtualKeyCode == VK_MENU || event.wVirtualKeyCode == VK_LMENU || event.wVirtualKeyCode == VK_RMENU;
        return alt && character != 0 ? character_key(keys, character) : key_skipped;
    }
    if (pressed_alone(event.wVirtualKeyCode)) return key_skipped;
    if (alt_alone_held(event.dwControlKeyState) && number_pad_digit(event)) return key_skipped;
    const int named = named_key(event);
    if (named != key_skipped) return named;
    if (character != 0) return character_key(keys, character);
    // Ctrl+Space types NUL, as on a terminal.
    if (event.wVirtualKeyCode == VK_SPACE) return 0;
    return key_other;  // NumPad 5 without Num Lock, the Menu key, Pause, ...
}

namespace {

// Virtual terminal input would turn cursor keys into escape sequences typed as characters.
#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

constexpr DWORD cooked_input = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// The console being waited on, for the control handler's thread.
HANDLE waiting_input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

// Ctrl+C is a key while we wait. A console that still sends it as a control
// event even with processed input off (Wine does) gets it back as a key.
// Whatever else ends the process (Ctrl+Break, closing the window, logoff,
// shutdown) finds the console's mode put back first.
BOOL WINAPI on_control(DWORD event) {
    if (event == CTRL_C_EVENT) {
        INPUT_RECORD ctrl_c{};
        ctrl_c.EventType = KEY_EVENT;
        ctrl_c.Event.KeyEvent.bKeyDown = TRUE;
        ctrl_c.Event.KeyEvent.wRepeatCount = 1;
        ctrl_c.Event.KeyEvent.wVirtualKeyCode = 'C';
        ctrl_c.Event.KeyEvent.uChar.UnicodeChar = 3;
        ctrl_c.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
        DWORD written = 0;
        WriteConsoleInputW(waiting_input, &ctrl_c, 1, &written);
        return TRUE;
    }
    SetConsoleMode(waiting_input, saved_mode);
    return FALSE;
}

// Standard input when it is the console; otherwise the console itself, so
// that a redirected standard input does not answer the wait.
HANDLE open_console_input(bool& opened) {
    opened = false;
    DWORD mode = 0;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) return input;
    const HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return console;
    opened = true;
    if (GetConsoleMode(console, &mode)) return console;
    CloseHandle(console);
    opened = false;
    return INVALID_HANDLE_VALUE;
}

int read_key(HANDLE input) {
    KeyEvents keys;
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count)) return key_none;
        if (count != 1 || record.EventType != KEY_EVENT) continue;
        const int key = key_from_event(keys, record.Event.KeyEvent);
        if (key != key_skipped) return key;
    }
}

}  // namespace

// The C library reports a write to a pipe whose reader has gone as EINVAL;
// the system's own error says what happened.
int write_error_number(int error) {
    const DWORD system_error = GetLastError();
    const bool pipe_closed =
        system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE || system_error == ERROR_PIPE_NOT_CONNECTED;
    if (error == EINVAL && pipe_closed) return EPIPE;
    return error;
}

// Nothing to do: the console keeps typed keys as events, and echoes none
// while no one reads.
void hold_keys() {}

void take_up_held_keys() {}

int wait_key() {
    bool opened = false;
    const HANDLE input = open_console_input(opened);
    if (input == INVALID_HANDLE_VALUE) return key_none;
    int key = key_none;
    if (GetConsoleMode(input, &saved_mode)) {
        waiting_input = input;
        SetConsoleCtrlHandler(on_control, TRUE);
        // Keys typed before the wait stay: nothing flushes the input buffer.
        if (SetConsoleMode(input, saved_mode & ~(cooked_input | ENABLE_VIRTUAL_TERMINAL_INPUT))) {
            key = read_key(input);
            SetConsoleMode(input, saved_mode);
        }
        SetConsoleCtrlHandler(on_control, FALSE);
        waiting_input = INVALID_HANDLE_VALUE;
    }
    if (opened) CloseHandle(input);
    return key;
}
