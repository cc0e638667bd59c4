// The console in a browser: keys come from the page.
//
// The program runs in a Worker, and the page sends it each key press as a
// message: KeyboardEvent's key string and modifiers (console/browser/key_events_browser.cpp
// turns them into the key). A Worker could block on a message only over a
// SharedArrayBuffer, which a page has only when its server isolates it
// with headers of its own; so instead the wait hands control back to the
// worker's event loop, and carries on when a key comes. The web build
// transforms the wait's call path for that with Binaryen's Asyncify
// (web/CMakeLists.txt): the import below unwinds the call stack into
// unwind_space, and the page's runner rewinds it when a key is there.
//
// The worker's message queue keeps the keys that come while the program
// runs, in order, without echoing them: they are there for the wait, so
// holding keys needs nothing more.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "console/browser/key_events_browser.h"
#include "console/console.h"
#include "console/platform.h"

namespace {

// Copies the page's next key press into `key` (KeyboardEvent.key in UTF-8,
// cut at `capacity` bytes) and `modifiers` (BrowserModifier bits), and
// returns the key's whole length; -1 when no key can come. While there is
// none yet it unwinds the call stack into `unwind_space`.
extern "C" [[clang::import_module("towers_web"), clang::import_name("next_key")]] std::int32_t towers_next_key(
    char* key, std::int32_t capacity, std::uint32_t* modifiers, unsigned char* unwind_space, std::int32_t unwind_size);

// The wait's call stack while it is unwound: the locals of a few frames.
alignas(16) unsigned char unwind_space[4096];

// The longest key name is some 20 bytes; of what a key types the first
// character is all that counts.
constexpr std::int32_t key_capacity = 64;

}  // namespace

void hold_keys() {}

void take_up_held_keys() {}

int wait_key() {
    for (;;) {
        char key[key_capacity];
        std::uint32_t modifiers = 0;
        const std::int32_t length = towers_next_key(key, key_capacity, &modifiers, unwind_space,
                                                    static_cast<std::int32_t>(sizeof unwind_space));
        if (length < 0) return key_none;
        const int code = key_from_browser(
            std::string_view(key, static_cast<std::size_t>(std::min(length, key_capacity))), modifiers);
        if (code != key_skipped) return code;
    }
}
