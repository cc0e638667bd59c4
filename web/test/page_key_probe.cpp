// The browser tests' probe: prints one line, then waits for one key as
// towertime waits and prints the code it read.
#include <cstdio>

#include "console/console.h"

int main() {
    hold_keys();
    print(stdout, "Taste?\n");
    const int key = wait_key();
    print(stdout, "%d\n", key);
    return 0;
}
