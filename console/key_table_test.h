// The keys that both systems' tests press, and the one code each key gives
// on POSIX and on Windows alike: what a terminal sends for it, and the key
// events a Windows console records for it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"

// Windows' values, so that this table needs no <windows.h>.
namespace windows {
inline constexpr std::uint32_t shift = 0x0010, left_ctrl = 0x0008, right_alt = 0x0001, enhanced = 0x0100;
inline constexpr std::uint16_t vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0d, vk_escape = 0x1b, vk_space = 0x20,
                               vk_right = 0x27, vk_up = 0x26, vk_delete = 0x2e, vk_f1 = 0x70, vk_f5 = 0x74,
                               vk_f12 = 0x7b, vk_oem_7 = 0xde, vk_packet = 0xe7;
}  // namespace windows

struct SharedKey {
    const char* name;
    int code;
    std::string terminal_bytes;   // what a terminal sends
    std::uint16_t virtual_key;    // the Windows key event's virtual key,
    std::uint32_t control_state;  // its Shift, Ctrl and Alt state,
    std::u16string typed;         // and what it types: one event per UTF-16 unit (none: one event, no character)
};

inline const std::vector<SharedKey> shared_keys = {
    {"Letter", 'x', "x", 'X', 0, u"x"},
    {"Enter", 13, "\r", windows::vk_return, 0, u"\r"},
    {"CtrlC", 3, "\x03", 'C', windows::left_ctrl, u"\x03"},
    {"CtrlH", 8, "\x08", 'H', windows::left_ctrl, u"\x08"},
    {"Backspace", 127, "\x7f", windows::vk_back, 0, u"\x08"},
    {"Tab", 9, "\t", windows::vk_tab, 0, u"\t"},
    {"ShiftTab", key_back_tab, "\x1b[Z", windows::vk_tab, windows::shift, u"\t"},
    {"CtrlSpace", 0, std::string(1, '\0'), windows::vk_space, windows::left_ctrl, u""},
    // Ctrl+@, which Wine records as Ctrl+Shift+2 with no character.
    {"CtrlAt", 0, std::string(1, '\0'), '2', windows::shift | windows::left_ctrl, u""},
    {"Escape", 27, "\x1b", windows::vk_escape, 0, u"\x1b"},
    {"Up", key_up, "\x1b[A", windows::vk_up, windows::enhanced, u""},
    {"CtrlRight", key_right, "\x1b[1;5C", windows::vk_right, windows::enhanced | windows::left_ctrl, u""},
    {"Delete", key_delete, "\x1b[3~", windows::vk_delete, windows::enhanced, u""},
    {"F1", key_f1, "\x1bOP", windows::vk_f1, 0, u""},
    {"F5", key_f1 + 4, "\x1b[15~", windows::vk_f5, 0, u""},
    {"ShiftF12", key_f1 + 11, "\x1b[24;2~", windows::vk_f12, windows::shift, u""},
    {"Umlaut", 0xe4, "\xc3\xa4", windows::vk_oem_7, 0, u"\u00e4"},
    {"Euro", key_wide_char, "\xe2\x82\xac", 'E', windows::right_alt | windows::left_ctrl, u"\u20ac"},
    {"Emoji", key_wide_char, "\xf0\x9f\x98\x80", windows::vk_packet, 0, u"\U0001F600"},
};

inline std::ostream& operator<<(std::ostream& out, const SharedKey& key) { return out << key.name; }
