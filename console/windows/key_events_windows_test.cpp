#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_table_test.h"
#include "console/windows/key_events_windows.h"

namespace {

KEY_EVENT_RECORD record_of(bool down, WORD virtual_key, DWORD control_state, wchar_t character) {
    KEY_EVENT_RECORD record{};
    record.bKeyDown = down;
    record.wRepeatCount = 1;
    record.wVirtualKeyCode = virtual_key;
    record.dwControlKeyState = control_state;
    record.uChar.UnicodeChar = character;
    return record;
}

// The same code for each key as on POSIX: every event but the last is part
// of the key, the last gives its code.
class SharedKeyEvents : public ::testing::TestWithParam<SharedKey> {};

TEST_P(SharedKeyEvents, GiveTheCodeOfEverySystem) {
    const SharedKey& key = GetParam();
    const std::u16string typed = key.windows.typed.empty() ? std::u16string(1, u'\0') : key.windows.typed;
    KeyEvents keys;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const int code =
            key_from_event(keys, record_of(true, key.windows.virtual_key, key.windows.control_state, typed[i]));
        EXPECT_EQ(code, i + 1 < typed.size() ? key_skipped : key.code) << "event " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, SharedKeyEvents, ::testing::ValuesIn(keys_with_windows_events()),
                         [](const ::testing::TestParamInfo<SharedKey>& info) { return std::string(info.param.name); });

struct Event {
    bool down;
    WORD virtual_key;
    DWORD control_state;
    wchar_t character;
};

struct EventSequence {
    const char* name;
    std::vector<Event> events;
    int key;  // what the last event gives; every one before it is skipped
};

std::ostream& operator<<(std::ostream& out, const EventSequence& sequence) { return out << sequence.name; }

// Events that only a Windows console records.
class KeyEventSequence : public ::testing::TestWithParam<EventSequence> {};

TEST_P(KeyEventSequence, IsSkippedUntilTheKeyIsWhole) {
    const EventSequence& sequence = GetParam();
    KeyEvents keys;
    for (std::size_t i = 0; i < sequence.events.size(); ++i) {
        const Event& event = sequence.events[i];
        const int code =
            key_from_event(keys, record_of(event.down, event.virtual_key, event.control_state, event.character));
        EXPECT_EQ(code, i + 1 < sequence.events.size() ? key_skipped : sequence.key) << "event " << i;
    }
}

constexpr DWORD left_alt = LEFT_ALT_PRESSED;

INSTANTIATE_TEST_SUITE_P(
    Events, KeyEventSequence,
    ::testing::Values(
        EventSequence{"Released", {{false, 'X', 0, L'x'}}, key_skipped},
        EventSequence{"Shift", {{true, VK_SHIFT, SHIFT_PRESSED, 0}}, key_skipped},
        EventSequence{"Ctrl", {{true, VK_CONTROL, LEFT_CTRL_PRESSED, 0}}, key_skipped},
        EventSequence{"Alt", {{true, VK_MENU, left_alt, 0}, {false, VK_MENU, 0, 0}}, key_skipped},
        EventSequence{"Windows", {{true, VK_LWIN, 0, 0}}, key_skipped},
        EventSequence{"CapsLock", {{true, VK_CAPITAL, CAPSLOCK_ON, 0}}, key_skipped},
        EventSequence{"NumLock", {{true, VK_NUMLOCK, NUMLOCK_ON, 0}}, key_skipped},
        EventSequence{"ScrollLock", {{true, VK_SCROLL, SCROLLLOCK_ON, 0}}, key_skipped},
        // Keys that type nothing and name nothing that has a code of its own.
        EventSequence{"Pause", {{true, VK_PAUSE, 0, 0}}, key_other},
        EventSequence{"Menu", {{true, VK_APPS, ENHANCED_KEY, 0}}, key_other},
        EventSequence{"NumPad5WithoutNumLock", {{true, VK_CLEAR, 0, 0}}, key_other},
        // Alt+0228 on the number pad types ä, which comes with the release of Alt.
        EventSequence{"AltNumpadUmlaut",
                      {{true, VK_MENU, left_alt, 0},
                       {true, VK_NUMPAD0, left_alt | NUMLOCK_ON, 0},
                       {false, VK_NUMPAD0, left_alt | NUMLOCK_ON, 0},
                       {true, VK_NUMPAD2, left_alt | NUMLOCK_ON, 0},
                       {true, VK_NUMPAD2, left_alt | NUMLOCK_ON, 0},
                       {true, VK_NUMPAD8, left_alt | NUMLOCK_ON, 0},
                       {false, VK_MENU, NUMLOCK_ON, L'\u00e4'}},
                      0xe4},
        // The same without Num Lock: the pad's keys report themselves as cursor keys.
        EventSequence{"AltNumpadWithoutNumLock",
                      {{true, VK_MENU, left_alt, 0},
                       {true, VK_RIGHT, left_alt, 0},
                       {true, VK_HOME, left_alt, 0},
                       {false, VK_MENU, 0, L'A'}},
                      'A'},
        // Alt with the separate cursor keys is still a cursor key.
        EventSequence{"AltUp", {{true, VK_MENU, left_alt, 0}, {true, VK_UP, left_alt | ENHANCED_KEY, 0}}, key_up},
        // An emoji: two events, one per half of its surrogate pair, with releases between them.
        EventSequence{"EmojiWithReleases",
                      {{true, VK_PACKET, 0, 0xd83d}, {false, VK_PACKET, 0, 0xd83d}, {true, VK_PACKET, 0, 0xde00}},
                      key_wide_char},
        EventSequence{"LoneSecondHalf", {{true, VK_PACKET, 0, 0xde00}}, key_other}),
    [](const ::testing::TestParamInfo<EventSequence>& info) { return std::string(info.param.name); });

}  // namespace
