// libFuzzer target for the key decoder (`make fuzz`). It checks the decoder
// against the table of keys that every test presses (key_table_test.h),
// which says what each key's bytes are and what code it gives:
//
// - The input's first byte picks a key of the table, and the rest follows
//   it, as the next key or anything a terminal might send: the decoder must
//   give that key first, with its own code, having taken exactly its bytes,
//   neither holding one back nor swallowing one that follows. A key that
//   only the pause after it ends (a lone ESC, a lone Latin-1 byte) is
//   checked alone, followed by the pause.
// - The rest, read as the key wait reads it, key after key: every key has a
//   code of a key and at most key_max_bytes bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/key_table_test.h"

namespace {

struct Key {
    int code;
    std::size_t length;
};

// The first key of the bytes: fed byte by byte until it is complete, the
// end of the bytes taken as the pause after the last.
Key first_key(const std::uint8_t* bytes, std::size_t size) {
    KeyDecoder decoder;
    std::size_t taken = 0;
    int code = key_pending;
    while (code == key_pending && taken < size) code = key_decoder_feed(decoder, bytes[taken++]);
    if (code == key_pending) code = key_decoder_gap(decoder);
    return {code, taken};
}

bool is_key_code(int code) { return (code >= 0 && code <= 255) || (code >= key_wide_char && code <= key_back_tab); }

// ESC alone, or a byte that could begin a UTF-8 character: what follows
// decides what they are, and only a pause makes them a key of their own.
bool ended_by_the_pause(const std::string& bytes) {
    return bytes == "\x1b" || (bytes.size() == 1 && static_cast<std::uint8_t>(bytes[0]) >= 0xc0);
}

void check_table_key(const std::uint8_t* data, std::size_t size) {
    const SharedKey& key = shared_keys[data[0] % shared_keys.size()];
    std::vector<std::uint8_t> input(key.terminal_bytes.begin(), key.terminal_bytes.end());
    if (!ended_by_the_pause(key.terminal_bytes)) input.insert(input.end(), data + 1, data + size);
    const Key first = first_key(input.data(), input.size());
    if (first.code != key.code || first.length != key.terminal_bytes.size()) std::abort();
}

void check_every_key(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        // first_key takes at least one byte: the loop always moves on.
        const Key key = first_key(data + at, size - at);
        if (key.length > static_cast<std::size_t>(key_max_bytes) || !is_key_code(key.code)) std::abort();
        at += key.length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    check_table_key(data, size);
    check_every_key(data + 1, size - 1);
    return 0;
}
