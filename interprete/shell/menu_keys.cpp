#include "shell/menu_keys.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cctype>
#include <cmath>

namespace {

// Where the "&" of `label` marks its key: the index of the letter in the
// shown label, or -1.
int KeyIndex(const char* label) {
  int shown = 0;
  for (const char* p = label; *p; ++p, ++shown) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;  // a plain "&"
      continue;
    }
    return p[1] ? shown : -1;
  }
  return -1;
}

// Underlines the key letter of `label`, whose shown text ImGui drew with its
// top left corner at `text`, on the draw list of the window that drew it.
void Underline(ImDrawList* list, ImVec2 text, const char* label) {
  const int index = KeyIndex(label);
  if (index < 0) return;
  const std::string shown = ShownLabel(label);
  const char* begin = shown.c_str();
  const float pen = text.x + ImGui::CalcTextSize(begin, begin + index).x;
  const float advance = ImGui::CalcTextSize(begin + index, begin + index + 1).x;
  // Across the letter's cell but its first column, which keeps it apart
  // from a neighbour's; one pixel row clear of the baseline.
  const float y = std::floor(text.y + ImGui::GetFont()->Ascent * ImGui::GetFontSize() /
                                          ImGui::GetFont()->FontSize +
                             2.0f);
  const float x0 = std::floor(pen) + 1.0f;
  const float x1 = std::floor(pen + advance);
  list->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 1.0f), ImGui::GetColorU32(ImGuiCol_Text));
}

// The index of the entry of `labels` whose key is `key`, or -1.
template <typename T>
int FindKey(const std::vector<T>& entries, int key) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (AccessKey(entries[i].label) == key) return static_cast<int>(i);
  return -1;
}

}  // namespace

int AccessKey(const char* label) {
  const int index = KeyIndex(label);
  if (index < 0) return 0;
  return std::tolower(static_cast<unsigned char>(ShownLabel(label)[index]));
}

std::string ShownLabel(const char* label) {
  std::string shown;
  for (const char* p = label; *p; ++p) {
    if (*p == '&') {
      if (!p[1]) break;
      ++p;
    }
    shown += *p;
  }
  return shown;
}

TMenuKeyAction MenuKeyAction(const std::vector<TMenu>& bar, int openMenu, int key,
                             bool alt, bool ctrl) {
  TMenuKeyAction action;
  if (ctrl) return action;
  const bool menuOpen = openMenu >= 0 && openMenu < static_cast<int>(bar.size());
  if (menuOpen) {
    if (key == SDLK_ESCAPE) {
      action.closeMenu = action.taken = true;
      return action;
    }
    const int item = FindKey(bar[openMenu].items, key);
    if (item >= 0) {
      action.command = bar[openMenu].items[item].command;
      action.closeMenu = action.taken = true;
      return action;
    }
  }
  if (!alt) return action;
  const int menu = FindKey(bar, key);
  if (menu >= 0) {
    action.openMenu = menu;
    action.taken = true;
  }
  return action;
}

bool BeginMenuWithAccessKey(const char* label) {
  // In the bar ImGui draws a menu's text half an item spacing right of the
  // cursor, on the line's text baseline.
  ImGuiWindow* bar = ImGui::GetCurrentWindow();
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 text(cursor.x + std::floor(ImGui::GetStyle().ItemSpacing.x * 0.5f),
                    cursor.y + bar->DC.CurrLineTextBaseOffset);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const bool open = ImGui::BeginMenu(ShownLabel(label).c_str());
  // After the menu's own drawing, so that its highlight does not cover it.
  Underline(list, text, label);
  return open;
}

bool MenuItemWithAccessKey(const char* label) {
  // In a menu ImGui draws an item's text at the cursor, past the icon column.
  ImGuiWindow* menu = ImGui::GetCurrentWindow();
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 text(cursor.x + menu->DC.MenuColumns.OffsetLabel, cursor.y);
  const bool picked = ImGui::MenuItem(ShownLabel(label).c_str());
  Underline(ImGui::GetWindowDrawList(), text, label);
  return picked;
}
