/*
 * Connects the host's input devices to the emulated controllers: InitInput opens them with the
 * loaded bindings, and PollInput applies their buffered records to g_padCondition.
 */
#include "maple/input.h"

#include "maple/input_actions.h"
#include "maple/pad_condition.h"
#include "platform/host_keyboard.h"
#include "platform/input_devices.h"

namespace {
// Sizes the stack buffer and caps the records taken from one device per poll.
constexpr int kRecordsPerPoll = 10;
}  // namespace

void InitInput(SDL_Window* window) {
  SetInputWindow(window);
  ResetPadConditions();
  OpenInputDevices(LoadInputBindings(kInputBindingsFileName));
}

void PollInput() {
  TInputRecord records[kRecordsPerPoll];
  for (int device = 0; device < kInputDeviceCount; ++device) {
    const int n = TakeInputRecords(device, records, kRecordsPerPoll);
    for (int i = 0; i < n; ++i) ApplyInputRecord(g_padCondition, records[i].action, records[i].data);
  }
}
