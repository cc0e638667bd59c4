#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/key_table_test.h"

namespace {

struct Decoded {
    int key;
    std::size_t taken;  // bytes fed before the key was known
};

// Feeds the bytes until a key comes out; should they run out first, no more
// arrive within the gap.
Decoded decode(const std::string& bytes) {
    KeyDecoder decoder;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int key = key_decoder_feed(decoder, static_cast<std::uint8_t>(bytes[i]));
        if (key != key_pending) return {key, i + 1};
    }
    return {key_decoder_gap(decoder), bytes.size()};
}

struct KeyBytes {
    const char* name;
    std::string bytes;
    int key;
    std::size_t taken;  // 0: all of them
};

std::ostream& operator<<(std::ostream& out, const KeyBytes& key) { return out << key.name; }

class KeyDecoderTest : public ::testing::TestWithParam<KeyBytes> {};

TEST_P(KeyDecoderTest, TakesTheWholeKeyAndNoMore) {
    const KeyBytes& expected = GetParam();
    const Decoded decoded = decode(expected.bytes);
    EXPECT_EQ(decoded.key, expected.key);
    EXPECT_EQ(decoded.taken, expected.taken != 0 ? expected.taken : expected.bytes.size());
}

// A CSI sequence of exactly key_max_bytes: the longest a key may be.
const std::string longest_key = "\x1b[1" + [] {
    std::string parameters;
    for (int i = 0; i < 30; ++i) parameters += ";1";
    return parameters;
}() + "A";

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTest,
    ::testing::Values(KeyBytes{"Letter", "x", 'x', 0}, KeyBytes{"OnlyTheFirstKey", "xy", 'x', 1},
                      KeyBytes{"Enter", "\r", 13, 0}, KeyBytes{"CtrlC", "\x03", 3, 0},
                      KeyBytes{"CtrlSpace", std::string(1, '\0'), 0, 0}, KeyBytes{"Backspace", "\x7f", 0x7f, 0},
                      // Escape alone is known only when nothing follows it within the gap.
                      KeyBytes{"Escape", "\x1b", 27, 0}, KeyBytes{"AltEscape", "\x1b\x1b", 27, 0},
                      KeyBytes{"Up", "\x1b[A", key_up, 0}, KeyBytes{"Down", "\x1b[B", key_down, 0},
                      KeyBytes{"CtrlRight", "\x1b[1;5C", key_right, 0}, KeyBytes{"Left", "\x1b[D", key_left, 0},
                      KeyBytes{"Home", "\x1b[H", key_home, 0}, KeyBytes{"HomeVt", "\x1b[1~", key_home, 0},
                      KeyBytes{"EndSs3", "\x1bOF", key_end, 0}, KeyBytes{"Insert", "\x1b[2~", key_insert, 0},
                      KeyBytes{"Delete", "\x1b[3~", key_delete, 0}, KeyBytes{"PageUp", "\x1b[5~", key_page_up, 0},
                      KeyBytes{"PageDown", "\x1b[6~", key_page_down, 0}, KeyBytes{"F1", "\x1bOP", key_f1, 0},
                      KeyBytes{"ShiftF2Ss3", "\x1bO2Q", key_f1 + 1, 0}, KeyBytes{"F5", "\x1b[15~", key_f1 + 4, 0},
                      KeyBytes{"ShiftF12", "\x1b[24;2~", key_f1 + 11, 0}, KeyBytes{"F20", "\x1b[34~", key_f20, 0},
                      KeyBytes{"LinuxConsoleF2", "\x1b[[B", key_f1 + 1, 0}, KeyBytes{"AltX", "\x1bx", 'x', 0},
                      KeyBytes{"AltUp", "\x1b\x1b[A", key_up, 0}, KeyBytes{"AltUmlaut", "\x1b\xc3\xa4", 0xe4, 0},
                      KeyBytes{"ShiftTab", "\x1b[Z", key_back_tab, 0},
                      KeyBytes{"UnusedNumber", "\x1b[16~", key_other, 0},
                      KeyBytes{"CsiCutShort", "\x1b[1;", key_other, 0}, KeyBytes{"Ss3CutShort", "\x1bO", key_other, 0},
                      KeyBytes{"CsiBrokenByControl", "\x1b[1\x03z", key_other, 4},
                      KeyBytes{"UmlautA", "\xc3\xa4", 0xe4, 0}, KeyBytes{"Euro", "\xe2\x82\xac", key_wide_char, 0},
                      KeyBytes{"Emoji", "\xf0\x9f\x98\x80", key_wide_char, 0},
                      // A terminal that sends Latin-1: a lead byte with nothing after it.
                      KeyBytes{"Latin1Umlaut", "\xe4", 0xe4, 0}, KeyBytes{"Latin1Continuation", "\xa7", 0xa7, 0},
                      KeyBytes{"Utf8CutShort", "\xe2\x82", key_other, 0}, KeyBytes{"Utf8Broken", "\xc3x", key_other, 2},
                      KeyBytes{"LongestKey", longest_key, key_up, 0},
                      // A flood of ESC (or any sequence running on) is cut off at the limit.
                      KeyBytes{"EscapeFlood", std::string(1000, '\x1b'), key_other, key_max_bytes},
                      KeyBytes{"EndlessParameters", "\x1b[" + std::string(1000, '1'), key_other, key_max_bytes},
                      KeyBytes{"LongestKeyAndOneMore", longest_key.substr(0, 63) + "1A", key_other, key_max_bytes}),
    [](const ::testing::TestParamInfo<KeyBytes>& info) { return std::string(info.param.name); });

// The same code for each key as on Windows.
class SharedKeyBytes : public ::testing::TestWithParam<SharedKey> {};

TEST_P(SharedKeyBytes, GivesTheCodeOfEverySystem) {
    const SharedKey& key = GetParam();
    const Decoded decoded = decode(key.terminal_bytes);
    EXPECT_EQ(decoded.key, key.code);
    EXPECT_EQ(decoded.taken, key.terminal_bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Keys, SharedKeyBytes, ::testing::ValuesIn(shared_keys),
                         [](const ::testing::TestParamInfo<SharedKey>& info) { return std::string(info.param.name); });

}  // namespace
