// Measurements of raw sound by sox ("stat"): 16-bit signed stereo at
// 44,100 Hz, one channel at a time.
#pragma once
#include <string>

// The number sox prints after `label` (such as "Rough   frequency:") for
// channel 1 (left) or 2 (right) of the file `raw`; a failure of the test and
// -1 when sox prints no such line.
double SoxStat(const std::string& raw, int channel, const char* label);
