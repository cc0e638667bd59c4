// Turning a browser's key presses into keys, apart from any browser, so that
// tests can feed it what a page would send.
//
// The page passes on two things of each keydown event: KeyboardEvent.key,
// as UTF-8 (the character the key types, such as "x", "X" or "ä", or the
// key's name, such as "Enter", "ArrowUp" or "F5"), and the modifiers held.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

// The modifiers of a key press, one bit each, as the page sends them.
enum BrowserModifier : std::uint32_t {
    browser_shift = 1,
    browser_ctrl = 2,
    browser_alt = 4,
    browser_meta = 8,
    // AltGr, which browsers on Windows report as Ctrl+Alt besides: the
    // character it types is not a control character.
    browser_alt_graph = 16,
};

// Each modifier by its name as KeyboardEvent.getModifierState() takes it:
// the one table of them, from which the web build makes the page's
// (web/key_modifiers.cpp) and the browser tests take the keys they hold
// (web/test/key_table.cpp).
struct BrowserModifierName {
    BrowserModifier bit;
    const char* name;
};
inline constexpr BrowserModifierName browser_modifier_names[] = {{browser_shift, "Shift"},
                                                                 {browser_ctrl, "Control"},
                                                                 {browser_alt, "Alt"},
                                                                 {browser_meta, "Meta"},
                                                                 {browser_alt_graph, "AltGraph"}};

// key_from_browser returns key_skipped (console.h) for a key press that
// does not end the wait: a modifier (Shift, Ctrl, Alt, AltGr, Meta, OS,
// Super, Hyper, Fn, Symbol) or a lock key pressed alone, or a dead key (the
// key after it types the accented character).

// The code of a key press, with the same values as a terminal's bytes give
// (see KeyCode): its character up to 255 (the first, should the key type
// several), key_wide_char beyond, Ctrl with a letter or one of @[\]^_ the
// control character, Ctrl+Space 0, 13 for Enter, 27 for Escape, 127 for
// BackSpace, 9 for Tab and key_back_tab with Shift, the enum's codes for the
// cursor, editing and function keys whatever the modifiers; key_other for
// any other key the browser names.
int key_from_browser(std::string_view key, std::uint32_t modifiers);
