/*
 * Checks that the CPU feature probe reports SSE on this machine.
 */
#include <gtest/gtest.h>

#include "platform/cpu_features.h"

TEST(CpuFeatures, ReportsSse) { EXPECT_TRUE(CpuHasSse()); }
