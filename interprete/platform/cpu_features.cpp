/*
 * Reads CPUID leaf 1; without that leaf, SSE counts as absent.
 */
#include "platform/cpu_features.h"

#include <cpuid.h>

bool CpuHasSse() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & bit_SSE) != 0;
}
