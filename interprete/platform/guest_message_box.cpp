// Message boxes raised by guest activity.  A guest that writes a register
// in a loop would otherwise open a box (and write a line to stderr) on every
// store, and one that varies a value in the text would open a box per
// value: each source shows one box per run, and the other texts it raises
// are lines on stderr and in the debug log, once each.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/message_box.h"
#include "platform/debug_log.h"

namespace {

// The texts a source has raised, and those whose repetition was logged.
// Only the program's own texts arrive here (with at most a byte or a word
// of guest data in them), so the sets stay small; the bound keeps them so
// whatever a caller passes.
struct TSourceTexts {
  std::set<std::string> seen;
  std::set<std::string> repeatLogged;
};
constexpr size_t kMaxTextsPerSource = 1024;

std::map<std::string, TSourceTexts>& Sources() {
  static std::map<std::string, TSourceTexts> sources;
  return sources;
}

}  // namespace

void ShowGuestMessageBox(const char* source, const char* caption, const char* text,
                         TMessageIcon icon) {
  std::map<std::string, TSourceTexts>& sources = Sources();
  const std::string key = std::string(caption) + '\n' + text;
  auto it = sources.find(source);
  if (it == sources.end()) {
    sources[source].seen.insert(key);
    LogPrintf("INFO::message box \"%s\": %s", caption, text);
    ShowMessageBox(caption, text, icon);
    return;
  }
  TSourceTexts& texts = it->second;
  if (!texts.seen.count(key)) {
    if (texts.seen.size() >= kMaxTextsPerSource) return;
    texts.seen.insert(key);
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
    LogPrintf("INFO::message box \"%s\": %s (not shown: %s shows one box per run)", caption,
              text, source);
    return;
  }
  if (texts.repeatLogged.count(key) || texts.repeatLogged.size() >= kMaxTextsPerSource) return;
  texts.repeatLogged.insert(key);
  LogPrintf("INFO::message box \"%s\" raised again: %s (not shown again in this run)", caption,
            text);
}
