// Small text helpers shared by the tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// What `print` writes to the stream it is given, byte for byte: a temporary
// file in binary mode, so that no platform changes the line ends.
template <typename Print>
std::string printed(Print print) {
    std::FILE* out = std::tmpfile();
    if (out == nullptr) return "(no temporary file)";
    print(out);
    std::string result;
    std::rewind(out);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) result.append(buffer, got);
    std::fclose(out);
    return result;
}

// A whole file, byte for byte; empty when it cannot be read.
inline std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
