#include "sh4/sh4_dmac.h"

CSh4Dmac g_sh4Dmac;

void CSh4Dmac::Reset() { *this = CSh4Dmac(); }
