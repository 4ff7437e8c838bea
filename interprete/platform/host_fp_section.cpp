/*
 * Keeps both hooks in file-level pointers; each bracket call runs its hook only when it is set.
 */
#include "platform/host_fp_section.h"

namespace {
THostFpHook g_enter = nullptr;
THostFpHook g_leave = nullptr;
}  // namespace

void SetHostFpHooks(THostFpHook enter, THostFpHook leave) {
  g_enter = enter;
  g_leave = leave;
}

void EnterHostFp() {
  if (g_enter) g_enter();
}

void LeaveHostFp() {
  if (g_leave) g_leave();
}
