// The console on Windows: keys read from the console.
//
// A key press reaches us as a key event record, with a virtual key code and
// the character it types, if any (windows/key_events_windows.cpp). The console keeps
// the events it receives whatever its mode, so keys typed before the wait
// are there to read, and none is echoed while no one reads.
#include <windows.h>

#include "console/console.h"
#include "console/platform.h"
#include "console/windows/key_events_windows.h"

namespace {

// Virtual terminal input would turn cursor keys into escape sequences typed as characters.
#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

constexpr DWORD cooked_input = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// The console being waited on, and its mode before the wait. The control
// handler runs on a thread of its own: it uses them only while it holds
// the lock, and the wait clears them under the lock before it closes the
// handle, so no handler can still be using it then.
SRWLOCK waiting_lock = SRWLOCK_INIT;
HANDLE waiting_input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

void share_with_handler(HANDLE input, DWORD mode) {
    AcquireSRWLockExclusive(&waiting_lock);
    waiting_input = input;
    saved_mode = mode;
    ReleaseSRWLockExclusive(&waiting_lock);
}

void send_ctrl_c_as_key(HANDLE input) {
    INPUT_RECORD ctrl_c{};
    ctrl_c.EventType = KEY_EVENT;
    ctrl_c.Event.KeyEvent.bKeyDown = TRUE;
    ctrl_c.Event.KeyEvent.wRepeatCount = 1;
    ctrl_c.Event.KeyEvent.wVirtualKeyCode = 'C';
    ctrl_c.Event.KeyEvent.uChar.UnicodeChar = 3;
    ctrl_c.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    WriteConsoleInputW(input, &ctrl_c, 1, &written);
}

// Ctrl+C is a key while we wait. A console that still sends it as a control
// event even with processed input off (Wine does) gets it back as a key.
// Whatever else ends the process (Ctrl+Break, closing the window, logoff,
// shutdown) finds the console's mode put back first.
BOOL WINAPI on_control(DWORD event) {
    AcquireSRWLockExclusive(&waiting_lock);
    const bool waiting = waiting_input != INVALID_HANDLE_VALUE;
    if (waiting && event == CTRL_C_EVENT) send_ctrl_c_as_key(waiting_input);
    if (waiting && event != CTRL_C_EVENT) SetConsoleMode(waiting_input, saved_mode);
    ReleaseSRWLockExclusive(&waiting_lock);
    return waiting && event == CTRL_C_EVENT ? TRUE : FALSE;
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

// Nothing to do: the console keeps typed keys as events, and echoes none
// while no one reads.
void hold_keys() {}

void take_up_held_keys() {}

int wait_key() {
    bool opened = false;
    const HANDLE input = open_console_input(opened);
    if (input == INVALID_HANDLE_VALUE) return key_none;
    int key = key_none;
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        share_with_handler(input, mode);
        SetConsoleCtrlHandler(on_control, TRUE);
        // Keys typed before the wait stay: nothing flushes the input buffer.
        if (SetConsoleMode(input, mode & ~(cooked_input | ENABLE_VIRTUAL_TERMINAL_INPUT))) {
            key = read_key(input);
            SetConsoleMode(input, mode);
        }
        SetConsoleCtrlHandler(on_control, FALSE);
        share_with_handler(INVALID_HANDLE_VALUE, 0);
    }
    if (opened) CloseHandle(input);
    return key;
}
