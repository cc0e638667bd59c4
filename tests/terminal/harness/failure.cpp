/*
 * Passes each failure to one replaceable function; only the default one counts, so failures sent
 * to another report leave the count unchanged.
 */
#include "tests/terminal/harness/failure.h"

#include <cstdio>

namespace {

int said = 0;

void say_on_standard_error(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++said;
}

FailureReport current_report = say_on_standard_error;

}  // namespace

void set_failure_report(FailureReport report) { current_report = report; }

void harness_failure(const std::string& what) { current_report(what); }

int failures_said() { return said; }
