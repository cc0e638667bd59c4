// libFuzzer target for the key decoder (`make fuzz`): any bytes a terminal
// might send. Read as the key wait reads them, key after key, each key must
// be one that the decoder finds again from its own bytes alone, so that it
// never looked past the key's end, and none may be longer than the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/key_decoder.h"

namespace {

struct Key {
    int code;
    std::size_t length;
};

// The first key of bytes..end: fed byte by byte until it is complete, the
// end of the bytes taken as the gap after the last.
Key first_key(const std::uint8_t* bytes, std::size_t size) {
    KeyDecoder decoder;
    std::size_t taken = 0;
    int code = key_pending;
    while (code == key_pending && taken < size) code = key_decoder_feed(decoder, bytes[taken++]);
    if (code == key_pending) code = key_decoder_gap(decoder);
    return {code, taken};
}

bool is_key_code(int code) { return (code >= 0 && code <= 255) || (code >= key_wide_char && code <= key_back_tab); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const Key key = first_key(data + at, size - at);
        if (key.length == 0 || key.length > static_cast<std::size_t>(key_max_bytes) || !is_key_code(key.code))
            std::abort();
        const Key alone = first_key(data + at, key.length);
        if (alone.code != key.code || alone.length != key.length) std::abort();
        at += key.length;
    }
    return 0;
}
