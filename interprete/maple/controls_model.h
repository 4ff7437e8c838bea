// What the controller dialog edits: the bindings of the 34 actions, and the
// action waiting for a control to be pressed.  Kept apart from the drawing
// so that it can be driven without a window.
#pragma once
#include <string>
#include <vector>

#include "platform/input_bindings.h"

class CControlsModel {
 public:
  explicit CControlsModel(const std::vector<TInputBinding>& bindings) : bindings_(bindings) {}

  const std::vector<TInputBinding>& bindings() const { return bindings_; }
  // The action waiting for a control, or 0.
  int waiting() const { return waiting_; }

  // The controls bound to `action`, as "device control" joined by ", ";
  // "-" when there is none.
  std::string BindingText(int action) const;

  // `action` waits for the next control; another wait ends.
  void StartBinding(int action);
  void CancelBinding() { waiting_ = 0; }

  // Binds a captured control to the waiting action, taking it from any
  // other action (a control serves one action).  An analog action takes
  // only an axis, as a whole (its positions); a button-like action takes an
  // axis pushed one way, or a trigger, as a press.  False (and still
  // waiting) when the control does not suit the action or nothing waits.
  bool Bind(int device, TInputControl control);

  void Clear(int action);
  void Defaults() {
    bindings_ = DefaultInputBindings();
    waiting_ = 0;
  }

 private:
  std::vector<TInputBinding> bindings_;
  int waiting_ = 0;
};
