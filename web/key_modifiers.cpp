// The page's table of the key modifiers (key-modifiers.js), printed from
// console/browser/key_events_browser.h's by this program, which the web build runs
// in Node.js's WASI (web/CMakeLists.txt): the page sends the bits that
// key_from_browser reads.
#include <cstdio>

#include "console/browser/key_events_browser.h"

int main() {
    std::printf(
        "// The modifiers of a key press, each as its bit that the page sends and its\n"
        "// name as KeyboardEvent.getModifierState() takes it: the table of\n"
        "// console/browser/key_events_browser.h, printed by web/key_modifiers.cpp.\n"
        "'use strict';\n"
        "\n"
        "const keyModifiers = Object.freeze([\n");
    for (const BrowserModifierName& modifier : browser_modifier_names) {
        std::printf("  { bit: %u, name: '%s' },\n", static_cast<unsigned>(modifier.bit), modifier.name);
    }
    std::printf("]);\n");
    return 0;
}
