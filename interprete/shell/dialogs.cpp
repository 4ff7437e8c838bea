#include "shell/dialogs.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <string>

#include "platform/optical_drive.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shell/boot.h"
#include "shell/main_window.h"
#include "shell/pictures.h"

const char kHomepageUrl[] = "https://example.org/brevoss/";

namespace {

// Enter picks the default button, Escape cancels, as in a system dialog.
bool DefaultKeyPressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

bool EscapePressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
}

// One frame of the About box; returns the button that ends it, or 0.
int AboutDlgProc() {
  const TPicture& picture = SplashPicture();
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_hSplashBitmap)),
               ImVec2(static_cast<float>(picture.width),
                      static_cast<float>(picture.height)));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Tolvena Dirid 0.1");
  const ImGuiStyle& style = ImGui::GetStyle();
  const float okWidth = 60.0f;
  const float homeWidth = ImGui::CalcTextSize("Brevoss Homepage").x + 2 * style.FramePadding.x;
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - okWidth - homeWidth -
                  style.ItemSpacing.x);
  if (ImGui::Button("Brevoss Homepage", ImVec2(homeWidth, 0)))
    SDL_OpenURL(kHomepageUrl);  // the dialog stays open
  ImGui::SameLine();
  if (ImGui::Button("OK", ImVec2(okWidth, 0)) || DefaultKeyPressed()) return E_ID_OK;
  if (EscapePressed()) return E_ID_CANCEL;
  return 0;
}

// One frame of "Select Drive": the list of drives with OK and Cancel beside
// it; returns the button that ends it, or 0.
int SelectDriveDlgProc(TSelectDriveState* state) {
  const float buttonWidth = 75.0f;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 listSize(86.0f, 6 * ImGui::GetTextLineHeightWithSpacing() + 2 * style.FramePadding.y);
  int result = 0;
  if (ImGui::BeginListBox("##drives", listSize)) {
    for (size_t i = 0; i < state->letters.size(); ++i) {
      char text[3] = {state->letters[i], ':', 0};
      const bool selected = state->selection == static_cast<int>(i);
      if (ImGui::Selectable(text, selected)) state->selection = static_cast<int>(i);
      if (selected && ImGui::IsWindowAppearing()) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndListBox();
  }
  ImGui::SameLine();
  ImGui::BeginGroup();
  if (ImGui::Button("OK", ImVec2(buttonWidth, 0)) || DefaultKeyPressed()) result = E_ID_OK;
  if (ImGui::Button("Cancel", ImVec2(buttonWidth, 0)) || EscapePressed()) result = result ? result : E_ID_CANCEL;
  ImGui::EndGroup();
  return result;
}

}  // namespace

bool IsCdromDrive(char letter) {
  const char name[3] = {letter, ':', 0};
  std::string device;
  if (letter < 'a' || letter > 'z' || !DriveNameToDevice(name, &device)) return false;
  return IsCdromDevice(device.c_str());
}

TSelectDriveState SelectDriveInit(TIsCdromDrive isCdromDrive,
                                  const char* driveName) {
  TSelectDriveState state;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (!isCdromDrive(letter)) continue;
    state.letters.push_back(letter);
    if (letter == driveName[0]) state.selection = static_cast<int>(state.letters.size()) - 1;
  }
  return state;
}

void SelectDriveEnd(const TSelectDriveState& state, int command,
                    char* driveName) {
  if (command != E_ID_OK) return;
  if (state.selection < 0 || state.selection >= static_cast<int>(state.letters.size()))
    return;
  driveName[0] = state.letters[state.selection];
  driveName[1] = ':';
  driveName[2] = 0;
}

int RunMessageDialog(const char* caption, const char* text, int icon) {
  // The id after "##" keeps two boxes of one caption apart from the other
  // dialogs.
  const std::string title = std::string(caption) + "##message box";
  return RunModal(title.c_str(), [text, icon] {
    if (icon == E_MESSAGE_ERROR) {
      ImGui::TextColored(ImVec4(0.8f, 0.0f, 0.0f, 1.0f), "Error");
    }
    ImGui::TextUnformatted(text);
    if (ImGui::Button("OK", ImVec2(75.0f, 0)) || DefaultKeyPressed()) return static_cast<int>(E_ID_OK);
    if (EscapePressed()) return static_cast<int>(E_ID_CANCEL);
    return 0;
  });
}

int RunAboutDialog() { return RunModal("About Tolvena", AboutDlgProc); }

int RunSelectDriveDialog() {
  TSelectDriveState state = SelectDriveInit(IsCdromDrive, g_driveName);
  int result = RunModal("Select Drive", [&state] { return SelectDriveDlgProc(&state); });
  // A new letter takes effect at the next boot of this run only when "Init"
  // has not been used yet; in any case it is saved at exit.
  SelectDriveEnd(state, result, g_driveName);
  return result;
}
