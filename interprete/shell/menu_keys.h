// The menu bar's access keys.  A label names its key with "&" before the
// letter ("E&xit"): the letter is drawn underlined, Alt with a menu's letter
// opens that menu, and while a menu is open its items' letters pick them.
// Dear ImGui has no access keys of its own: the labels are drawn through the
// two functions below, and the key presses are read by MenuKeyAction.
#pragma once
#include <string>
#include <vector>

struct ImDrawList;

// One item of a menu and the command it posts.
struct TMenuItem {
  const char* label;
  int command;
};

// One menu of the bar and its items.
struct TMenu {
  const char* label;
  std::vector<TMenuItem> items;
};

// The access key of `label`: the letter after "&", in lower case; 0 when
// the label has none.  "&&" stands for a plain "&".
int AccessKey(const char* label);
// The label as shown: without the "&" that marks the key.
std::string ShownLabel(const char* label);

// What one key press does to the menu bar.
struct TMenuKeyAction {
  int openMenu = -1;       // the menu to open (its index in the bar), or -1
  int command = 0;         // the command of the item picked, or 0
  bool closeMenu = false;  // the open menu closes
  bool taken = false;      // the key belongs to the menu bar
};

// A key press (`key` an SDL key code, its lower-case letter for a letter)
// while `openMenu` is open (-1: none).  In an open menu, an item's letter,
// with or without Alt, picks that item and closes the menu, and Escape
// closes it; otherwise Alt with a menu's letter opens that menu (in place of
// the open one).  Ctrl+Alt (AltGr) is a character, not a menu key.
TMenuKeyAction MenuKeyAction(const std::vector<TMenu>& bar, int openMenu, int key,
                             bool alt, bool ctrl);

// ImGui's BeginMenu and MenuItem for a label with an access key: the letter
// is underlined in the text ImGui draws.
bool BeginMenuWithAccessKey(const char* label);
bool MenuItemWithAccessKey(const char* label);
