// How the harness says what went wrong: a failure of the running test in the
// GoogleTest programs (they include gtest_failures.h), a line on standard
// error elsewhere (on_terminal, the documents' driver).
#pragma once

#include <string>

using FailureReport = void (*)(const std::string& what);

// From now on, failures go to `report`.
void set_failure_report(FailureReport report);

void harness_failure(const std::string& what);

// How many failures were said on standard error (by the report that is
// there before any other is set).
int failures_said();
