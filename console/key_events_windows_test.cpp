/*
 * Builds Windows console key records by hand and checks the code that key_from_event gives for
 * them. A row of the table at the end is one Event, which the parameterized test copies into a
 * KEY_EVENT_RECORD. The rows pair a virtual key with the character recorded for it, so they cover
 * keys known by their character, keys known only by their virtual key, and events that are
 * skipped.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/key_events_windows.h"

namespace {

struct Event {
    const char* name;
    bool down;
    // For letters this is the uppercase ASCII code, whatever the character: 'X' goes with L'x'.
    WORD virtual_key;
    // 0 for a key that types nothing, such as an arrow.
    wchar_t character;
    int key;  // or key_skipped
};

// GoogleTest prints a failing parameter with this; without it the output would be the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Event& event) { return out << event.name; }

class KeyFromEvent : public ::testing::TestWithParam<Event> {};

TEST_P(KeyFromEvent, GivesTheSameCodesAsOnPosix) {
    const Event& event = GetParam();
    // Zeroed, so the scan code and dwControlKeyState stay 0: CtrlC is told by its character 3, not
    // by a Ctrl flag.
    KEY_EVENT_RECORD record{};
    record.bKeyDown = event.down;
    record.wRepeatCount = 1;
    record.wVirtualKeyCode = event.virtual_key;
    // uChar is a union; the wide member is needed for characters such as 0x20ac, which do not fit
    // in AsciiChar.
    record.uChar.UnicodeChar = event.character;
    EXPECT_EQ(key_from_event(record), event.key);
}

// The lambda makes each name part of a test's name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Events, KeyFromEvent,
    ::testing::Values(Event{"Letter", true, 'X', L'x', 'x'}, Event{"Released", false, 'X', L'x', key_skipped},
                      Event{"Enter", true, VK_RETURN, L'\r', 13}, Event{"CtrlC", true, 'C', 3, 3},
                      Event{"Backspace", true, VK_BACK, L'\b', 8},
                      // Wine gives Escape no character.
                      Event{"Escape", true, VK_ESCAPE, 0, 27}, Event{"EscapeWithCharacter", true, VK_ESCAPE, 27, 27},
                      Event{"Umlaut", true, VK_OEM_7, L'\u00e4', 0xe4},
                      Event{"Euro", true, 'E', L'\u20ac', key_wide_char}, Event{"Up", true, VK_UP, 0, key_up},
                      Event{"Down", true, VK_DOWN, 0, key_down}, Event{"Right", true, VK_RIGHT, 0, key_right},
                      Event{"Left", true, VK_LEFT, 0, key_left}, Event{"Home", true, VK_HOME, 0, key_home},
                      Event{"End", true, VK_END, 0, key_end}, Event{"Insert", true, VK_INSERT, 0, key_insert},
                      Event{"Delete", true, VK_DELETE, 0, key_delete}, Event{"PageUp", true, VK_PRIOR, 0, key_page_up},
                      Event{"PageDown", true, VK_NEXT, 0, key_page_down}, Event{"F1", true, VK_F1, 0, key_f1},
                      Event{"F5", true, VK_F5, 0, key_f1 + 4}, Event{"F20", true, VK_F20, 0, key_f20},
                      Event{"Shift", true, VK_SHIFT, 0, key_skipped}, Event{"Ctrl", true, VK_CONTROL, 0, key_skipped},
                      Event{"Alt", true, VK_MENU, 0, key_skipped}, Event{"RightAlt", true, VK_RMENU, 0, key_skipped},
                      Event{"CapsLock", true, VK_CAPITAL, 0, key_skipped},
                      Event{"NumLock", true, VK_NUMLOCK, 0, key_skipped},
                      Event{"ScrollLock", true, VK_SCROLL, 0, key_skipped},
                      // A key that types nothing and names nothing we know, such as Pause.
                      Event{"Pause", true, VK_PAUSE, 0, key_skipped}),
    [](const ::testing::TestParamInfo<Event>& info) { return std::string(info.param.name); });

}  // namespace
