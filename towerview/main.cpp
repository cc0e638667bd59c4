#include <cstdio>

#include "console/console.h"
#include "tower/tower.h"
#include "towerview/towerview.h"

// Runs until interrupted: there is no end state and no key to read.
int main() {
    show_output_immediately();
    TowerState tower;
    tower_init(tower, view_disks, view_slots);
    for (;;) play_frame(stdout, tower, clock_ms);
}
