// The configuration file "tolvena.cfg": one byte, the letter of the CD drive.
#pragma once

constexpr char kConfigFileName[] = "tolvena.cfg";

// Reads the configuration byte of `path` into `driveName` (a letter and a
// colon).  A letter a-z becomes the drive name; an empty file or any other
// byte keeps the name as it is ("g:" at start).  Returns false when the file
// could not be opened: the first run.
bool ReadConfigFile(const char* path, char* driveName);

// Writes the first character of `driveName` as the whole file, replacing
// it.  Returns false when the file could not be written, with the errno value
// in `error` when given; the old file is then left as it was.
bool WriteConfigFile(const char* path, const char* driveName, int* error = nullptr);
