// The system ROM's services for programs started from a file or an image:
// the call vectors in low RAM (0x8C0000B0, B8, BC, E0) lead here instead of
// into ROM code.  Each call is answered at once in the guest's registers
// (arguments R4-R7, result R0) and returns to PR.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/call_conv.h"

// Program counters of the call range: 0x8C000000 up to 0x8C000100.
constexpr uint32_t kBiosCallFirst = 0x8C000000;
constexpr uint32_t kBiosCallEnd = 0x8C000100;
inline bool IsBiosCallPc(uint32_t pc) { return pc >= kBiosCallFirst && pc < kBiosCallEnd; }

struct TBiosRequest {
  uint32_t command;
  uint32_t id;
};

// The accepted GD-ROM requests, oldest first.  At most kMaxBiosRequests are
// kept: a guest that never checks its requests drops the oldest.
constexpr size_t kMaxBiosRequests = 65536;
extern std::deque<TBiosRequest> g_biosRequests;

struct TFlashPartition {
  uint32_t offset;
  uint32_t size;
};
extern const TFlashPartition g_flashPartitions[5];

namespace SystemBIOS {
// Answers the call at `pc` on g_sh4.  Returns 1 when it moved the CPU's pc
// (it normally returns to PR), 0 when pc stays, so that the code there runs.
// Called with the pc in ECX by generated code.
uint32_t HANDLER_FASTCALL Call(uint32_t pc);
// The next request id: 1 to 0xFFFF, then 1 again; never 0.
uint32_t NextRequestId();
// Tests only: the request list empty and the id counter at its start.
void ResetForTests();
}  // namespace SystemBIOS
