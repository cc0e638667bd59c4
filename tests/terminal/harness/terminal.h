// The harness that runs programs on a pseudo-terminal as a user's terminal
// would, for the terminal tests and for on_terminal (the documents' driver).
// Its parts, each a header of its own:
//   pseudo_terminal.h  a program on a new terminal: what it shows, the keys
//                      typed, the terminal's mode, the program's end
//   stand_in_shell.h   a job under a parent that stands for the shell:
//                      job control, pipelines, fg and bg
//   process_sleeps.h   whether a process sleeps, as a pager waiting for keys
//   clock_gate.h       the quick towertime's clock, given reading by reading
//   dev_tty_lock.h     locks of /dev/tty and the terminal's device held by others
// What goes wrong is said through failure.h.
#pragma once

#include "tests/terminal/harness/clock_gate.h"
#include "tests/terminal/harness/dev_tty_lock.h"
#include "tests/terminal/harness/failure.h"
#include "tests/terminal/harness/process_sleeps.h"
#include "tests/terminal/harness/pseudo_terminal.h"
#include "tests/terminal/harness/stand_in_shell.h"
