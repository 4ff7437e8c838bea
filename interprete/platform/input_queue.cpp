/*
 * Keeps up to 16 records in arrival order, each with a flag marking axis records. Push drops an
 * older axis record of the same action before appending, and Take copies from the front and shifts
 * the rest down.
 */
#include "platform/input_queue.h"

void CInputQueue::Push(const TInputRecord& record, bool axis) {
  if (axis) {
    for (int i = 0; i < count_; ++i) {
      if (axis_[i] && records_[i].action == record.action) {
        for (int k = i; k + 1 < count_; ++k) {
          records_[k] = records_[k + 1];
          axis_[k] = axis_[k + 1];
        }
        --count_;
        break;
      }
    }
  }
  if (count_ == kInputQueueCapacity) return;
  records_[count_] = record;
  axis_[count_] = axis;
  ++count_;
}

int CInputQueue::Take(TInputRecord* out, int max) {
  const int n = max < count_ ? max : count_;
  for (int i = 0; i < n; ++i) out[i] = records_[i];
  for (int i = n; i < count_; ++i) {
    records_[i - n] = records_[i];
    axis_[i - n] = axis_[i];
  }
  count_ -= n;
  return n;
}
