/*
 * Makes the held and raw modes from a base, and keeps the bases found, newest at index 0, each
 * with its made modes. remember_base works these out; note_kept may replace one with what the
 * terminal really kept. base_of compares against the stored modes, so both decide what counts as
 * ours.
 */
#include "console/posix/terminal_modes_posix.h"

#include "console/posix/helpers_posix.h"

#include <algorithm>
#include <iterator>

termios with_keys_held(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 1;
    return mode;
}

termios raw(termios mode) {
    mode = with_keys_held(mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | IXON | IXOFF);
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    return mode;
}

termios made_from(const termios& base, Mode mode) {
    switch (mode) {
        case held_mode: return with_keys_held(base);
        case raw_mode: return raw(base);
        default: return base;
    }
}

int base_of(const Bases& bases, const termios& mode) {
    for (int i = 0; i < bases.count; ++i) {
        const auto& made = bases.list[i].made;
        if (std::any_of(std::begin(made), std::end(made), [&](const termios& one) { return same_mode(mode, one); }))
            return i;
    }
    return -1;
}

void remember_base(Bases& bases, const termios& found) {
    // The place to fill: with two bases, a new one gives 2 and count grows to 3; with four, it
    // gives 3, the oldest's.
    int from = bases.count < Bases::kept ? bases.count : Bases::kept - 1;
    for (int i = 0; i < bases.count; ++i) {
        if (same_mode(found, bases.list[i].made[base_mode])) from = i;
    }
    if (from == bases.count) ++bases.count;
    for (int i = from; i > 0; --i) bases.list[i] = bases.list[i - 1];
    for (int mode = 0; mode < mode_count; ++mode) {
        bases.list[0].made[mode] = made_from(found, static_cast<Mode>(mode));
    }
}

void note_kept(Bases& bases, int base, Mode mode, const termios& kept) {
    // Making a mode twice changes nothing more, so a `kept` with ECHO back on differs from its
    // remake and is ignored.
    if (same_mode(made_from(kept, mode), kept)) bases.list[base].made[mode] = kept;
}
