// The console layer: the process's millisecond clock, reading one key from
// the terminal, and terminal-friendly output.
#pragma once

#include <cstdint>

// A millisecond clock; the programs take one as a parameter so that tests can
// drive time themselves.
using ClockFn = std::int32_t (*)();

// Wall-clock milliseconds since the process started, as a signed 32-bit count
// that wraps after 2^31 ms (about 24.8 days). It follows the system time, so
// setting the system clock moves it too.
std::int32_t clock_ms();

// The conversion behind clock_ms: the span between two readings of the
// system time in 100-nanosecond ticks, taken modulo 2^64, in whole
// milliseconds, keeping the low 32 bits read as signed.
std::int32_t ticks_to_ms(std::uint64_t start_ticks, std::uint64_t now_ticks);

// Codes that wait_key returns for keys that are not a single character.
// A character key returns its character code, 0 to 255 (a UTF-8 character is
// decoded to its code point): Enter is 13, Escape 27, Ctrl+C 3.
enum KeyCode : int {
    key_none = -1,        // no terminal to read from, or reading failed
    key_wide_char = 256,  // a character beyond code point 255
    key_up,
    key_down,
    key_right,
    key_left,
    key_home,
    key_end,
    key_insert,
    key_delete,
    key_page_up,
    key_page_down,
    key_f1,  // key_f1 + n - 1 is Fn, up to F20
    key_f20 = key_f1 + 19,
    key_other,  // any other escape sequence
};

// Waits for one key press on the process's terminal (not standard input) and
// returns its code. Keys typed before the call count. While it waits the
// terminal is in raw mode (no echo, no line editing, Ctrl+C is just a key),
// and the previous mode is restored before it returns, also when SIGTERM,
// SIGHUP or SIGQUIT ends the process meanwhile. Returns key_none at once when
// there is no terminal.
int wait_key();

// Makes standard output unbuffered when it is a terminal, so that every print
// is on the screen when it returns. Redirected output stays buffered.
void show_output_immediately();
