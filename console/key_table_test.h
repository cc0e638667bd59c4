// The keys the tests press, each with the one code it gives on every system:
// what a terminal sends for it, which the decoder, the pty tests and the
// Wine tests type, the key events a Windows console records for it, and
// what a browser's keydown event reports of it. Adding a key is one line
// here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "console/browser/key_events_browser.h"
#include "console/console.h"

// Windows' values, so that this table needs no <windows.h>.
namespace windows {
inline constexpr std::uint32_t shift = 0x0010, left_ctrl = 0x0008, left_alt = 0x0002, right_alt = 0x0001,
                               enhanced = 0x0100;
inline constexpr std::uint16_t vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0d, vk_escape = 0x1b, vk_space = 0x20,
                               vk_page_up = 0x21, vk_page_down = 0x22, vk_end = 0x23, vk_home = 0x24, vk_left = 0x25,
                               vk_up = 0x26, vk_right = 0x27, vk_down = 0x28, vk_insert = 0x2d, vk_delete = 0x2e,
                               vk_f1 = 0x70, vk_f2 = 0x71, vk_f5 = 0x74, vk_f12 = 0x7b, vk_f20 = 0x83, vk_oem_5 = 0xdc,
                               vk_oem_7 = 0xde, vk_packet = 0xe7;
}  // namespace windows

// The key events of a Windows console for a key: one event per UTF-16 unit
// that it types, or one event with no character.
struct WindowsKey {
    std::uint16_t virtual_key = 0;    // 0: a key that only a terminal sends
    std::uint32_t control_state = 0;  // Shift, Ctrl and Alt
    std::u16string typed;
};

// The modifiers of console/browser/key_events_browser.h, named as Windows' are here.
namespace browser {
inline constexpr std::uint32_t shift = browser_shift, ctrl = browser_ctrl, alt = browser_alt, meta = browser_meta,
                               alt_graph = browser_alt_graph;
}  // namespace browser

// A browser's keydown event for a key: KeyboardEvent.key, in UTF-8, and
// the modifiers held.
struct BrowserKey {
    const char* key = "";  // empty: a key that only a terminal sends
    std::uint32_t modifiers = 0;
};

struct SharedKey {
    const char* name;
    int code;
    std::string terminal_bytes;
    WindowsKey windows;
    BrowserKey browser;
    // Wine on a terminal turns the bytes into the same key. Wine 8 does not
    // know Alt with a cursor key, the VT and Linux console forms of Home and
    // F1 to F5, F13 and up; and it keeps Ctrl+\ as the quit signal.
    bool under_wine;
};

