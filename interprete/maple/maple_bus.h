// The Maple bus: the guest's transfer list answered at once by the emulated
// devices, a controller on each of ports 0 and 1 and a memory card in slot 1
// of the port-0 controller (backed by g_memoryCardImage, "vms.bin").
#pragma once
#include <cstdint>

// The device-information reply of a device request (112 bytes).
struct TMapleDeviceInfo {
  uint32_t functions;
  uint32_t functionData[3];
  uint8_t areaCode;
  uint8_t connectorDirection;
  char productName[30];   // blank-padded, no NUL
  char licence[60];       // blank-padded, no NUL
  uint16_t standbyCurrent;
  uint16_t maximumCurrent;
};
static_assert(sizeof(TMapleDeviceInfo) == 112, "the reply carries 28 words");

void FillControllerDeviceInfo(TMapleDeviceInfo* info);
void FillMemoryCardDeviceInfo(TMapleDeviceInfo* info);

// The bus's four ports, each with a main device and five unit slots: a list
// has at most one entry for each of them.
constexpr uint32_t kMaplePorts = 4;
constexpr uint32_t kMapleDevicesPerPort = 6;
constexpr uint32_t kMapleMaxListEntries = kMaplePorts * kMapleDevicesPerPort;

// Walks the transfer list whose guest address is in kMapleListAddress
// (maple/maple_registers.h), writes every reply into main RAM and raises the
// end-of-transfer interrupt.  A list that does not start in main RAM is
// ignored, without interrupt.  Every entry and its frame must lie within the
// 16 MB from the list's start: the walk ends at the first that does not,
// after an entry with bit 31 set, or after kMapleMaxListEntries entries
// (pattern entries count too), so that a list without an end costs no more
// than a full one; entries past the bound get no reply.  A reply that does
// not lie wholly in main RAM is not written.
void StartMapleDma();

namespace Maple {
// Takes the start register kMapleDmaStart in the system-bus register block
// (a dword write with bit 0 set runs the list; a read answers 0).  Called
// when the machine is built; registering again is a no-op.
void RegisterRegisters();
}  // namespace Maple
