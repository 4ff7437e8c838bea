// The debug log switched on for a test, in a scratch directory of its own,
// and the lines logged counted by their text.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/debug_log.h"
#include "support/scratch_dir.h"

class CLogCapture {
 public:
  explicit CLogCapture(const char* prefix) : dir_(prefix), oldEnabled_(g_logEnabled) {
    g_logEnabled = 1;
    LogRestart();
  }
  ~CLogCapture() {
    LogRestart();
    g_logEnabled = oldEnabled_;
  }
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  bool ok() const { return dir_.ok(); }

  // Closes the log and counts its lines that hold `text`; a line logged
  // after this starts the file again.
  int Count(const char* text) {
    LogRestart();
    std::ifstream in("kk2.txt");
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

 private:
  CScratchDir dir_;
  uint8_t oldEnabled_;
};
