/*
 * Shows the controls dialog as an ImGui modal over a working copy of the bindings. Each frame
 * first takes any captured input for the action being bound, then draws one tab per player with a
 * row per action. Bind starts a wait on the model and a capture on the input layer, and each path
 * that ends the wait also ends the capture. OK saves the copy and reopens the input devices with
 * it; Cancel drops it.
 */
#include "shell/controls_dialog.h"

#include <SDL.h>
#include <imgui.h>

#include <string>

#include "maple/controls_model.h"
#include "maple/input_actions.h"
#include "platform/host_files.h"
#include "platform/input_devices.h"
#include "platform/message_box.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"

namespace {

// A captured control for the waiting action; Escape gives up the wait.
void TakeCapture(CControlsModel* model) {
  int device;
  TInputControl control;
  // Nothing happens unless an action is waiting and a control has been captured.
  if (!model->waiting() || !TakeCapturedInput(&device, &control)) return;
  if (device == kInputKeyboard && control.kind == E_CONTROL_KEY &&
      control.code == SDL_SCANCODE_ESCAPE) {
    model->CancelBinding();
  } else if (!model->Bind(device, control)) {
    BeginInputCapture();  // not for this action: wait on
    return;
  }
  // Reached after a cancel or a successful bind: the wait is over, so the capture stops.
  EndInputCapture();
}

// The list's size: it scrolls, so that the dialog fits the 640 x 480 window.
constexpr float kListWidth = 560.0f;
constexpr float kListHeight = 290.0f;

void ActionRow(CControlsModel* model, const TInputAction& a) {
  ImGui::TableNextRow();
  // The action number keeps the Bind and Clear buttons of each row apart, as their labels repeat.
  ImGui::PushID(a.number);
  const bool waiting = model->waiting() == a.number;
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(a.name);
  ImGui::TableNextColumn();
  ImGui::TextWrapped("%s", waiting ? "(press a control)" : model->BindingText(a.number).c_str());
  ImGui::TableNextColumn();
  if (ImGui::Button(waiting ? "..." : "Bind", ImVec2(44, 0))) {
    if (waiting) {
      model->CancelBinding();
      EndInputCapture();
    } else {
      model->StartBinding(a.number);
      BeginInputCapture();
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Clear")) {
    model->Clear(a.number);
    // Clearing the waiting action stops the capture with it.
    if (waiting) EndInputCapture();
  }
  ImGui::PopID();
}

void PlayerList(CControlsModel* model, int player) {
  ImGui::BeginChild("list", ImVec2(kListWidth, kListHeight), true);
  if (ImGui::BeginTable("actions", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn("action", ImGuiTableColumnFlags_WidthFixed, 110.0f);
    ImGui::TableSetupColumn("bound to", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 100.0f);
    // Player 2's rows start at kActionsPerPort in the shared action table.
    for (int i = 0; i < kActionsPerPort; ++i) ActionRow(model, kInputActions[player * kActionsPerPort + i]);
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

int ControlsDlgProc(CControlsModel* model) {
  TakeCapture(model);
  ImGui::PushTextWrapPos(kListWidth);
  if (model->waiting()) {
    const TInputAction* a = FindInputAction(static_cast<uint32_t>(model->waiting()));
    ImGui::Text("Press a key or button, or move an axis, for \"%s\" (Escape: no change).", a->name);
  } else {
    ImGui::TextUnformatted("Bind, then press the key or button, or move the axis, to bind it to the action.");
  }
  ImGui::PopTextWrapPos();
  if (ImGui::BeginTabBar("players")) {
    for (int player = 0; player < 2; ++player) {
      if (ImGui::BeginTabItem(player ? "Player 2" : "Player 1")) {
        PlayerList(model, player);
        ImGui::EndTabItem();
      }
    }
    ImGui::EndTabBar();
  }
  if (ImGui::Button("Defaults")) {
    model->Defaults();
    EndInputCapture();
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // Places the two 80-wide buttons so that Cancel ends at the list's right edge: with a padding of
  // 8 and a spacing of 8, OK starts at 8 + 560 - 160 - 8 = 400 and Cancel ends at 568.
  ImGui::SameLine(style.WindowPadding.x + kListWidth - 2 * 80.0f - style.ItemSpacing.x);
  if (ImGui::Button("OK", ImVec2(80, 0))) return E_ID_OK;
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(80, 0))) return E_ID_CANCEL;
  return 0;
}

}  // namespace

int ConfigureControls() {
  CControlsModel model(CurrentInputBindings());
  const int result = RunModal("Configure Controls", [&model] { return ControlsDlgProc(&model); });
  // A dialog closed while an action waits would otherwise leave the capture running.
  EndInputCapture();
  if (result != E_ID_OK) return result;
  // A failed save is only reported: the devices below still take the new bindings for this run.
  if (const int error = SaveInputBindings(kInputBindingsFileName, model.bindings())) {
    const std::string text = std::string("can't save ") + kInputBindingsFileName + ": " + FileErrorText(error);
    ShowMessageBox("ERROR", text.c_str(), E_MESSAGE_ERROR);
  }
  OpenInputDevices(model.bindings());
  return result;
}
