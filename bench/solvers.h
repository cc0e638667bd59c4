// Whole 26-disk solves for comparison with towertime's own, each doing what
// its timed loop does per move: the progress test (printing to `out`) and
// the same updates of the tower's state.
#pragma once

#include <cstdio>

#include "tower/tower.h"

// The line-by-line rule, through out-of-line calls.
TowerState solve_transcribed(std::FILE* out);

// The textbook recursion: no search at all.
TowerState solve_recursive(std::FILE* out);

// The yardstick: the rule's search, remainder test and done test, written
// from the rule alone, with no code of the engine's, making its tests as
// the rule words them: the remainder of the count before every pass, and
// whether peg 1 or peg 2 is full after every move. It is never reshaped to follow the engine;
// the engine is measured against it.
TowerState solve_yardstick(std::FILE* out);

// Move m from peg (m & (m - 1)) % 3 to ((m | (m - 1)) + 1) % 3: the positions
// with no search and no recursion, the limit for producing them.
TowerState solve_closed_form(std::FILE* out);
