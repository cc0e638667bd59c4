// A browser's key presses turned into keys, with the same codes as the bytes
// a terminal sends on POSIX (see KeyCode).
#include "console/browser/key_events_browser.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"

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

// The code of the first character of the text that a key types, UTF-8
// decoded as a terminal's bytes are: up to 255, or key_wide_char beyond;
// key_other for text that ends within its first character.
int first_character(std::string_view text) {
    KeyDecoder decoder;
    for (const char byte : text) {
        const int code = key_decoder_feed(decoder, static_cast<std::uint8_t>(byte));
        if (code != key_pending) return code;
    }
    return key_other;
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
    if (is_key_name(key)) return named_key(key, modifiers);
    const int character = first_character(key);
    if (character > 255) return character;  // key_wide_char, or key_other
    return with_ctrl(character, modifiers);
}
