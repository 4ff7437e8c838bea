/*
 * Edits its own copy of the bindings. StartBinding marks an action as waiting, Bind gives a
 * captured control to that action, and BindingText and Clear act on every entry of one action.
 */
#include "maple/controls_model.h"

#include <algorithm>

#include "maple/input_actions.h"

std::string CControlsModel::BindingText(int action) const {
  std::string text;
  for (const TInputBinding& b : bindings_) {
    if (b.action != action) continue;
    if (!text.empty()) text += ", ";
    text += InputDeviceName(b.device) + " " + InputControlName(b.device, b.control);
  }
  return text.empty() ? "-" : text;
}

void CControlsModel::StartBinding(int action) {
  // An unknown action number leaves nothing waiting, so the next Bind returns false.
  waiting_ = FindInputAction(static_cast<uint32_t>(action)) ? action : 0;
}

bool CControlsModel::Bind(int device, TInputControl control) {
  const TInputAction* a = FindInputAction(static_cast<uint32_t>(waiting_));
  if (!a) return false;
  const bool axis = control.kind == E_CONTROL_AXIS || control.kind == E_CONTROL_JOY_AXIS;
  if (a->kind == E_ACTION_AXIS) {
    if (!axis || IsTriggerControl(control)) return false;
    // An analog action keeps no direction, so the sign is zeroed before the duplicate check
    // compares controls.
    control.sign = 0;
  }
  // Any entry with the same device and control is removed, whether another action or this one held
  // it, so the control ends up bound exactly once.
  bindings_.erase(std::remove_if(bindings_.begin(), bindings_.end(),
                                 [&](const TInputBinding& b) {
                                   return b.device == device && b.control == control;
                                 }),
                  bindings_.end());
  bindings_.push_back({waiting_, device, control});
  waiting_ = 0;
  return true;
}

void CControlsModel::Clear(int action) {
  bindings_.erase(std::remove_if(bindings_.begin(), bindings_.end(),
                                 [action](const TInputBinding& b) { return b.action == action; }),
                  bindings_.end());
  if (waiting_ == action) waiting_ = 0;
}
