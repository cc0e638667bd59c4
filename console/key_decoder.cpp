#include "console/key_decoder.h"

#include "console/console.h"

namespace {

// The key of "ESC [ <number> ~" sequences, by number.
int tilde_key(std::int32_t number) {
    switch (number) {
        case 1:
        case 7: return key_home;
        case 2: return key_insert;
        case 3: return key_delete;
        case 4:
        case 8: return key_end;
        case 5: return key_page_up;
        case 6: return key_page_down;
        default: break;
    }
    // F1..F20 are numbered 11-15, 17-21, 23-26, 28-29, 31-34: the gaps are unused.
    constexpr std::int32_t function_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                                 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    for (int n = 0; n < 20; ++n) {
        if (function_numbers[n] == number) return key_f1 + n;
    }
    return key_other;
}

// The key named by the final letter of a CSI or SS3 sequence.
int letter_key(std::uint8_t final) {
    switch (final) {
        case 'A': return key_up;
        case 'B': return key_down;
        case 'C': return key_right;
        case 'D': return key_left;
        case 'H': return key_home;
        case 'F': return key_end;
        case 'Z': return key_back_tab;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return key_f1 + (final - 'P');
        default: return key_other;
    }
}

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The first byte of a key, or the byte after an Alt prefix.
int first_byte(KeyDecoder& decoder, std::uint8_t byte) {
    if (byte == 0x1b) {
        decoder.state = KeyDecoder::escape;
        return key_pending;
    }
    int continuations = 0;
    if (byte >= 0xc0 && byte <= 0xdf) continuations = 1;
    if (byte >= 0xe0 && byte <= 0xef) continuations = 2;
    if (byte >= 0xf0 && byte <= 0xf7) continuations = 3;
    // ASCII, or a byte that cannot begin a UTF-8 character: a Latin-1 terminal's.
    if (continuations == 0) return byte;
    decoder.state = KeyDecoder::utf8;
    decoder.continuations = continuations;
    decoder.lead = byte;
    decoder.value = byte & (0x3f >> continuations);
    return key_pending;
}

// After "ESC [": parameter bytes (digits and ';' among them), intermediate
// bytes, then one final byte. Only the first parameter matters to us; the
// ones after it carry Shift/Ctrl/Alt, which we do not distinguish.
int csi_byte(KeyDecoder& decoder, std::uint8_t byte) {
    if (is_digit(byte)) {
        if (decoder.in_first_parameter && decoder.value < 1000) decoder.value = decoder.value * 10 + (byte - '0');
        return key_pending;
    }
    if (byte >= 0x20 && byte <= 0x3f) {
        decoder.in_first_parameter = false;
        return key_pending;
    }
    if (byte >= 0x40 && byte <= 0x7e) return byte == '~' ? tilde_key(decoder.value) : letter_key(byte);
    return key_other;  // broken by a byte that no sequence has
}

int utf8_byte(KeyDecoder& decoder, std::uint8_t byte) {
    if ((byte & 0xc0) != 0x80) return key_other;
    decoder.value = decoder.value << 6 | (byte & 0x3f);
    decoder.lead = 0;
    if (--decoder.continuations > 0) return key_pending;
    return decoder.value <= 255 ? decoder.value : key_wide_char;
}

int decode_byte(KeyDecoder& decoder, std::uint8_t byte) {
    switch (decoder.state) {
        case KeyDecoder::start: return first_byte(decoder, byte);
        case KeyDecoder::escape:
            if (byte == '[') {
                decoder.state = KeyDecoder::csi_begin;
                decoder.value = 0;
                decoder.in_first_parameter = true;
                return key_pending;
            }
            if (byte == 'O') {
                decoder.state = KeyDecoder::ss3;
                return key_pending;
            }
            return first_byte(decoder, byte);  // Alt held with a key: ESC, then the key
        case KeyDecoder::csi_begin:
            if (byte == '[') {
                decoder.state = KeyDecoder::linux_function;
                return key_pending;
            }
            decoder.state = KeyDecoder::csi;
            return csi_byte(decoder, byte);
        case KeyDecoder::csi: return csi_byte(decoder, byte);
        case KeyDecoder::linux_function:
            // The Linux console's F1..F5: "ESC [ [ A" .. "ESC [ [ E".
            return byte >= 'A' && byte <= 'E' ? key_f1 + (byte - 'A') : key_other;
        case KeyDecoder::ss3:
            // An optional modifier ("1;5"), then the final letter.
            if (is_digit(byte) || byte == ';') return key_pending;
            return letter_key(byte);
        case KeyDecoder::utf8: return utf8_byte(decoder, byte);
    }
    return key_other;
}

}  // namespace

int key_decoder_feed(KeyDecoder& decoder, std::uint8_t byte) {
    const int key = decode_byte(decoder, byte);
    if (key == key_pending && ++decoder.bytes >= key_max_bytes) return key_other;
    return key;
}

int key_decoder_gap(const KeyDecoder& decoder) {
    switch (decoder.state) {
        case KeyDecoder::start: return key_none;
        case KeyDecoder::escape: return 27;
        case KeyDecoder::utf8: return decoder.lead != 0 ? decoder.lead : key_other;
        default: return key_other;
    }
}
