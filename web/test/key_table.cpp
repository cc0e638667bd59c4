// For the browser tests: the keys of the shared table (console/key_table_test.h)
// that a browser reports, one JSON object a line with its name, its code and
// its keydown event, so that the tests press them from the one table.
#include <cstdio>
#include <string>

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

}  // namespace

int main() {
    for (const SharedKey& key : keys_with_browser_events()) {
        std::printf("{\"name\": \"%s\", \"code\": %d, \"key\": %s, \"modifiers\": %u}\n", key.name, key.code,
                    json_string(key.browser.key).c_str(), static_cast<unsigned>(key.browser.modifiers));
    }
    return 0;
}
