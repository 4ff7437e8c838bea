// Drive names and the optical devices they stand for.  One rule for the
// whole program and the CD drive library: the letters from d on name the
// optical drives in order, d: /dev/sr0, e: /dev/sr1, and so on.  A letter
// never names anything but an optical drive.
#pragma once
#include <cctype>
#include <cstring>
#include <string>

// The first letter that names an optical drive.
constexpr char kFirstDriveLetter = 'd';

// The lower-case letter of "e:" or of the device form "\\.\e:"; 0 when the
// name is neither (a null name included).
inline char DriveNameLetter(const char* name) {
  if (!name) return 0;
  const size_t length = strlen(name);
  const char* letter = nullptr;
  if (length == 2) letter = name;
  else if (length == 6 && memcmp(name, "\\\\.\\", 4) == 0) letter = name + 4;
  if (!letter || letter[1] != ':') return 0;
  const unsigned char c = static_cast<unsigned char>(letter[0]);
  if (c >= 0x80 || !isalpha(c)) return 0;
  return static_cast<char>(tolower(c));
}

// The device of a drive letter ('d' gives "/dev/sr0"); "" for a letter
// before d.
inline std::string DriveLetterDevice(char letter) {
  if (letter < kFirstDriveLetter || letter > 'z') return std::string();
  return "/dev/sr" + std::to_string(letter - kFirstDriveLetter);
}
