// The SH-4's power-on registers, as its manual gives them: the reset
// vector, privileged mode on register bank 1 with exceptions blocked and
// every interrupt masked, FPSCR with DN set and rounding toward zero (the
// guest's SSE control image to match), the boot's stack and return
// address; every other register 0, not sleeping, no delayed branch.
#pragma once
#include <gtest/gtest.h>

#include "sh4/sh4.h"

inline void ExpectPowerOnRegisters(const CSh4& c) {
  EXPECT_EQ(c.pc, 0xA0000000u);
  EXPECT_EQ(c.pr, 0x8C000004u);
  EXPECT_EQ(c.r[15], 0x8C00F400u);
  EXPECT_EQ(c.sr, 0x700000F0u);
  EXPECT_EQ(c.t, 0u);
  EXPECT_EQ(c.gprBank, 1u);
  EXPECT_EQ(c.fpscr, 0x00040001u);
  EXPECT_EQ(c.fprBank, 0u);
  EXPECT_EQ(c.mxcsrImage, 0x7F80u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(c.r[i], 0u) << "R" << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.rBank[i], 0u) << "bank R" << i;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(c.fr[i], 0u) << "FR" << i;
    EXPECT_EQ(c.xf[i], 0u) << "XF" << i;
  }
  const uint32_t zeros[] = {c.gbr, c.vbr, c.ssr, c.spc, c.sgr, c.dbr, c.mach, c.macl, c.fpul};
  for (size_t i = 0; i < sizeof zeros / sizeof zeros[0]; ++i)
    EXPECT_EQ(zeros[i], 0u) << "control register #" << i << " of the zero list";
  EXPECT_EQ(c.sleeping, 0);
  EXPECT_EQ(c.delayPending, 0);
}
