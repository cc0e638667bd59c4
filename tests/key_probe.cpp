// Waits for one key like towertime does, then prints the code it read.
#include <cstdio>

#include "console/console.h"

int main() {
    const int key = wait_key();
    std::printf("%d\n", key);
    return 0;
}
