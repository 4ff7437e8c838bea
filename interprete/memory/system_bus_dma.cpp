#include "memory/system_bus_dma.h"

#include <cstring>

#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/frame_timing.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "memory/ram_range.h"
#include "memory/render_input_hooks.h"
#include "platform/debug_log.h"
#include "platform/message_box.h"

namespace {

using namespace SystemBusDma;

constexpr uint32_t kDmaChannel2 = 2;
constexpr uint32_t kBlockBytes = 32;
constexpr uint32_t kPathTaOrYuv = 0x10;
constexpr uint32_t kPathTexture = 0x11;
constexpr uint32_t kYuvInputOffset = 0x800000;

uint32_t Reg(uint32_t address) { return HWRegisters::RawReadDword(address); }

// The end of every transfer that finishes: the registers read as finished,
// the controller's channel 2 is closed, and the end interrupt is raised.
void FinishCh2() {
  HWRegisters::RawWriteLong(kCh2Start, 0);
  HWRegisters::RawWriteLong(kCh2Length, 0);
  CpuEndDmaTransfer(kDmaChannel2);
  RaiseAsicInterrupt(E_ASIC_CH2_DMA_END);
}

// ceil(length / 32) blocks to the tile accelerator, those that lie wholly
// in main RAM; the bytes sent.
uint32_t Ch2ToTileAccelerator(uint32_t source, uint32_t length) {
  const uint64_t blocks = (static_cast<uint64_t>(length) + kBlockBytes - 1) / kBlockBytes;
  const TGuestSpan span = RamSpan(source, blocks * kBlockBytes);
  const uint32_t sent = span.bytes - span.bytes % kBlockBytes;
  if (!g_taWriteBlockHook) return sent;
  alignas(4) uint32_t block[kTaInputBlockWords];
  for (uint32_t i = 0; i < sent / kBlockBytes; ++i) {
    memcpy(block, span.host + i * kBlockBytes, kBlockBytes);
    g_taWriteBlockHook(block);
  }
  return sent;
}

// One whole picture from the source, or nothing when its macroblocks or its
// output do not fit; the bytes read.
uint32_t Ch2ToYuvConverter(uint32_t source) {
  const uint32_t size = Reg(kYuvSize);
  const uint32_t width = ((size & 0x3F) + 1) * 16;
  const uint32_t height = (((size >> 8) & 0x3F) + 1) * 16;
  const uint64_t input = static_cast<uint64_t>(width / 16) * (height / 16) * 384;
  const uint32_t output = Reg(kYuvOutput) & 0xFFFFFF;
  const TGuestSpan in = RamSpan(source, input);
  const TGuestSpan out = TextureSpan(output, static_cast<uint64_t>(width) * height * 2);
  const bool fits = in.bytes == input && out.bytes == static_cast<uint64_t>(width) * height * 2;
  if (fits && g_convertYuv420Hook)
    g_convertYuv420Hook(height, width, in.host, in.bytes, g_textureMemory64, output);
  RaiseAsicInterrupt(E_ASIC_YUV_DONE);
  return fits ? in.bytes : 0;
}

// length >> 5 blocks into texture memory, cut at the end of main RAM (and by
// CopyBlocks at the end of texture memory); the target advances by length.
// The bytes read.
uint32_t Ch2ToTextureMemory(uint32_t target, uint32_t source, uint32_t length) {
  const uint32_t offset = target & 0xFFFFFF;
  const TGuestSpan span = RamSpan(source, length & ~(kBlockBytes - 1));
  if (span.bytes >= kBlockBytes)
    TextureMemory64::CopyBlocks(offset, span.host, span.bytes / kBlockBytes);
  HWRegisters::RawWriteLong(kCh2Target, target + length);
  return span.bytes - span.bytes % kBlockBytes;
}

void WriteCh2Start(uint32_t, uint32_t value, uint32_t) {
  if (value & 1) StartCh2Dma();
}

void WriteG2Start(uint32_t reg, uint32_t, uint32_t) {
  StartG2Dma(((reg - kG2Channel) >> 5) & 3);
}

void ShowSortDmaBox(const char* caption, const char* text) {
  ShowGuestMessageBox("sort dma", caption, text, E_MESSAGE_INFO);
}

// The sort-DMA engine is not emulated: the user is told, and no transfer is
// made and no interrupt raised.
void WriteSortDmaStart(uint32_t, uint32_t value, uint32_t) {
  if (value & 1) SystemBusDma::g_messageBoxHook("sort dma", "brevoss");
}

const HWRegisters::TDeviceCallbacks kSortDma = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteSortDmaStart};
const HWRegisters::TDeviceCallbacks kCh2Dma = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteCh2Start};
const HWRegisters::TDeviceCallbacks kG2Dma = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteG2Start};

}  // namespace

namespace SystemBusDma {

void (*g_messageBoxHook)(const char* caption, const char* text) = ShowSortDmaBox;

void StartCh2Dma() {
  const uint32_t target = Reg(kCh2Target);
  const uint32_t length = Reg(kCh2Length);
  const uint32_t source = CpuDmaSource(kDmaChannel2);
  const uint32_t path = target >> 24;
  uint32_t moved;
  if (path == kPathTaOrYuv) {
    if ((target & 0xFFFFFF) < kYuvInputOffset)
      moved = Ch2ToTileAccelerator(source, length);
    else
      moved = Ch2ToYuvConverter(source);
  } else if (path == kPathTexture) {
    // A switched-off texture path and unknown paths never finish: the
    // guest's start stays set and no interrupt comes.
    if (Reg(kTexturePathOff) & 1) {
      if (g_logEnabled) LogPrintf("WARNING_L1::ch2 dma: texture path off, transfer left open");
      return;
    }
    moved = Ch2ToTextureMemory(target, source, length);
  } else {
    if (g_logEnabled) LogPrintf("WARNING_L1::ch2 dma: path %02X ignored", path);
    return;
  }
  FinishCh2();
  CpuWaitForBus(BusCycles(moved, kSystemBusDmaBytesPerSecond));
}

void StartG2Dma(uint32_t n) {
  const uint32_t base = kG2Channel + 0x20 * (n & 3);
  if (!(Reg(base + kG2Enable) & Reg(base + kG2Start) & 1)) return;
  const uint32_t length = Reg(base + kG2Length) & 0x7FFFFFFF;
  const TGuestSpan from = RamSpan(Reg(base + kG2Source), length);
  const TGuestSpan to = WaveRamSpan(Reg(base + kG2Destination), length);
  const uint32_t moved = from.host && to.host ? (from.bytes < to.bytes ? from.bytes : to.bytes) : 0;
  if (moved) memcpy(to.host, from.host, moved);
  HWRegisters::RawWriteLong(base + kG2Enable, 0);
  HWRegisters::RawWriteLong(base + kG2Start, 0);
  HWRegisters::RawWriteLong(base + kG2Length, 0);
  RaiseAsicInterrupt(E_ASIC_G2_DMA_END);
  CpuWaitForBus(BusCycles(moved, kG2BusBytesPerSecond));
}

void RegisterRegisters() {
  HWRegisters::RegisterDevice(kSortDmaStart, kSortDmaStart, &kSortDma);
  HWRegisters::RegisterDevice(kCh2Start, kCh2Start, &kCh2Dma);
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t base = kG2Channel + 0x20 * n;
    HWRegisters::RegisterDevice(base + kG2Enable, base + kG2Start, &kG2Dma);
  }
}

}  // namespace SystemBusDma
