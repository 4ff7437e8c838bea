#include "shell/config_file.h"

#include <cstdio>

bool ReadConfigFile(const char* path, char* driveName) {
  FILE* f = fopen(path, "r");
  if (!f) return false;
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

bool WriteConfigFile(const char* path, const char* driveName) {
  FILE* f = fopen(path, "w");
  if (!f) return false;
  bool ok = fputc(static_cast<unsigned char>(driveName[0]), f) != EOF;
  return fclose(f) == 0 && ok;
}
