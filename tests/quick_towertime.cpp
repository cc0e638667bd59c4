// towertime as it is, on a smaller tower (quick_tower_disks): for the tests
// of what does not depend on the tower's size, such as keys, signals and the
// terminal's mode, without a full solve each.
#include "tests/towertime_output.h"
#include "towertime/towertime.h"

int main() { return run_towertime<quick_tower_disks>(); }
