// Turning the bytes a terminal sends into keys, apart from any terminal, so
// that tests can feed it bytes.
//
// A key press arrives as one or more bytes: a character (one byte, or two to
// four in UTF-8), or an escape sequence for a function, cursor or editing
// key, such as "\x1b[A" (Up), "\x1bOP" (F1), "\x1b[15~" (F5) or "\x1b[1;5C"
// (Ctrl+Right). Escape, then a key, is that key with Alt held.
#pragma once

#include <cstdint>

#include "console/console.h"

// A real key is a few dozen bytes at most. A sequence still not complete
// at this many bytes (say, a flood of ESC bytes) is cut off there, its last
// byte taken, as key_other.
inline constexpr std::int32_t key_max_bytes = 64;

struct KeyDecoder {
    enum State : std::uint8_t { start, escape, csi_begin, csi, linux_function, ss3, utf8 };
    State state = start;
    std::int32_t bytes = 0;           // taken for this key so far
    std::int32_t value = 0;           // the code point so far, or the sequence's first parameter
    std::int32_t continuations = 0;   // UTF-8 bytes still to come
    std::int32_t lead = 0;            // a UTF-8 lead byte with nothing after it yet
    bool in_first_parameter = false;  // of a CSI sequence
};

// Takes the next byte of the key: returns the key once it is complete (see
// KeyCode), otherwise key_pending (console.h). Every byte given is part of the key.
int key_decoder_feed(KeyDecoder& decoder, std::uint8_t byte);

// No further byte came soon enough: the key as far as it went. A lone ESC is
// the Escape key (27); a UTF-8 lead byte alone is that byte as a Latin-1
// character; a sequence cut short is key_other; no byte fed yet, key_none.
int key_decoder_gap(const KeyDecoder& decoder);
