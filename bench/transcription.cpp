/*
 * Makes one move per call, searching for a source from peg `start` on, and tells when all disks
 * stand on peg 1 or peg 2.
 */
#include "bench/transcription.h"

void transcribed_step(TowerState& tower) {
    for (std::int32_t i = tower.start; i < tower.start + 3; ++i) {
        const std::int32_t source = i % 3;
        if (tower.tops[source] == -1) continue;
        const std::int32_t disk = tower.pegs[source][tower.tops[source]];
        std::int32_t target = (source + 1) % 3;
        if (tower.tops[target] != -1 && tower.pegs[target][tower.tops[target]] < disk) {
            target = (source + 2) % 3;
            if (tower.tops[target] != -1 && tower.pegs[target][tower.tops[target]] < disk) continue;
        }
        tower.pegs[target][tower.tops[target] + 1] = disk;
        tower.tops[source] -= 1;
        tower.tops[target] += 1;
        tower.pegs[source][tower.tops[source] + 1] = 0;
        tower.steps += 1;
        // The peg numbers add up to 3, so this is the peg the move left untouched: 0 to 2 gives 1.
        tower.start = 3 - source - target;
        return;
    }
}

bool transcribed_done(const TowerState& tower) {
    return tower.tops[1] == tower.disks - 1 || tower.tops[2] == tower.disks - 1;
}
