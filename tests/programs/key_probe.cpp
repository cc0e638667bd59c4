// Waits for one key like towertime does, then prints the code it read.
// With the argument "solve" it first does what towertime does before its
// wait, in a tenth of the time: it holds keys and prints ten lines.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "console/console.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "solve") == 0) {
        hold_keys();
        for (int line = 0; line < 10; ++line) {
            print(stdout, "line %d\n", line);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const int key = wait_key();
    std::printf("%d\n", key);
    return 0;
}
