// Windows console key events turned into keys, with the same codes as the
// bytes a terminal sends on POSIX (see KeyCode).
#include "console/windows/key_events_windows.h"

#include <cstdint>

#include "console/console.h"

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

// The codes of keys that have one of their own, whatever character the
// record carries (Escape, BackSpace, Tab and Shift+Tab, the cursor, editing
// and function keys); key_skipped for any other.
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

// A key whose record carries no character, though it types NUL, as on a
// terminal: Ctrl+Space, and Ctrl+2 or Ctrl+@ (Shift+2), which Wine records
// as Ctrl+Shift+2.
bool types_nul(const KEY_EVENT_RECORD& event) {
    const bool ctrl = (event.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    return event.wVirtualKeyCode == VK_SPACE || (ctrl && event.wVirtualKeyCode == '2');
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
    if (types_nul(event)) return 0;
    return key_other;  // NumPad 5 without Num Lock, the Menu key, Pause, ...
}
