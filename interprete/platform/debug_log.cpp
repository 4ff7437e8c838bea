#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/paths.h"

#ifdef TOLVENA_DEBUG_LOG
uint8_t g_logEnabled = 1;
#else
uint8_t g_logEnabled = 0;
#endif

namespace {

FILE* g_logFile = nullptr;
std::string g_logPath;

const std::string& LogPath() {
  if (g_logPath.empty()) g_logPath = LocalFileName("d:\\kk2.txt");
  return g_logPath;
}

}  // namespace

void LogPrintf(const char* format, ...) {
  if (!g_logEnabled) return;

  // The line, cut to fit, then its line end.  Lines may carry text that came
  // from the guest, so the formatting never writes past the buffer.
  char line[kLogLineLength + 3];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, kLogLineLength + 1, format, args);
  va_end(args);
  if (n < 0) return;
  size_t length = strlen(line);
  line[length++] = '\n';
  line[length] = 0;

  if (!g_logFile) {
    // The first line of a run empties the file; a failed open is retried by
    // the next line.
    g_logFile = fopen(LogPath().c_str(), "w");
    if (!g_logFile) return;
  }
  fwrite(line, 1, length, g_logFile);
  fflush(g_logFile);
}

bool AssertBox(const char* file, int line, const char* expression) {
  char text[1024];
  snprintf(text, sizeof text,
           "ASSERTION\r\nFile %s\r\nLine %d\r\nExpresion %s\r\n\r\n"
           "\xBF"
           "Desea seguir viendo asserts?",
           file, line, expression);
  // Shown only when a display exists; the text goes to stderr either way.
  return AskYesNo("ASSERTION", text);
}

void AssertLog(const char* file, int line, const char* expression) {
  char text[1024];
  snprintf(text, sizeof text, "ASSERTION\r\nFile %s\r\nLine %d\r\nExpresion %s",
           file, line, expression);
  LogPrintf("%s", text);
}

void LogRestart(const char* path) {
  if (g_logFile) fclose(g_logFile);
  g_logFile = nullptr;
  g_logPath = path ? path : "";
}
