/*
 * Checks the decisions about the terminal's mode as plain calculations: the modes are termios
 * values built here, and no terminal is opened. In the first table, each row fills a fresh set of
 * bases, hands one look to whose_mode and then to next_step, and compares both answers with the
 * row's outcome. The second table replays looks at the key queue with their times passed in as
 * numbers, so nothing has to wait for a second to go by.
 */
#include "console/posix/terminal_rules_posix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/posix/helpers_posix.h"

namespace {

// A shell's mode: line input with editing, echo, signal keys, CR as NL.
termios users_mode() {
    // Zeroed first: same_mode compares every entry of c_cc, and those not set below would
    // otherwise hold indeterminate values.
    termios mode{};
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_cflag = CS8 | CREAD;
    mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Works on a copy, so the caller's mode stays as it was; flags not named in `local_flags` are
// kept.
termios without(termios mode, tcflag_t local_flags) {
    mode.c_lflag &= ~local_flags;
    return mode;
}

// A pager's mode (less, more): keys one by one, no echo, made from the user's.
termios pagers_mode(termios from = users_mode()) {
    termios mode = without(from, ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    // Matters when `from` is a keys-held mode, which has VTIME 1: the 0 is then the one difference
    // from ours.
    mode.c_cc[VTIME] = 0;
    return mode;
}

// A password prompt's (`read -s`, sudo): a line, without echo.
termios prompts_mode() { return without(users_mode(), ECHO); }

// `stty raw -echo`, as the user may have left it.
termios users_raw_mode() { return without(users_mode(), ICANON | ECHO | ISIG | IEXTEN); }

// What a step must do: set a mode, or leave the terminal as it is.
struct Outcome {
    Whose whose;
    bool writes;
    // Compared only when `writes` is true; leaves() just zeroes it.
    termios written;
    bool in_wanted_mode;
};

Outcome sets(Whose whose, const termios& mode) { return {whose, true, mode, true}; }
// Not writing can be success or failure, so the caller says which: giving back over a foreign mode
// counts as done (true), while wanting raw input under a pager's mode does not (false).
Outcome leaves(Whose whose, bool in_wanted_mode) { return {whose, false, {}, in_wanted_mode}; }

struct Case {
    const char* name;
    std::vector<termios> known;  // the bases found before, oldest first
    Mode wanted;
    Look look;
    Outcome outcome;
};

// Lets a failed test print the row's name instead of the bytes of its modes.
std::ostream& operator<<(std::ostream& out, const Case& each) { return out << each.name; }

// The parameters are not in the order of Look's fields: `in_front` comes last here, so that it can
// be defaulted, but second in Look. All three are bool, so a mix-up would compile.
Look look_at(termios mode, bool output_in_pipe, bool keys_left_unread = false, bool in_front = true) {
    return {mode, in_front, output_in_pipe, keys_left_unread};
}

constexpr bool pipe = true;
constexpr bool terminal = false;

// With our output in a pipe, and keys left unread.
Look left_unread(termios mode) { return look_at(mode, pipe, true); }

Look in_the_background(termios mode) { return look_at(mode, terminal, false, false); }

// Several rows differ in one condition only. The pager's mode with output in a pipe is left alone,
// but the same look with keys left unread is set to raw, and so is a prompt's mode once there is
// no pipe.
std::vector<Case> cases() {
    const termios user = users_mode();
    const termios pager = pagers_mode();
    const termios prompt = prompts_mode();
    const termios left_raw = users_raw_mode();
    const termios made_by_pager = pagers_mode(with_keys_held(user));
    // Differs from the known base in ECHOK alone, enough to make it foreign: giving back must not
    // overwrite it with `user`.
    const termios users_other = without(user, ECHOK);
    constexpr Whose ours = Whose::ours;
    constexpr Whose anothers = Whose::another_programs;
    constexpr Whose users = Whose::users;
    return {
        {"TheUsersModeBecomesABaseForRawInput", {}, raw_mode, look_at(user, terminal), sets(users, raw(user))},
        {"TheUsersModeWithOutputInAPipe", {}, raw_mode, look_at(user, pipe), sets(users, raw(user))},
        {"APagersModeIsLeftBe", {user}, raw_mode, look_at(pager, pipe), leaves(anothers, false)},
        {"APromptsModeIsLeftBe", {user}, raw_mode, look_at(prompt, pipe), leaves(anothers, false)},
        {"WithoutAPipeNoOtherProgramReads", {user}, raw_mode, look_at(prompt, terminal), sets(users, raw(prompt))},
        {"KeysUnreadUnderAPagersMode", {user}, raw_mode, left_unread(pager), sets(users, raw(pager))},
        {"KeysUnreadUnderAPromptsMode", {user}, raw_mode, left_unread(prompt), sets(users, raw(prompt))},
        {"KeysUnreadInTheUsersRawMode", {}, raw_mode, left_unread(left_raw), sets(users, raw(left_raw))},
        {"OurRawModeStays", {user}, raw_mode, look_at(raw(user), pipe), leaves(ours, true)},
        {"OurKeysHeldTurnRaw", {user}, raw_mode, look_at(with_keys_held(user), terminal), sets(ours, raw(user))},
        {"ABaseOnTheTerminalAsItWasIsOurs", {pager}, raw_mode, look_at(pager, pipe), sets(ours, raw(pager))},
        {"APagersModeMadeFromOursIsNotOurs", {user}, raw_mode, look_at(made_by_pager, pipe), leaves(anothers, false)},
        {"GivingBackPutsTheBaseBack", {user}, base_mode, look_at(raw(user), pipe), sets(ours, user)},
        {"GivingBackLeavesAnotherProgramsMode", {user}, base_mode, look_at(pager, pipe), leaves(anothers, true)},
        {"GivingBackLeavesTheUsersMode", {user}, base_mode, look_at(users_other, terminal), leaves(users, true)},
        {"InTheBackgroundNothingIsSet", {user}, raw_mode, in_the_background(user), leaves(ours, false)},
    };
}

class NextStep : public ::testing::TestWithParam<Case> {};

TEST_P(NextStep, FollowsTheRules) {
    const Case& each = GetParam();
    Bases bases;
    for (const termios& found : each.known) remember_base(bases, found);
    // Asked before next_step, which may add the mode it finds to `bases`; after that, the same
    // look could be answered with `ours`.
    EXPECT_EQ(whose_mode(bases, each.look), each.outcome.whose);
    const Step step = next_step(bases, each.wanted, each.look);
    EXPECT_EQ(step.write, each.outcome.writes);
    if (each.outcome.writes) {
        EXPECT_TRUE(same_mode(step.mode, each.outcome.written)) << "another mode set";
    }
    EXPECT_EQ(step.in_wanted_mode, each.outcome.in_wanted_mode);
    // What was set is ours from now on.
    if (step.write) {
        EXPECT_GE(base_of(bases, step.mode), 0);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Looks, NextStep, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MayRead, OnlyInOurRawModeOrInTheBackground) {
    EXPECT_TRUE(may_read(true, true));
    EXPECT_FALSE(may_read(false, true));
    // In the background the read goes ahead without our mode: the terminal answers it with
    // SIGTTIN, which stops the process.
    EXPECT_TRUE(may_read(false, false));
}

// Looks at the queue: (bytes queued, ms) each, and whether the last of them
// finds keys left unread.
struct Queue {
    const char* name;
    std::vector<std::pair<int, std::int64_t>> looks;
    bool left_unread;
};

std::ostream& operator<<(std::ostream& out, const Queue& queue) { return out << queue.name; }

class UnreadFor : public ::testing::TestWithParam<Queue> {};

TEST_P(UnreadFor, ASecond) {
    UnreadKeys keys;
    bool left = false;
    // `keys` carries the age from look to look, while `left` is overwritten, so only the last
    // look's answer is checked.
    for (const auto& [queued, now] : GetParam().looks) left = keys_left_unread(keys, queued, now);
    EXPECT_EQ(left, GetParam().left_unread);
}

// The limit is inclusive: 999 ms is not enough, 1000 is. An empty queue or a shrinking one
// restarts the age: in SomeRead the count falls from 2 to 1 at 800, so at 1700 the age is 900.
// Growth does not: from 1 to 3 keys at 500, the age still runs from 0 and reaches 1000.
INSTANTIATE_TEST_SUITE_P(
    Queues, UnreadFor,
    ::testing::Values(Queue{"Empty", {{0, 0}, {0, 5000}}, false},
                      Queue{"ABitLessThanASecond", {{1, 0}, {1, 999}}, false},
                      Queue{"ASecond", {{1, 0}, {1, 1000}}, true},
                      Queue{"ReadThenTypedAgain", {{1, 0}, {0, 500}, {1, 600}, {1, 1500}}, false},
                      Queue{"ReadThenTypedAgainASecondAgo", {{1, 0}, {0, 500}, {1, 600}, {1, 1600}}, true},
                      Queue{"SomeRead", {{2, 0}, {1, 800}, {1, 1700}}, false},
                      Queue{"MoreTypedKeepsTheOldestsAge", {{1, 0}, {3, 500}, {3, 1000}}, true}),
    [](const ::testing::TestParamInfo<Queue>& info) { return std::string(info.param.name); });

}  // namespace
