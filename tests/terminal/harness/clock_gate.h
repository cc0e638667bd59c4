// The quick towertime's clock through a FIFO (its argument): the program is
// held at each reading of its clock until the test gives one, so that a
// test acts during the solve without racing it.
#pragma once

#include <string>

struct ClockGate {
    std::string path;
    int fd = -1;  // open for reading and writing, so that neither side's open blocks
};

ClockGate open_clock_gate();

// Lets the program read its clock: `reading` is what it reads.
void give_reading(const ClockGate& gate, int reading);

// Waits until the program has read every reading given (the patience at
// most): it is past those readings of its clock. False if it never does.
bool wait_until_readings_taken(const ClockGate& gate);

void close_clock_gate(ClockGate& gate);
