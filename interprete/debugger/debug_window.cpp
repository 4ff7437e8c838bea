/*
 * Implements the cell-recording base window. Create adds the window to a process-wide list and
 * Destroy removes it. Input and size changes only alter state and mark the window invalidated.
 * Cells runs Paint with painting_ set, so DrawCell and SetColour record only then. The host reads
 * Cells each frame, and it repaints only after something marked it invalidated. EditTextBox
 * forwards to the host's dialog through g_editTextHost.
 */
#include "debugger/debug_window.h"

#include <algorithm>
#include <cstdio>

namespace {

std::vector<CDebugWindow*>& Registry() {
  // A function-local static is built on first use, before any window registers.
  static std::vector<CDebugWindow*> windows;
  return windows;
}

}  // namespace

TEditTextHost g_editTextHost = nullptr;

int DebugColumnWidth(int averageWidth, bool pitchBit) {
  // With the bit set, 3 * width / 2, e.g. 7 gives 10; without it, 2 * width / 2, the width itself.
  return ((pitchBit ? 1 : 0) | 2) * averageWidth / 2;
}

// Runs the base cleanup explicitly; by now the derived part is already destroyed.
CDebugWindow::~CDebugWindow() { CDebugWindow::Destroy(); }

const std::vector<CDebugWindow*>& CDebugWindow::All() { return Registry(); }

void CDebugWindow::Destroy() {
  if (!created_) return;
  auto& windows = Registry();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  created_ = 0;
  visible_ = false;
  cells_.clear();
}

int CDebugWindow::Create(const char* caption, int x, int y, int width, int height) {
  // Destroying first keeps a second Create from registering the window twice.
  Destroy();
  caption_ = caption;
  title_ = caption;
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  // The client area is the requested size until the host measures it, so
  // the first listing is centred before the first frame.
  clientWidth_ = std::max(width, 0);
  clientHeight_ = std::max(height, 0);
  painting_ = false;
  invalidated_ = true;
  Registry().push_back(this);
  created_ = 1;
  return 0;
}

void CDebugWindow::Show() {
  visible_ = true;
  OnShow();
}

void CDebugWindow::Refresh() {
  OnRefresh();
  invalidated_ = true;
}

void CDebugWindow::ScrollBy(int lines) {
  Scroll(lines);
  invalidated_ = true;
}

void CDebugWindow::SetColour(uint32_t colour) {
  if (painting_) colour_ = colour;
}

void CDebugWindow::DrawCell(int column, int row, const char* text, uint32_t colour,
                            uint32_t highlight) {
  if (!painting_) return;
  // Colour 0 means keep the current colour.
  if (colour != 0) colour_ = colour;  // it stays for the later cells
  cells_.push_back(TDebugCell{column, row, text, colour_, highlight});
}

void CDebugWindow::KeyDown(int key, bool ctrl) {
  ctrlHeld_ = ctrl;
  // A page is the number of whole lines that fit, so paging moves by what is seen.
  const int page = VisibleLines();
  switch (key) {
    case E_DEBUG_KEY_PAGE_UP: ScrollBy(-page); break;
    case E_DEBUG_KEY_PAGE_DOWN: ScrollBy(page); break;
    case E_DEBUG_KEY_UP: ScrollBy(-1); break;
    case E_DEBUG_KEY_DOWN: ScrollBy(1); break;
    default: OnKey(key); break;
  }
}

void CDebugWindow::Resize(int clientWidth, int clientHeight) {
  clientWidth = std::max(clientWidth, 0);
  clientHeight = std::max(clientHeight, 0);
  // An unchanged size keeps the recorded cells and avoids a repaint.
  if (clientWidth == clientWidth_ && clientHeight == clientHeight_) return;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  invalidated_ = true;
}

void CDebugWindow::SetFont(int averageWidth, int lineHeight, bool pitchBit) {
  // A font without size keeps the one there is: the listing divides by it.
  if (averageWidth <= 0 || lineHeight <= 0) return;
  const int columnWidth = DebugColumnWidth(averageWidth, pitchBit);
  if (averageWidth == characterWidth_ && lineHeight == lineHeight_ && columnWidth == columnWidth_)
    return;
  characterWidth_ = averageWidth;
  lineHeight_ = lineHeight;
  columnWidth_ = columnWidth;
  invalidated_ = true;
}

const std::vector<TDebugCell>& CDebugWindow::Cells() {
  // Without invalidation, or before Create, the last recorded cells are returned unchanged.
  if (invalidated_ && created_) {
    invalidated_ = false;
    cells_.clear();
    // Each paint starts from the default colour, whatever the last one ended with.
    colour_ = kDebugYellow;
    painting_ = true;
    Paint();
    painting_ = false;
  }
  return cells_;
}

bool CDebugWindow::TakeFocusRequest() {
  const bool requested = focusRequested_;
  focusRequested_ = false;
  return requested;
}

bool EditTextBox(char* buffer, size_t size, const char* caption, int x, int y, int width, int height) {
  // A zero-size buffer could not even take the terminator, so the host is not asked.
  if (!g_editTextHost || size == 0) return false;
  std::string text;
  if (!g_editTextHost(&text, caption, x, y, width, height)) return false;
  // snprintf cuts the text to size - 1 characters and terminates it.
  snprintf(buffer, size, "%s", text.c_str());
  return true;
}
