// One device's record queue: order, capacity, and axis records that replace
// the queued record of their action.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input_queue.h"

namespace {

std::vector<std::pair<uint32_t, int32_t>> Drain(CInputQueue* q, int max = kInputQueueCapacity) {
  TInputRecord r[kInputQueueCapacity];
  const int n = q->Take(r, max);
  std::vector<std::pair<uint32_t, int32_t>> v;
  for (int i = 0; i < n; ++i) v.push_back({r[i].action, r[i].data});
  return v;
}

TEST(InputQueue, KeepsOrderAndLosesWhatDoesNotFit) {
  CInputQueue q;
  for (int i = 0; i < 20; ++i) q.Push({static_cast<uint32_t>(i + 1), 0x80}, false);
  EXPECT_EQ(q.size(), 16);
  auto first = Drain(&q, 10);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(first.front().first, 1u);
  EXPECT_EQ(first.back().first, 10u);
  q.Push({30, 0}, false);
  auto rest = Drain(&q);
  ASSERT_EQ(rest.size(), 7u);
  EXPECT_EQ(rest[0].first, 11u);
  EXPECT_EQ(rest[5].first, 16u);
  EXPECT_EQ(rest[6].first, 30u);
  EXPECT_TRUE(Drain(&q).empty());
}

TEST(InputQueue, AxisRecordsCoalescePerAction) {
  CInputQueue q;
  q.Push({10, 5}, true);
  q.Push({2, 0x80}, false);
  q.Push({11, -7}, true);
  for (int v = 6; v <= 100; ++v) q.Push({10, v}, true);  // a moving stick
  q.Push({2, 0}, false);
  const std::vector<std::pair<uint32_t, int32_t>> expected = {
      {2, 0x80}, {11, -7}, {10, 100}, {2, 0}};
  EXPECT_EQ(Drain(&q), expected);
  // A button record of an axis action is not replaced, nor does it replace.
  q.Push({10, 0}, false);
  q.Push({10, 40}, true);
  q.Push({10, 50}, true);
  const std::vector<std::pair<uint32_t, int32_t>> kept = {{10, 0}, {10, 50}};
  EXPECT_EQ(Drain(&q), kept);
  // A full queue still takes a newer position of a queued axis.
  q.Push({10, 1}, true);
  for (uint32_t a = 1; a <= 15; ++a) q.Push({a, 0x80}, false);
  q.Push({10, 2}, true);
  auto all = Drain(&q);
  ASSERT_EQ(all.size(), 16u);
  EXPECT_EQ(all.back(), std::make_pair(10u, 2));
}

}  // namespace
