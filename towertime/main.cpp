/*
 * Hands control to run_towertime and exits with its status.
 */
#include "towertime/towertime.h"

int main() { return run_towertime(); }
