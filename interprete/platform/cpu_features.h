#pragma once

// CPUID leaf 1, EDX bit 25: the processor has SSE.
bool CpuHasSse();
