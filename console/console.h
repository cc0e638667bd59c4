// The console layer: the process's millisecond clock, reading one key from
// the console, and printing that reaches the screen at once.
#pragma once

#include <cstdint>
#include <cstdio>

// A millisecond clock; the programs take one as a parameter so that tests can
// drive time themselves.
using ClockFn = std::int32_t (*)();

// Wall-clock milliseconds since the process started, as a signed 32-bit count
// that wraps after 2^31 ms (about 24.8 days). It follows the system time, so
// setting the system clock moves it too, backwards included.
std::int32_t clock_ms();

// The conversion behind clock_ms: the span between two readings of the
// system time in 100-nanosecond ticks, as a signed count (negative when the
// system time was set back below the start), in whole milliseconds rounded
// toward zero, keeping the low 32 bits read as signed.
std::int32_t ticks_to_ms(std::uint64_t start_ticks, std::uint64_t now_ticks);

// The codes of keys, the same on every system. A character key has its
// character code, 0 to 255 (a UTF-8 character is decoded to its code
// point): Enter is 13, Escape 27, Ctrl+C 3, BackSpace 127, Ctrl+Space 0;
// from key_wide_char on, the keys that are not such a character. The codes
// below zero, all of them here, stand for no key: wait_key returns
// key_none; key_pending and key_skipped pass only between the console's
// readers of keys and its wait.
enum KeyCode : int {
    key_skipped = -3,     // an event that does not end the wait: a release, a modifier or a lock key
                          // pressed alone, or part of a key that the next event completes
    key_pending = -2,     // the key decoder's: a key whose bytes have not all come
    key_none = -1,        // no console to read from, or reading failed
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
    key_other,     // any other key, also a sequence too long to be a key
    key_back_tab,  // Shift+Tab
};

// For a program that will wait for a key: from now until the process ends,
// keys typed on the console are kept for wait_key, neither echoed nor
// edited. How the key wait shares the console with the shell and the other
// programs of the job is the user's to know from towertime's manual page
// (towertime/towertime.1.in), and docs/terminal.md says how the code does
// it. Does nothing without a console; on a POSIX terminal, nothing either
// while standard output goes into a pipe (another program of the job may
// read the terminal), and a job in the background holds them once it is
// in front.
void hold_keys();

// Waits for one key press on the process's console (not standard input),
// keys typed before the call included, in raw mode (no echo, no line
// editing, Ctrl+C is just a key), and returns its code; the console's mode
// is put back before it returns. Returns key_none at once when there is no
// console.
int wait_key();

// Formatted printing, like std::fprintf, that hands the text on before it
// returns: on a console it is on the screen, in a pipe the reader has it.
[[gnu::format(printf, 2, 3)]] void print(std::FILE* out, const char* format, ...);

// Whether all the text printed to `out` so far has been written.
bool output_written(std::FILE* out);

// Hands on what is left of the output and closes it, so that a program
// reading it (a pager, wc) sees its end. Whether all of it was written.
bool close_output(std::FILE* out);

// Says on standard error why printing failed, after the program's name:
// "towertime: write error: No space left on device".
void report_write_error(const char* program);
