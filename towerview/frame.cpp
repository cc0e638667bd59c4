#include <cstdint>
#include <cstdio>

#include "towerview/towerview.h"

namespace {

// Eight disks reach at most slot 7, so the slots above it are never drawn.
constexpr std::int32_t drawn_slots = 8;

}  // namespace

void draw_frame(std::FILE* out, const TowerState& tower) {
    for (std::int32_t slot = drawn_slots - 1; slot >= 0; --slot) {
        print(out, "%s%s%s\n", disk_pictures[tower.pegs[0][slot]], disk_pictures[tower.pegs[1][slot]],
              disk_pictures[tower.pegs[2][slot]]);
    }
    print(out, "tops%10i%15i%15i\n", tower.tops[0], tower.tops[1], tower.tops[2]);
    print(out, "steps: %i      start: %i", tower.steps, tower.start);
    print(out, "\n\n\n\n\n\n\n\n\n\n\n");
}
