#include "shell/config_file.h"

#include <cstdio>

#include "platform/host_files.h"

bool ReadConfigFile(const char* path, char* driveName) {
  int error = 0;
  FILE* f = OpenRegularFile(path, nullptr, &error);
  if (!f) {
    WarnUnreadableFile(path, error);
    return false;
  }
  int c = fgetc(f);
  fclose(f);
  // Only a drive letter is taken: the byte becomes part of a device name,
  // so a stray byte must not.
  if (c >= 'a' && c <= 'z') {
    driveName[0] = static_cast<char>(c);
    driveName[1] = ':';
    driveName[2] = 0;
  }
  return true;
}

bool WriteConfigFile(const char* path, const char* driveName, int* error) {
  const int e = ReplaceFile(path, driveName, 1);
  if (error) *error = e;
  return e == 0;
}
