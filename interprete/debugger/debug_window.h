// The base of every debugger window: a grid of character cells with a title,
// scrolled by whole lines and pages.  It uses no window system: painting
// records the cells, and a host view (shell/debug_view.cpp) draws the
// recorded cells, feeds the keys and tells the client size and font metrics.
// Paint runs only when the window was invalidated, because painting reads
// guest memory and must not run more often than the contents change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Colours as 0x00BBGGRR.
constexpr uint32_t kDebugYellow = 0x0000FFFF;  // default text
constexpr uint32_t kDebugCyan = 0x00FFFF00;    // labels, unchanged values
constexpr uint32_t kDebugRed = 0x000000FF;     // changed values
constexpr uint32_t kDebugGreen = 0x0000FF00;   // the highlight bar

// Key codes that the windows act on (the host maps its key events to them).
enum TDebugKey : int {
  E_DEBUG_KEY_ENTER = 0x0D,
  E_DEBUG_KEY_ESCAPE = 0x1B,
  E_DEBUG_KEY_PAGE_UP = 0x21,
  E_DEBUG_KEY_PAGE_DOWN = 0x22,
  E_DEBUG_KEY_UP = 0x26,
  E_DEBUG_KEY_DOWN = 0x28,
  E_DEBUG_KEY_B = 0x42,
  E_DEBUG_KEY_F5 = 0x74,
  E_DEBUG_KEY_F6 = 0x75,
  E_DEBUG_KEY_F8 = 0x77,
  E_DEBUG_KEY_F10 = 0x79,
};

// One painted cell: text at a character position, in a colour, over an
// optional bar the width of the window (bar 0: none).
struct TDebugCell {
  int column;
  int row;
  std::string text;
  uint32_t colour;
  uint32_t bar;
};

// Width of a character cell: one and a half average widths for a font that
// reports the fixed-pitch bit (which marks variable-pitch fonts), the average
// width otherwise.
int DebugColumnWidth(int averageWidth, bool pitchBit);

class CDebugWindow {
 public:
  CDebugWindow() = default;
  virtual ~CDebugWindow();
  CDebugWindow(const CDebugWindow&) = delete;
  CDebugWindow& operator=(const CDebugWindow&) = delete;

  virtual void Destroy();
  virtual void Paint() = 0;
  virtual void Scroll(int lines) {}
  virtual void OnShow() {}
  virtual void OnRefresh() {}
  virtual void OnKey(int key) {}
  virtual void Tick() {}

  // Makes the window: `caption` is its first title and its lasting identity;
  // (x, y, width, height) its first place and size in the host's desktop.
  int Create(const char* caption, int x, int y, int width, int height);
  void Show();
  void Refresh();
  void ScrollBy(int lines);
  void Focus() { focusRequested_ = true; }
  void SetColour(uint32_t colour);
  void DrawCell(int column, int row, const char* text, uint32_t colour, uint32_t highlight);
  void RunTick() { Tick(); }

  // A key pressed in the window, with or without Ctrl held: the page and
  // line keys scroll, the others go to OnKey.
  void KeyDown(int key, bool ctrl = false);
  // The client area's size and the font, as the host measures them.
  void Resize(int clientWidth, int clientHeight);
  void SetFont(int averageWidth, int lineHeight, bool pitchBit);

  // The cells, painted again first when the window was invalidated.
  const std::vector<TDebugCell>& Cells();

  bool created() const { return created_ != 0; }
  bool visible() const { return visible_; }
  const std::string& caption() const { return caption_; }
  const std::string& title() const { return title_; }
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int columnWidth() const { return columnWidth_; }
  int lineHeight() const { return lineHeight_; }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  bool invalidated() const { return invalidated_; }
  // True once after Focus.
  bool TakeFocusRequest();
  bool focusRequested() const { return focusRequested_; }
  // Closing by the host hides the window; Show brings it back.
  void Hide() { visible_ = false; }

  // Whole lines in the client area (0 while it is lower than one line).
  int VisibleLines() const { return lineHeight_ > 0 ? clientHeight_ / lineHeight_ : 0; }

  // The created windows, in order of creation.
  static const std::vector<CDebugWindow*>& All();

 protected:
  void SetTitle(const std::string& title) { title_ = title; }
  void Invalidate() { invalidated_ = true; }
  // Whether Ctrl was held with the key that OnKey is handling.
  bool ctrlHeld() const { return ctrlHeld_; }

 private:
  uint8_t created_ = 0;
  bool visible_ = false;
  bool painting_ = false;
  bool invalidated_ = true;
  bool focusRequested_ = false;
  bool ctrlHeld_ = false;
  std::string caption_, title_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  // A 7 x 16 font until the host measures its own: the sizes are never 0.
  int characterWidth_ = 7;
  int lineHeight_ = 16;
  int columnWidth_ = 7;
  int clientWidth_ = 0, clientHeight_ = 0;
  uint32_t colour_ = kDebugYellow;
  std::vector<TDebugCell> cells_;
};

// The one-line command box: asks the host for a line of text (Enter gives
// true, an empty text too; Escape or the close box false and leaves `buffer`
// as it was).  The text is cut to size - 1 characters.  Without a host it
// gives false.
bool EditTextBox(char* buffer, size_t size, const char* caption, int x, int y, int width, int height);

// The host's command box: a blocking dialog that puts the entered line into
// `text` and returns true, or returns false when it was cancelled.
using TEditTextHost = bool (*)(std::string* text, const char* caption, int x, int y, int width,
                               int height);
extern TEditTextHost g_editTextHost;
