// The buffered input records of one input device: {action, data} in the
// order they happened, drained by the input poll at frame ends.
#pragma once
#include <cstdint>

// A button or key gives 0x80 pressed and 0 released; an axis its position
// -100..100.
struct TInputRecord {
  uint32_t action;
  int32_t data;
};

constexpr int kInputQueueCapacity = 16;

class CInputQueue {
 public:
  // Appends a record; when the queue is full it is lost, as a full device
  // buffer loses events.  An axis record replaces the queued record of its
  // action, which moves to the end: a moving stick cannot flood the queue.
  void Push(const TInputRecord& record, bool axis);
  // Moves up to `max` of the oldest records to `out`; returns how many.
  int Take(TInputRecord* out, int max);
  int size() const { return count_; }
  void Clear() { count_ = 0; }

 private:
  TInputRecord records_[kInputQueueCapacity];
  bool axis_[kInputQueueCapacity];
  int count_ = 0;
};
