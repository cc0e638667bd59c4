#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/platform.h"

namespace {

// The error of the first print that failed; later ones may report less.
int first_write_error = 0;

// Standard output is buffered, whatever it is, and print() flushes it after
// each print: one write per print. An unbuffered stream would do as much on
// POSIX, but some C libraries (MinGW's) write those one character at a time,
// which a console makes slow. Set before main, so before any output.
[[maybe_unused]] const bool stdout_buffered = std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) == 0;

}  // namespace

void print(std::FILE* out, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int printed = std::vfprintf(out, format, arguments);
    va_end(arguments);
    if ((std::fflush(out) != 0 || printed < 0) && first_write_error == 0) first_write_error = write_error_number(errno);
    take_up_held_keys();
}

bool output_written(std::FILE* out) { return std::fflush(out) == 0 && !std::ferror(out); }

bool close_output(std::FILE* out) {
    const bool written = output_written(out);
    // Closing can report a write that failed late (a file on a network file system).
    return std::fclose(out) == 0 && written;
}

void report_write_error(const char* program) {
    const int error = first_write_error != 0 ? first_write_error : errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
}
