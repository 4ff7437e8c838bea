// The menu bar's access keys: the letter after "&", and what each key press
// does to the bar, whatever menu is open.
#include <SDL.h>
#include <gtest/gtest.h>

#include "shell/menu_keys.h"

namespace {

// Each label goes through both AccessKey and ShownLabel. The table expects the key in lower case,
// 0 when no single "&" comes before a character, "&&" shown as one "&", and a trailing "&"
// dropped. For example, "Save && &Quit" skips the doubled ampersand as a key, so the second one
// marks Q; that gives 'q' and shows "Save & Quit".
TEST(MenuKeysTest, LabelsNameTheirKey) {
  struct TCase {
    const char* label;
    int key;
    const char* shown;
  } cases[] = {
      {"&Options", 'o', "Options"},
      {"E&xit", 'x', "Exit"},
      {"&About ...", 'a', "About ..."},
      {"Init", 0, "Init"},
      {"Save && &Quit", 'q', "Save & Quit"},  // "&&" is a plain "&"
      {"A&&B", 0, "A&B"},
      {"End&", 0, "End"},  // nothing after the "&"
      {"", 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(AccessKey(c.label), c.key);
    EXPECT_EQ(ShownLabel(c.label), c.shown);
  }
}

// Options is menu 0 and Help is menu 1, with commands 1 to 4; "Init" and "ConfigureControls" have
// no access key, so no letter picks them.
TEST(MenuKeysTest, KeysOpenMenusAndPickItems) {
  const std::vector<TMenu> bar = {
      {"&Options", {{"Init", 1}, {"ConfigureControls", 2}, {"E&xit", 3}}},
      {"&Help", {{"&About ...", 4}}},
  };
  struct TCase {
    const char* what;
    // -1 means no menu is open; 5 is past the two menus and must act like no menu.
    int open;  // the menu open before the key
    int key;
    bool alt, ctrl;
    // openMenu -1 means no menu is to be opened, and command 0 means no item is picked.
    int openMenu, command;
    bool closeMenu;
  } cases[] = {
      {"Alt+O opens Options", -1, 'o', true, false, 0, 0, false},
      {"Alt+H opens Help", -1, 'h', true, false, 1, 0, false},
      {"O alone opens nothing", -1, 'o', false, false, -1, 0, false},
      {"Ctrl+Alt+O (AltGr) opens nothing", -1, 'o', true, true, -1, 0, false},
      {"X with no menu open picks nothing", -1, 'x', false, false, -1, 0, false},
      {"Alt+X with no menu open picks nothing", -1, 'x', true, false, -1, 0, false},
      {"X in Options picks Exit", 0, 'x', false, false, -1, 3, true},
      {"Alt+X in Options picks Exit", 0, 'x', true, false, -1, 3, true},
      {"A in Help picks About", 1, 'a', false, false, -1, 4, true},
      {"A in Options picks nothing", 0, 'a', false, false, -1, 0, false},
      {"X in Help picks nothing", 1, 'x', false, false, -1, 0, false},
      {"I (no access key) picks nothing", 0, 'i', false, false, -1, 0, false},
      {"Alt+H in Options opens Help", 0, 'h', true, false, 1, 0, false},
      {"Escape closes the open menu", 0, SDLK_ESCAPE, false, false, -1, 0, true},
      {"Escape with no menu open is not the bar's", -1, SDLK_ESCAPE, false, false, -1, 0, false},
      {"a menu index past the bar is no menu", 5, 'x', false, false, -1, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TMenuKeyAction a = MenuKeyAction(bar, c.open, c.key, c.alt, c.ctrl);
    EXPECT_EQ(a.openMenu, c.openMenu);
    EXPECT_EQ(a.command, c.command);
    EXPECT_EQ(a.closeMenu, c.closeMenu);
    // taken is not in the table but derived from it: the bar takes a key only when it opens a
    // menu, picks a command or closes the menu. For example, Escape with no menu open gives -1, 0
    // and false, so taken is false and the key goes elsewhere.
    EXPECT_EQ(a.taken, c.openMenu >= 0 || c.command != 0 || c.closeMenu);
  }
}

}  // namespace
