#include <cstdio>

#include "console/console.h"
#include "tower/tower.h"
#include "towerview/towerview.h"

// Runs until interrupted, or until a frame cannot be written.
int main() {
    TowerState tower;
    tower_init(tower, view_disks, view_slots);
    while (play_frame(stdout, tower)) {
    }
    report_write_error("towerview");
    return 1;
}
