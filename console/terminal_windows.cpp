// The console on Windows: the system time, and keys read from the console.
//
// A key press reaches us as a key event record, with a virtual key code and
// the character it types, if any. The console keeps the events it receives
// whatever its mode, so keys typed before the wait are there to read, and
// none is echoed while no one reads.
#include <windows.h>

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
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL: return true;
        default: return false;
    }
}

// The codes of keys that type no character; key_skipped for any other.
int named_key(WORD virtual_key) {
    switch (virtual_key) {
        case VK_ESCAPE: return 27;  // Wine's record carries no character for it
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
    if (virtual_key >= VK_F1 && virtual_key <= VK_F20) return key_f1 + (virtual_key - VK_F1);
    return key_skipped;
}

}  // namespace

int key_from_event(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown || pressed_alone(event.wVirtualKeyCode)) return key_skipped;
    const int named = named_key(event.wVirtualKeyCode);
    if (named != key_skipped) return named;
    const auto character = static_cast<std::uint16_t>(event.uChar.UnicodeChar);
    if (character == 0) return key_skipped;
    return character <= 255 ? static_cast<int>(character) : static_cast<int>(key_wide_char);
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
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count)) return key_none;
        if (count != 1 || record.EventType != KEY_EVENT) continue;
        const int key = key_from_event(record.Event.KeyEvent);
        if (key != key_skipped) return key;
    }
}

}  // namespace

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
