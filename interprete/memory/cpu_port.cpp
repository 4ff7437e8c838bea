/*
 * Defines g_cpuPort, which stays null until the machine's builder points it at a port.
 */
#include "memory/cpu_port.h"

const TCpuPort* g_cpuPort = nullptr;
