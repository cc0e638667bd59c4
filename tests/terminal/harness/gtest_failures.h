// Included by the GoogleTest programs that use the harness: its failures are
// failures of the test that runs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/harness/failure.h"

inline const bool harness_failures_fail_the_test = [] {
    set_failure_report([](const std::string& what) { ADD_FAILURE() << what; });
    return true;
}();
