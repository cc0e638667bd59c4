#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"

namespace {

// The error of the first print that failed; later ones may report less.
int first_write_error = 0;

}  // namespace

void print(std::FILE* out, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int printed = std::vfprintf(out, format, arguments);
    va_end(arguments);
    // One write per print, as an unbuffered stream would make on POSIX, but
    // without the character-by-character writes some C libraries make then.
    if ((std::fflush(out) != 0 || printed < 0) && first_write_error == 0) first_write_error = errno;
}

bool output_written(std::FILE* out) { return std::fflush(out) == 0 && !std::ferror(out); }

void report_write_error(const char* program) {
    const int error = first_write_error != 0 ? first_write_error : errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
}
