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
  if (!model->waiting() || !TakeCapturedInput(&device, &control)) return;
  if (device == kInputKeyboard && control.kind == E_CONTROL_KEY &&
      control.code == SDL_SCANCODE_ESCAPE) {
    model->CancelBinding();
  } else if (!model->Bind(device, control)) {
    BeginInputCapture();  // not for this action: wait on
    return;
  }
  EndInputCapture();
}

void ActionRow(CControlsModel* model, const TInputAction& a) {
  ImGui::TableNextColumn();
  ImGui::PushID(a.number);
  const bool waiting = model->waiting() == a.number;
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
    if (waiting) EndInputCapture();
  }
  ImGui::SameLine();
  ImGui::TextUnformatted(a.name);
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(model->BindingText(a.number).c_str());
  ImGui::PopID();
}

int ControlsDlgProc(CControlsModel* model) {
  TakeCapture(model);
  if (model->waiting()) {
    const TInputAction* a = FindInputAction(static_cast<uint32_t>(model->waiting()));
    ImGui::Text("Press a key or button, or move an axis, for \"%s\" (Escape: no change)", a->name);
  } else {
    ImGui::TextUnformatted("Bind picks an action; then press the key or button, or move the axis.");
  }
  ImGui::Separator();
  if (ImGui::BeginTable("actions", 4, ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit)) {
    for (int i = 0; i < kActionsPerPort; ++i) {
      ImGui::TableNextRow();
      ActionRow(model, kInputActions[i]);
      ActionRow(model, kInputActions[kActionsPerPort + i]);
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  if (ImGui::Button("Defaults")) {
    model->Defaults();
    EndInputCapture();
  }
  ImGui::SameLine();
  if (ImGui::Button("OK", ImVec2(80, 0))) return E_ID_OK;
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(80, 0))) return E_ID_CANCEL;
  return 0;
}

}  // namespace

int ConfigureControls() {
  CControlsModel model(CurrentInputBindings());
  const int result = RunModal("Configure Controls", [&model] { return ControlsDlgProc(&model); });
  EndInputCapture();
  if (result != E_ID_OK) return result;
  if (const int error = SaveInputBindings(kInputBindingsFileName, model.bindings())) {
    const std::string text = std::string("can't save ") + kInputBindingsFileName + ": " + FileErrorText(error);
    ShowMessageBox("ERROR", text.c_str(), E_MESSAGE_ERROR);
  }
  OpenInputDevices(model.bindings());
  return result;
}
