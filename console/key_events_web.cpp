// A browser's key presses turned into keys, with the same codes as the bytes
// a terminal sends on POSIX (see KeyCode).
#include "console/key_events_web.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "console/console.h"

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

// KeyboardEvent.key's names of the keys that have a code of their own, and
// of those that leave the wait going.
constexpr NamedKey named_keys[] = {
    {"Enter", 13},
    {"Escape", 27},
    {"Backspace", 127},  // as terminals send it; Ctrl+H stays 8
    {"Tab", 9},
    {"ArrowUp", key_up},
    {"ArrowDown", key_down},
    {"ArrowRight", key_right},
    {"ArrowLeft", key_left},
    {"Home", key_home},
    {"End", key_end},
    {"Insert", key_insert},
    {"Delete", key_delete},
    {"PageUp", key_page_up},
    {"PageDown", key_page_down},
    {"Shift", key_skipped},
    {"Control", key_skipped},
    {"Alt", key_skipped},
    {"AltGraph", key_skipped},
    {"Meta", key_skipped},
    {"OS", key_skipped},  // the Windows key, as older browsers name it
    {"Super", key_skipped},
    {"Hyper", key_skipped},
    {"Fn", key_skipped},
    {"FnLock", key_skipped},
    {"CapsLock", key_skipped},
    {"NumLock", key_skipped},
    {"ScrollLock", key_skipped},
    {"Symbol", key_skipped},
    {"SymbolLock", key_skipped},
    {"Dead", key_skipped},
};

constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Key names are ASCII words ("ArrowUp", "F5", "Unidentified"); anything
// else of more than one character is text that the key types.
bool is_key_name(std::string_view key) {
    if (key.size() < 2 || !is_ascii_letter(key.front())) return false;
    return std::all_of(key.begin(), key.end(), [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); });
}

// F1 to F20 have codes; a key named F and another number has none.
int function_key(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key.front() != 'F' || key[1] == '0') return key_other;
    int number = 0;
    for (const char c : key.substr(1)) {
        if (!is_ascii_digit(c)) return key_other;
        number = number * 10 + (c - '0');
    }
    return number <= 20 ? key_f1 + number - 1 : key_other;
}

int named_key(std::string_view key, std::uint32_t modifiers) {
    if (key == "Tab" && (modifiers & browser_shift) != 0) return key_back_tab;
    const NamedKey* const named = std::find_if(std::begin(named_keys), std::end(named_keys),
                                               [key](const NamedKey& each) { return each.name == key; });
    return named != std::end(named_keys) ? named->code : function_key(key);
}

// The first code point of UTF-8 text, or -1 when it is not UTF-8.
std::int32_t first_code_point(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text.front());
    int continuations = 0;
    std::int32_t value = 0;
    if (lead < 0x80) return lead;
    if (lead >= 0xc2 && lead <= 0xdf) {
        continuations = 1;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        continuations = 2;
        value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        continuations = 3;
        value = lead & 0x07;
    } else {
        return -1;
    }
    if (text.size() <= static_cast<std::size_t>(continuations)) return -1;
    for (int i = 1; i <= continuations; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
        if ((byte & 0xc0) != 0x80) return -1;
        value = value << 6 | (byte & 0x3f);
    }
    return value;
}

// Ctrl with a letter or one of @[\]^_ types the control character, with
// Space NUL and with ? DEL, as terminals send them; AltGr's characters stay
// themselves though Windows reports Ctrl with them.
std::int32_t with_ctrl(std::int32_t character, std::uint32_t modifiers) {
    if ((modifiers & browser_ctrl) == 0 || (modifiers & browser_alt_graph) != 0) return character;
    if ((character >= '@' && character <= '_') || (character >= 'a' && character <= 'z')) return character & 0x1f;
    if (character == ' ') return 0;
    if (character == '?') return 127;
    return character;
}

}  // namespace

int key_from_browser(std::string_view key, std::uint32_t modifiers) {
    if (key.empty()) return key_other;
    if (is_key_name(key)) return named_key(key, modifiers);
    const std::int32_t character = first_code_point(key);
    if (character < 0) return key_other;
    if (character > 255) return key_wide_char;
    return with_ctrl(character, modifiers);
}
