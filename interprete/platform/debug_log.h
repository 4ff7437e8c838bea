// The debug log and the two assertion reporters.
//
// Every unusual hardware access ("WARNING_L1::...") and notable event
// ("INFO::...") is reported through LogPrintf.  The log is off unless the
// switch is on: in normal builds it is off, a developer build with the CMake
// option TOLVENA_DEBUG_LOG starts with it on.  With the switch off a call
// costs one test and creates no file.
//
// Main thread only: the log is not locked, so the audio callback must never
// log.
#pragma once
#include <cstdint>

// The log switch.  Its start value comes from the build; tests set it.
extern uint8_t g_logEnabled;

// Longest line written, in characters, without its line end; longer lines
// are cut.
constexpr unsigned kLogLineLength = 2997;

// Appends one formatted line to the log file, when the switch is on.  The
// file ("kk2.txt" in the working directory) is created, or emptied, by the
// first line of a run; each line is flushed at once.  When the file cannot be
// opened the line is dropped and the next line tries again.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows the assertion box (Yes / No).  True when the user answered Yes: keep
// showing assertions.  Without a display the text goes to stderr and the
// answer is No.
bool AssertBox(const char* file, int line, const char* expression);

// Writes the assertion text to the log.
void AssertLog(const char* file, int line, const char* expression);

// Tests only: closes the log file, so the next line opens it again (and
// empties it) as the first line of a run does; `path` replaces the file name
// when given.
void LogRestart(const char* path = nullptr);
