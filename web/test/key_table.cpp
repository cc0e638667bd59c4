// For the browser tests: the keys of the shared table (console/key_table_test.h)
// that a browser reports, one JSON object a line with its name, its code and
// its keydown event: its key, and the modifiers held by their names in the
// table of console/browser/key_events_browser.h, so that the tests press them from
// the one table.
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/browser/key_events_browser.h"
#include "console/key_table_test.h"

namespace {

std::string json_string(const char* text) {
    std::string quoted = "\"";
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '"' || *at == '\\') quoted += '\\';
        quoted += *at;
    }
    return quoted + "\"";
}

// The names of the modifiers whose bits are set, as a JSON array.
std::string held(std::uint32_t modifiers) {
    std::string names;
    for (const BrowserModifierName& modifier : browser_modifier_names) {
        if ((modifiers & modifier.bit) == 0) continue;
        if (!names.empty()) names += ", ";
        names += json_string(modifier.name);
    }
    return "[" + names + "]";
}

}  // namespace

int main() {
    for (const SharedKey& key : keys_with_browser_events()) {
        std::printf("{\"name\": \"%s\", \"code\": %d, \"key\": %s, \"held\": %s}\n", key.name, key.code,
                    json_string(key.browser.key).c_str(), held(key.browser.modifiers).c_str());
    }
    return 0;
}
