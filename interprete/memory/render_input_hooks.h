// The renderer's inputs that the store queues and the channel-2 DMA feed:
// the tile accelerator's parameter blocks and the YUV converter.  The
// renderer lives above the memory layer, so the boot points these at it;
// while one is unset the blocks meant for it move nothing (the transfer
// still finishes and interrupts).
#pragma once
#include <cstdint>

// Words in one 32-byte parameter block.
constexpr uint32_t kTaInputBlockWords = 8;

// Takes one parameter block.
extern void (*g_taWriteBlockHook)(const uint32_t block[kTaInputBlockWords]);

// Converts the YUV 4:2:0 macroblocks of a `width` x `height` picture from
// `source` (`sourceBytes` available) into texture memory at
// `destinationOffset`; returns the macroblocks read.
extern uint32_t (*g_convertYuv420Hook)(uint32_t height, uint32_t width,
                                       const uint8_t* source, uint32_t sourceBytes,
                                       uint8_t* textureMemory,
                                       uint32_t destinationOffset);
