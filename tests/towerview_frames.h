// The frames towerview must draw, kept byte for byte in towerview/testdata
// (the tests that include this define TOWERVIEW_TESTDATA as that folder).
#pragma once

#include <string>

#include "tests/text.h"

// The frame after `moves` moves; empty when there is no such file.
inline std::string expected_frame(int moves) {
    return file_text(std::string(TOWERVIEW_TESTDATA) + "/frame_" + std::to_string(moves) + ".txt");
}