// One table for the whole program, however many files include it: an
// inline variable, made before main as any such.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
inline const std::vector<SharedKey> shared_keys = {
    {"Letter", 'x', "x", {'X', 0, u"x"}, {"x"}, true},
    {"Enter", 13, "\r", {windows::vk_return, 0, u"\r"}, {"Enter"}, true},
    {"CtrlC", 3, "\x03", {'C', windows::left_ctrl, u"\x03"}, {"c", browser::ctrl}, true},
    {"CtrlH", 8, "\x08", {'H', windows::left_ctrl, u"\x08"}, {"h", browser::ctrl}, true},
    {"CtrlS", 0x13, "\x13", {'S', windows::left_ctrl, u"\x13"}, {"s", browser::ctrl}, true},
    {"CtrlBackslash", 0x1c, "\x1c", {windows::vk_oem_5, windows::left_ctrl, u"\x1c"}, {"\\", browser::ctrl}, false},
    {"Backspace", 127, "\x7f", {windows::vk_back, 0, u"\x08"}, {"Backspace"}, true},
    {"Tab", 9, "\t", {windows::vk_tab, 0, u"\t"}, {"Tab"}, true},
    {"ShiftTab", key_back_tab, "\x1b[Z", {windows::vk_tab, windows::shift, u"\t"}, {"Tab", browser::shift}, true},
    {"CtrlSpace", 0, std::string(1, '\0'), {windows::vk_space, windows::left_ctrl, u""}, {" ", browser::ctrl}, true},
    // Ctrl+@, which Wine records as Ctrl+Shift+2 with no character, and a
    // browser with US keys as Ctrl+Shift+@.
    {"CtrlAt",
     0,
     std::string(1, '\0'),
     {'2', windows::shift | windows::left_ctrl, u""},
     {"@", browser::ctrl | browser::shift},
     true},
    {"Escape", 27, "\x1b", {windows::vk_escape, 0, u"\x1b"}, {"Escape"}, true},
    {"Up", key_up, "\x1b[A", {windows::vk_up, windows::enhanced, u""}, {"ArrowUp"}, true},
    {"Down", key_down, "\x1b[B", {windows::vk_down, windows::enhanced, u""}, {"ArrowDown"}, true},
    {"Left", key_left, "\x1b[D", {windows::vk_left, windows::enhanced, u""}, {"ArrowLeft"}, true},
    {"CtrlRight",
     key_right,
     "\x1b[1;5C",
     {windows::vk_right, windows::enhanced | windows::left_ctrl, u""},
     {"ArrowRight", browser::ctrl},
     true},
    {"AltUp",
     key_up,
     "\x1b\x1b[A",
     {windows::vk_up, windows::enhanced | windows::left_alt, u""},
     {"ArrowUp", browser::alt},
     false},
    {"Home", key_home, "\x1b[H", {windows::vk_home, windows::enhanced, u""}, {"Home"}, true},
    {"HomeVt", key_home, "\x1b[1~", {windows::vk_home, windows::enhanced, u""}, {"Home"}, false},
    {"EndSs3", key_end, "\x1bOF", {windows::vk_end, windows::enhanced, u""}, {"End"}, true},
    {"Insert", key_insert, "\x1b[2~", {windows::vk_insert, windows::enhanced, u""}, {"Insert"}, true},
    {"Delete", key_delete, "\x1b[3~", {windows::vk_delete, windows::enhanced, u""}, {"Delete"}, true},
    {"PageUp", key_page_up, "\x1b[5~", {windows::vk_page_up, windows::enhanced, u""}, {"PageUp"}, true},
    {"PageDown", key_page_down, "\x1b[6~", {windows::vk_page_down, windows::enhanced, u""}, {"PageDown"}, true},
    {"F1", key_f1, "\x1bOP", {windows::vk_f1, 0, u""}, {"F1"}, true},
    {"ShiftF2Ss3", key_f1 + 1, "\x1bO2Q", {windows::vk_f2, windows::shift, u""}, {"F2", browser::shift}, false},
    {"LinuxConsoleF2", key_f1 + 1, "\x1b[[B", {windows::vk_f2, 0, u""}, {"F2"}, false},
    {"F5", key_f1 + 4, "\x1b[15~", {windows::vk_f5, 0, u""}, {"F5"}, true},
    {"ShiftF12", key_f1 + 11, "\x1b[24;2~", {windows::vk_f12, windows::shift, u""}, {"F12", browser::shift}, true},
    {"F20", key_f20, "\x1b[34~", {windows::vk_f20, 0, u""}, {"F20"}, false},
    {"AltX", 'x', "\x1bx", {'X', windows::left_alt, u"x"}, {"x", browser::alt}, true},
    {"Umlaut", 0xe4, "\xc3\xa4", {windows::vk_oem_7, 0, u"\u00e4"}, {"\u00e4"}, true},
    {"AltUmlaut",
     0xe4,
     "\x1b\xc3\xa4",
     {windows::vk_oem_7, windows::left_alt, u"\u00e4"},
     {"\u00e4", browser::alt},
     true},
    // A terminal that sends Latin-1: a lead byte with nothing after it.
    {"Latin1Umlaut", 0xe4, "\xe4", {}, {}, false},
    // AltGr+E on a German keyboard, which Windows, and browsers there, report as Ctrl+Alt too.
    {"Euro",
     key_wide_char,
     "\xe2\x82\xac",
     {'E', windows::right_alt | windows::left_ctrl, u"\u20ac"},
     {"\u20ac", browser::ctrl | browser::alt | browser::alt_graph},
     true},
    {"Emoji", key_wide_char, "\xf0\x9f\x98\x80", {windows::vk_packet, 0, u"\U0001F600"}, {"\U0001F600"}, true},
};

template <typename Keep>
std::vector<SharedKey> shared_keys_where(Keep keep) {
    std::vector<SharedKey> keys;
    std::copy_if(shared_keys.begin(), shared_keys.end(), std::back_inserter(keys), keep);
    return keys;
}

// The keys that a Windows console records as events.
inline std::vector<SharedKey> keys_with_windows_events() {
    return shared_keys_where([](const SharedKey& key) { return key.windows.virtual_key != 0; });
}

// The keys that a browser reports as keydown events.
inline std::vector<SharedKey> keys_with_browser_events() {
    return shared_keys_where([](const SharedKey& key) { return key.browser.key[0] != '\0'; });
}

// The keys that Wine on a terminal turns the bytes of into the same key.
inline std::vector<SharedKey> keys_under_wine() {
    return shared_keys_where([](const SharedKey& key) { return key.under_wine; });
}

inline std::ostream& operator<<(std::ostream& out, const SharedKey& key) { return out << key.name; }
