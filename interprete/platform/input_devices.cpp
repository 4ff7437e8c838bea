/*
 * Turns SDL keyboard, game-controller and raw-joystick events into queued input records of the
 * bound actions, with controller slot s feeding device s + 1. All state sits in the one file-level
 * g_input: the bindings, the open slots, one queue per device and the value last queued for each
 * action. HandleInputEvent finds the slot of an event and passes it to ControlChanged, which
 * either keeps the first strong control for capture or maps it through every matching binding to
 * Queue, which queues only changes. Hot-plugging opens a device into the first free slot; removal
 * closes the slot and releases its held actions.
 */
#include "platform/input_devices.h"

#include <SDL.h>

#include <cstdlib>

namespace {

constexpr int kAxisFull = 32767;
// Integer arithmetic gives 32767 * 5 / 100 = 1638.
constexpr int kDeadZone = kAxisFull * 5 / 100;
// A half axis, a trigger or a captured axis counts as pressed from this magnitude on.
constexpr int kHalfTravel = 16384;
constexpr int kPressed = 0x80;

// At most one of the two handles is set; a slot with neither is free.
struct TSlot {
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;  // only for a joystick SDL does not map
  // -1 marks no device; lookups also require a handle, so a slot that failed to open never
  // matches.
  SDL_JoystickID instance = -1;
};

struct TInputState {
  std::vector<TInputBinding> bindings;
  TSlot slots[kInputControllerSlots];
  CInputQueue queues[kInputDeviceCount];
  // The value last queued for each action of each device, so that only
  // changes are queued and focus loss knows what is held.
  int held[kInputDeviceCount][kInputLastAction + 1] = {};
  bool capturing = false;
  bool captured = false;
  int capturedDevice = 0;
  TInputControl capturedControl{};
} g_input;

bool IsAxisKind(const TInputControl& c) {
  return c.kind == E_CONTROL_AXIS || c.kind == E_CONTROL_JOY_AXIS;
}

// Whether an axis control gives positions (rather than a press).
bool GivesPosition(const TInputControl& c) { return IsAxisKind(c) && c.sign == 0 && !IsTriggerControl(c); }

// A value equal to the held one is dropped, so a release of an action never pressed, or an axis
// event at the same scaled position, queues nothing.
void Queue(int device, int action, int value, bool axis) {
  int& held = g_input.held[device][action];
  if (held == value) return;
  held = value;
  g_input.queues[device].Push({static_cast<uint32_t>(action), value}, axis);
}

// The record value of a binding's control at raw `value`: a press state for
// keys, buttons, hat directions and half axes, a position for whole axes.
int ControlValue(const TInputControl& c, int value) {
  if (GivesPosition(c)) return ScaleInputAxis(value);
  if (IsAxisKind(c)) {
    // For a binding with sign -1: raw -20000 is pressed, raw -10000 is not. A trigger has sign 0
    // and is not a position, so it presses from +16384 on.
    const bool pressed = c.sign < 0 ? value <= -kHalfTravel : value >= kHalfTravel;
    return pressed ? kPressed : 0;
  }
  return value ? kPressed : 0;
}

// A control (kind, code) of `device` took raw `value`; hats match by their
// direction bits.
void ControlChanged(int device, TInputControlKind kind, int code, int value) {
  if (g_input.capturing) {
    TInputControl c = {kind, 0, 0, static_cast<int16_t>(code)};
    bool take = false;
    if (kind == E_CONTROL_AXIS || kind == E_CONTROL_JOY_AXIS) {
      // The captured sign records the direction moved; a trigger's is cleared so that it binds as
      // a whole control.
      take = abs(value) >= kHalfTravel;
      c.sign = value < 0 ? -1 : 1;
      if (IsTriggerControl(c)) c.sign = 0;
    } else if (kind == E_CONTROL_JOY_HAT) {
      // The first direction set wins in this order, so a diagonal is captured as its vertical
      // direction.
      for (uint8_t d : {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT})
        if (value & d) {
          c.direction = d;
          take = true;
          break;
        }
    } else {
      take = value != 0;
    }
    // Later controls are ignored until TakeCapturedInput or BeginInputCapture clears captured.
    if (take && !g_input.captured) {
      g_input.captured = true;
      g_input.capturedDevice = device;
      g_input.capturedControl = c;
    }
    // While capturing, nothing is queued and the held values stay as they were.
    return;
  }
  // Several bindings of one control each queue their own action.
  for (const TInputBinding& b : g_input.bindings) {
    if (b.device != device || b.control.kind != kind || b.control.code != code) continue;
    int v = value;
    // Masking by the binding's direction bit makes each direction of one hat a separate press.
    if (kind == E_CONTROL_JOY_HAT) v = value & b.control.direction;
    Queue(device, b.action, ControlValue(b.control, v), GivesPosition(b.control));
  }
}

// Only actions held nonzero produce a record, since Queue drops the unchanged zeros.
void ReleaseDevice(int device) {
  for (int a = kInputFirstAction; a <= kInputLastAction; ++a)
    Queue(device, a, 0, false);
}

// Returns -1 when every slot is in use; the new device is then not opened.
int FreeSlot() {
  for (int i = 0; i < kInputControllerSlots; ++i)
    if (!g_input.slots[i].controller && !g_input.slots[i].joystick) return i;
  return -1;
}

void OpenDevice(int index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  // The duplicate check keeps a second added event for a device already in a slot from opening it
  // twice.
  if (id < 0 || InputSlotOfInstance(id)) return;
  const int s = FreeSlot();
  if (s < 0) return;
  TSlot& slot = g_input.slots[s];
  // A failed open returns before instance is set, so the slot stays free.
  if (SDL_IsGameController(index)) {
    slot.controller = SDL_GameControllerOpen(index);
    if (!slot.controller) return;
  } else {
    slot.joystick = SDL_JoystickOpen(index);
    if (!slot.joystick) return;
  }
  slot.instance = id;
}

void CloseSlot(int s) {
  TSlot& slot = g_input.slots[s];
  if (slot.controller) SDL_GameControllerClose(slot.controller);
  if (slot.joystick) SDL_JoystickClose(slot.joystick);
  // The slot is reset before releasing, and its device index is s + 1, so a removed device leaves
  // no action held.
  slot = TSlot();
  ReleaseDevice(1 + s);
}

// The slot of a raw joystick's event; a game controller's joystick events
// are left to its controller events.
int RawJoystickSlot(SDL_JoystickID id) {
  const int slot = InputSlotOfInstance(id);
  return slot && g_input.slots[slot - 1].joystick ? slot : 0;
}

int ControllerSlot(SDL_JoystickID id) {
  const int slot = InputSlotOfInstance(id);
  return slot && g_input.slots[slot - 1].controller ? slot : 0;
}

}  // namespace

