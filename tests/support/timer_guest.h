// The timer guest program (guest/irq/timer_irq.S): the reload value that
// gives ten underflows per emulated frame, from the hardware's ratios.
//
// TPSC 0 counts once per 16 CPU cycles on the hardware (the peripheral clock
// is a quarter of the CPU clock and TPSC 0 divides it by 4); the fast build
// counts once per cycle.  A frame is 1,800,000 cycles.
#pragma once
#include <cstdint>

#ifdef TOLVENA_FAST_TMU
constexpr uint32_t kTimerGuestCyclesPerCount = 1;
#else
constexpr uint32_t kTimerGuestCyclesPerCount = 16;
#endif
constexpr uint32_t kTimerGuestReload = 1800000 / kTimerGuestCyclesPerCount / 10;
// The program takes the reload value as main's first argument (r4).
constexpr int kTimerGuestReloadRegister = 4;
