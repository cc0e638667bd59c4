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

// The same search and remainder test as towertime's, specialised on the
// start peg, with the three top indices in local variables the compiler
// keeps in registers; the state is written back only at the end. The limit
// of a searching engine that keeps its state in the record.
TowerState solve_specialised(std::FILE* out);

// Move m from peg (m & (m - 1)) % 3 to ((m | (m - 1)) + 1) % 3: the positions
// with no search and no recursion, the limit for producing them.
TowerState solve_closed_form(std::FILE* out);
