/*
 * Maps Windows-style drive names and paths to Linux terms: drive letters become device paths
 * through DriveLetterDevice, extensions come from the last path component, and a file's base name
 * follows the last slash, backslash or colon.
 */
#include "platform/paths.h"

#include <cctype>
#include <cstring>

#include "cd_rom/drive_names.h"

bool IsValidDriveName(const char* name) {
  return name && isalpha(static_cast<unsigned char>(name[0])) &&
         static_cast<unsigned char>(name[0]) < 0x80 && name[1] == ':' &&
         name[2] == 0;
}

bool DriveNameToDevice(const char* name, std::string* device) {
  if (!IsValidDriveName(name)) return false;
  const std::string path = DriveLetterDevice(DriveNameLetter(name));
  if (path.empty()) return false;
  *device = path;
  return true;
}

const char* PathExtension(const char* path) {
  const char* component = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') component = p + 1;
  const char* dot = strrchr(component, '.');
  // Without a dot this points at the terminator, an empty string; a dot in a directory name is
  // never taken.
  return dot ? dot : path + strlen(path);
}

std::string LocalFileName(const char* windowsPath) {
  const char* base = windowsPath;
  for (const char* p = windowsPath; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  return base;
}
