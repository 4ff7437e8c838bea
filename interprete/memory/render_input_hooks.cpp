/*
 * Holds the two renderer hooks, both null until the boot sets them.
 */
#include "memory/render_input_hooks.h"

void (*g_taWriteBlockHook)(const uint32_t block[kTaInputBlockWords]) = nullptr;

uint32_t (*g_convertYuv420Hook)(uint32_t, uint32_t, const uint8_t*, uint32_t, uint8_t*,
                                uint32_t) = nullptr;