// Worked example: 20000 gives (20000 - 1638) * 100 / 31129 = 58; -32768 is clamped to magnitude
// 32767 and gives -100.
int ScaleInputAxis(int value) {
  int magnitude = abs(value);
  if (magnitude > kAxisFull) magnitude = kAxisFull;
  if (magnitude <= kDeadZone) return 0;
  const int scaled = (magnitude - kDeadZone) * 100 / (kAxisFull - kDeadZone);
  return value < 0 ? -scaled : scaled;
}

// The devices are closed before SetInputBindings, so the release records the closing queues are
// emptied with the rest.
void OpenInputDevices(const std::vector<TInputBinding>& bindings) {
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  CloseInputDevices();
  SetInputBindings(bindings);
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) OpenDevice(i);
}

void CloseInputDevices() {
  for (int s = 0; s < kInputControllerSlots; ++s) CloseSlot(s);
}

const std::vector<TInputBinding>& CurrentInputBindings() { return g_input.bindings; }

// Held values are zeroed without queueing releases, and a capture in progress is cancelled.
void SetInputBindings(const std::vector<TInputBinding>& bindings) {
  g_input.bindings = bindings;
  for (CInputQueue& q : g_input.queues) q.Clear();
  for (auto& device : g_input.held)
    for (int& v : device) v = 0;
  g_input.capturing = g_input.captured = false;
}

// Returns s + 1, never 0 for a found slot.
int InputSlotOfInstance(int instanceId) {
  for (int s = 0; s < kInputControllerSlots; ++s)
    if ((g_input.slots[s].controller || g_input.slots[s].joystick) &&
        g_input.slots[s].instance == instanceId)
      return s + 1;
  return 0;
}

void HandleInputEvent(const SDL_Event& e) {
  int slot;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return;
      // The press state arrives as 1 or 0, which ControlValue turns into 0x80 or 0.
      ControlChanged(kInputKeyboard, E_CONTROL_KEY, e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if ((slot = ControllerSlot(e.cbutton.which)))
        ControlChanged(slot, E_CONTROL_BUTTON, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_CONTROLLERAXISMOTION:
      if ((slot = ControllerSlot(e.caxis.which)))
        ControlChanged(slot, E_CONTROL_AXIS, e.caxis.axis, e.caxis.value);
      return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if ((slot = RawJoystickSlot(e.jbutton.which)))
        ControlChanged(slot, E_CONTROL_JOY_BUTTON, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
      return;
    case SDL_JOYAXISMOTION:
      if ((slot = RawJoystickSlot(e.jaxis.which)))
        ControlChanged(slot, E_CONTROL_JOY_AXIS, e.jaxis.axis, e.jaxis.value);
      return;
    case SDL_JOYHATMOTION:
      if ((slot = RawJoystickSlot(e.jhat.which)))
        ControlChanged(slot, E_CONTROL_JOY_HAT, e.jhat.hat, e.jhat.value);
      return;
    case SDL_JOYDEVICEADDED:
      // A game controller arrives as a joystick too; both name its index.
      OpenDevice(e.jdevice.which);
      return;
    case SDL_JOYDEVICEREMOVED:
      if ((slot = InputSlotOfInstance(e.jdevice.which))) CloseSlot(slot - 1);
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        for (int d = 0; d < kInputDeviceCount; ++d) ReleaseDevice(d);
      return;
    default:
      return;
  }
}

int TakeInputRecords(int device, TInputRecord* out, int max) {
  // An out-of-range device yields no records.
  if (device < 0 || device >= kInputDeviceCount) return 0;
  return g_input.queues[device].Take(out, max);
}

void BeginInputCapture() {
  g_input.capturing = true;
  // Clearing captured keeps a control taken in an earlier capture from being returned.
  g_input.captured = false;
}

void EndInputCapture() { g_input.capturing = false; }

// Consumes the capture and ends capturing; on false the outputs are left untouched.
bool TakeCapturedInput(int* device, TInputControl* control) {
  if (!g_input.captured) return false;
  g_input.captured = false;
  g_input.capturing = false;
  *device = g_input.capturedDevice;
  *control = g_input.capturedControl;
  return true;
}
