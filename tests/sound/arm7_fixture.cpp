/*
 * Stands in for the sound chip's register page: each access is logged in g_portLog, reads answer
 * the offset XOR 0xA5A5A5A5 cut to width, and a 32-bit write to 0x2C00 stops and resets or
 * releases g_arm7; ResetRecordingPort clears the log and the remembered control value.
 */
#include "sound/arm7_fixture.h"

std::vector<TPortAccess> g_portLog;

namespace {

uint32_t ReadD(uint32_t o) {
  g_portLog.push_back({'D', o, 0});
  return o ^ 0xA5A5A5A5;
}
uint32_t ReadW(uint32_t o) {
  g_portLog.push_back({'W', o, 0});
  return (o ^ 0xA5A5A5A5) & 0xFFFF;
}
uint32_t ReadB(uint32_t o) {
  g_portLog.push_back({'B', o, 0});
  return (o ^ 0xA5A5A5A5) & 0xFF;
}
uint32_t g_control = 0;
void WriteD(uint32_t o, uint32_t v) {
  g_portLog.push_back({'d', o, v});
  // The control register: bit 0 = 1 holds the processor in reset.
  if (o == 0x2C00 && ((v ^ g_control) & 1) && g_arm7) {
    g_arm7->running = !(v & 1);
    if (v & 1) g_arm7->Reset();
  }
  if (o == 0x2C00) g_control = v;
}
void WriteW(uint32_t o, uint32_t v) { g_portLog.push_back({'w', o, v}); }
void WriteB(uint32_t o, uint32_t v) { g_portLog.push_back({'b', o, v}); }

}  // namespace

void ResetRecordingPort() {
  g_portLog.clear();
  g_control = 0;
}

const TArm7SoundPort kRecordingPort = {ReadD, ReadW, ReadB, WriteD, WriteW, WriteB};
