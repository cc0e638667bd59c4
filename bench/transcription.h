// The move rule written out line by line, as a first version would have it:
// `% 3` for the pegs, and ordinary calls that live in their own translation
// unit, so they are not inlined. The baseline the engine is measured against.
#pragma once

#include "tower/tower.h"

void transcribed_step(TowerState& tower);
bool transcribed_done(const TowerState& tower);
