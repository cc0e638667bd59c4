#include "console/browser/key_events_browser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/key_table_test.h"

namespace {

// The same code for each key as on a terminal and on Windows.
class SharedBrowserKeys : public ::testing::TestWithParam<SharedKey> {};

TEST_P(SharedBrowserKeys, GiveTheCodeOfEverySystem) {
    const SharedKey& key = GetParam();
    EXPECT_EQ(key_from_browser(key.browser.key, key.browser.modifiers), key.code);
}

INSTANTIATE_TEST_SUITE_P(Keys, SharedBrowserKeys, ::testing::ValuesIn(keys_with_browser_events()),
                         [](const ::testing::TestParamInfo<SharedKey>& info) { return std::string(info.param.name); });

struct BrowserPress {
    const char* name;
    const char* key;
    std::uint32_t modifiers;
    int code;
};

std::ostream& operator<<(std::ostream& out, const BrowserPress& press) { return out << press.name; }

// Key presses that only a browser reports so.
class BrowserOnlyKeys : public ::testing::TestWithParam<BrowserPress> {};

TEST_P(BrowserOnlyKeys, GiveTheirCode) {
    const BrowserPress& press = GetParam();
    EXPECT_EQ(key_from_browser(press.key, press.modifiers), press.code);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, BrowserOnlyKeys,
    ::testing::Values(
        // Pressed alone these leave the wait going, whatever else is held.
        BrowserPress{"Shift", "Shift", browser::shift, key_skipped},
        BrowserPress{"Control", "Control", browser::ctrl, key_skipped},
        BrowserPress{"Alt", "Alt", browser::alt, key_skipped},
        BrowserPress{"AltGraph", "AltGraph", browser::ctrl | browser::alt | browser::alt_graph, key_skipped},
        BrowserPress{"Meta", "Meta", browser::meta, key_skipped},
        BrowserPress{"WindowsKeyOfOlderBrowsers", "OS", 0, key_skipped},
        BrowserPress{"CapsLock", "CapsLock", 0, key_skipped}, BrowserPress{"NumLock", "NumLock", 0, key_skipped},
        BrowserPress{"ScrollLock", "ScrollLock", 0, key_skipped}, BrowserPress{"Fn", "Fn", 0, key_skipped},
        // A dead key types nothing: the accented character comes with the next key.
        BrowserPress{"DeadKey", "Dead", 0, key_skipped},
        // Keys with a name and no code of their own.
        BrowserPress{"Pause", "Pause", 0, key_other}, BrowserPress{"ContextMenu", "ContextMenu", 0, key_other},
        BrowserPress{"NumPad5WithoutNumLock", "Clear", 0, key_other}, BrowserPress{"F21", "F21", 0, key_other},
        BrowserPress{"F13", "F13", 0, key_f1 + 12},
        // What a touch screen's keyboard and an input method report.
        BrowserPress{"Unidentified", "Unidentified", 0, key_other},
        BrowserPress{"InputMethod", "Process", 0, key_other}, BrowserPress{"Empty", "", 0, key_other},
        BrowserPress{"NotUtf8", "\xe4", 0, key_other},
        // Ctrl makes control characters of letters either case and of @[\]^_, NUL of Space, DEL of ?.
        BrowserPress{"CtrlShiftC", "C", browser::ctrl | browser::shift, 3},
        BrowserPress{"CtrlBracket", "[", browser::ctrl, 27},
        BrowserPress{"CtrlUnderscore", "_", browser::ctrl | browser::shift, 31},
        BrowserPress{"CtrlQuestionMark", "?", browser::ctrl | browser::shift, 127},
        BrowserPress{"CtrlDigit", "1", browser::ctrl, '1'}, BrowserPress{"CtrlUmlaut", "\u00e4", browser::ctrl, 0xe4},
        BrowserPress{"CtrlAltX", "x", browser::ctrl | browser::alt, 0x18},
        BrowserPress{"CtrlEnter", "Enter", browser::ctrl, 13},
        BrowserPress{"CtrlBackspace", "Backspace", browser::ctrl, 127},
        // AltGr+Q on a German keyboard types @, reported with Ctrl+Alt as on Windows.
        BrowserPress{"AltGrAt", "@", browser::ctrl | browser::alt | browser::alt_graph, '@'},
        BrowserPress{"ShiftLetter", "X", browser::shift, 'X'}, BrowserPress{"MetaLetter", "x", browser::meta, 'x'},
        BrowserPress{"Space", " ", 0, ' '}, BrowserPress{"LastLatin1", "\u00ff", 0, 0xff},
        BrowserPress{"FirstBeyondLatin1", "\u0100", 0, key_wide_char},
        // A key that types several code points gives the first: an e and its
        // accent, a thumb and its skin tone.
        BrowserPress{"CombiningAccent", "e\u0301", 0, 'e'},
        BrowserPress{"EmojiWithModifier", "\U0001F44D\U0001F3FD", 0, key_wide_char}),
    [](const ::testing::TestParamInfo<BrowserPress>& info) { return std::string(info.param.name); });

}  // namespace
