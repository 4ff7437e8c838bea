// File and drive names written the Windows way, mapped to Linux.
#pragma once
#include <string>

// A drive name is valid only as one letter a-z (either case) and a colon.
bool IsValidDriveName(const char* name);

// The optical drives /dev/sr0, /dev/sr1, ... take the letters from d on, in
// order.  Fills `device` and returns true for a valid name whose letter is d
// or later; returns false otherwise.
bool DriveNameToDevice(const char* name, std::string* device);

// The extension of a path as the Windows shell gives it: from the last dot of
// the last path component (after '/' or '\'), or "" when it has none.
const char* PathExtension(const char* path);

// A file named with a Windows path ("d:\kk2.txt") is written under its base
// name in the working directory ("kk2.txt").
std::string LocalFileName(const char* windowsPath);
