/*
 * Turns one look into a step: whose_mode sorts the mode found, and next_step picks the base and
 * the mode to set. Only a user's mode changes `bases`. The caller does the writing, and keeps the
 * UnreadKeys between looks.
 */
#include "console/posix/terminal_rules_posix.h"

#include "console/posix/helpers_posix.h"

Whose whose_mode(const Bases& bases, const Look& look) {
    if (base_of(bases, look.mode) >= 0) return Whose::ours;
    const bool echoes = (look.mode.c_lflag & static_cast<tcflag_t>(ECHO)) != 0;
    if (look.output_in_pipe && !echoes && !look.keys_left_unread) return Whose::another_programs;
    return Whose::users;
}

Step next_step(Bases& bases, Mode wanted, const Look& look) {
    Step step;
    if (!look.in_front) return step;
    const Whose whose = whose_mode(bases, look);
    if (wanted == base_mode) {
        // Another program's mode, or the user's, is the terminal as it should be left.
        step.in_wanted_mode = true;
        if (whose != Whose::ours) return step;
        step.base = base_of(bases, look.mode);
    } else if (whose == Whose::another_programs) {
        return step;
    } else if (whose == Whose::users) {
        remember_base(bases, look.mode);
        step.base = 0;
    } else {
        step.base = base_of(bases, look.mode);
    }
    step.mode = bases.list[step.base].made[wanted];
    // Nothing is written when the mode is there already, so the wait can look again and again
    // without setting it.
    step.write = !same_mode(look.mode, step.mode);
    step.in_wanted_mode = true;
    return step;
}

bool may_read(bool in_wanted_mode, bool in_front) { return in_wanted_mode || !in_front; }

bool keys_left_unread(UnreadKeys& keys, int queued, std::int64_t now_ms) {
    if (queued <= 0) {
        keys.queued = 0;
        return false;
    }
    // New keys after none, or fewer than before: someone reads them.
    if (keys.queued == 0 || queued < keys.queued) keys.since_ms = now_ms;
    keys.queued = queued;
    // With 2 bytes queued at 5000 and 3 at 5600, since_ms stays 5000 and the answer turns true at
    // 6000; a drop to 1 at 5700 starts the second afresh.
    return now_ms - keys.since_ms >= unread_for_ms;
}
