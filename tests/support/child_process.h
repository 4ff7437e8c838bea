// Running a helper program (qemu, genisoimage, isoinfo) from a test.
#pragma once
#include <string>
#include <vector>

// Starts argv[0] (searched in PATH) with argv, collects what it writes to
// its standard output into `out` and leaves its wait status in
// `waitStatus`.  False when the pipe or the child cannot be made; a program
// that cannot be executed exits with 127.
bool RunChildProcess(const std::vector<std::string>& argv, std::string* out, int* waitStatus);
