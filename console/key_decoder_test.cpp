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

// Whole keys are in the shared table (SharedKeyBytes below); these are what
// only a stream of bytes has: more than one key, and keys broken off.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyDecoderTest,
    ::testing::Values(KeyBytes{"OnlyTheFirstKey", "xy", 'x', 1},
                      // Escape alone is known only when nothing follows it within the gap.
                      KeyBytes{"AltEscape", "\x1b\x1b", 27, 0}, KeyBytes{"UnusedNumber", "\x1b[16~", key_other, 0},
                      KeyBytes{"CsiCutShort", "\x1b[1;", key_other, 0}, KeyBytes{"Ss3CutShort", "\x1bO", key_other, 0},
                      KeyBytes{"CsiBrokenByControl", "\x1b[1\x03z", key_other, 4},
                      KeyBytes{"Latin1Continuation", "\xa7", 0xa7, 0},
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
