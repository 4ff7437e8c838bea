// The SH-4's side of the memory layer's CPU port: every entry acts on g_sh4
// (and does nothing, or answers 0, while there is none).
#pragma once
#include "memory/cpu_port.h"

extern const TCpuPort kSh4CpuPort;
