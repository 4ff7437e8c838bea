/*
 * Holds both controllers' condition records, which start idle, and copies one out as the eight
 * bytes a condition reply carries.
 */
#include "maple/pad_condition.h"

#include <cstring>

TPadCondition g_padCondition[2] = {kIdlePadCondition, kIdlePadCondition};

void ResetPadConditions() {
  g_padCondition[0] = kIdlePadCondition;
  g_padCondition[1] = kIdlePadCondition;
}

void GetPadCondition(int port, uint8_t* destination) {
  if (port != 0 && port != 1) return;
  memcpy(destination, &g_padCondition[port], sizeof(TPadCondition));
}
