// Message boxes raised by guest activity.  A guest that writes a register
// in a loop would otherwise open a box (and write a line to stderr) on every
// store: each caption and text is shown once per run, and its second
// occurrence is logged once.
#include <map>
#include <string>

#include "platform/message_box.h"
#include "platform/debug_log.h"

namespace {

// Caption and text -> whether the repetition was logged.  Only the program's
// own fixed texts arrive here, so the map stays small.
std::map<std::string, bool>& SeenBoxes() {
  static std::map<std::string, bool> seen;
  return seen;
}

}  // namespace

void ShowGuestMessageBox(const char* caption, const char* text, TMessageIcon icon) {
  std::map<std::string, bool>& seen = SeenBoxes();
  const std::string key = std::string(caption) + '\n' + text;
  auto it = seen.find(key);
  if (it == seen.end()) {
    seen.emplace(key, false);
    ShowMessageBox(caption, text, icon);
    return;
  }
  if (it->second) return;
  it->second = true;
  LogPrintf("INFO::message box \"%s\" raised again: %s (not shown again in this run)",
            caption, text);
}
