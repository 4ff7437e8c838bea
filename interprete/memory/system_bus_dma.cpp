#include "memory/system_bus_dma.h"

#include <cstdint>

#include "memory/hw_registers.h"
#include "platform/message_box.h"

namespace {

constexpr uint32_t kSortDmaStart = 0x5F6820;

void ShowSortDmaBox(const char* caption, const char* text) {
  ShowGuestMessageBox(caption, text, E_MESSAGE_INFO);
}

// The sort-DMA engine is not emulated: the user is told, and no transfer is
// made and no interrupt raised.
void WriteSortDmaStart(uint32_t, uint32_t value, uint32_t) {
  if (value & 1) SystemBusDma::g_messageBoxHook("sort dma", "brevoss");
}

const HWRegisters::TDeviceCallbacks kSortDma = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteSortDmaStart};

}  // namespace

namespace SystemBusDma {

void (*g_messageBoxHook)(const char* caption, const char* text) = ShowSortDmaBox;

void RegisterRegisters() {
  HWRegisters::RegisterDevice(kSortDmaStart, kSortDmaStart, &kSortDma);
}

}  // namespace SystemBusDma
