/*
 * Runs sox on a raw file through a shell pipe and reads one number from its stat report, adding a
 * gtest failure when it cannot.
 */
#include "support/sox_stat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

double SoxStat(const std::string& raw, int channel, const char* label) {
  const std::string cmd = "sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw +
                          " -n remix " + std::to_string(channel) + " stat 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run: " << cmd;
    return -1;
  }
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  const size_t at = out.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << cmd << ": " << out;
    return -1;
  }
  // atof skips the blanks between the label and the number.
  return atof(out.c_str() + at + strlen(label));
}
