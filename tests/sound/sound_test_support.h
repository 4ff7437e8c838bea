// Shared pieces of the sound tests: an output that plays nothing and lets
// the test drain the mixer itself.
#pragma once
#include "platform/sound_out.h"

class CCaptureOut : public CSoundOut {
 public:
  explicit CCaptureOut(bool open = true, bool* deleted = nullptr)
      : open_(open), deleted_(deleted) {}
  ~CCaptureOut() override {
    if (deleted_) *deleted_ = true;
  }
  void SetSource(CSoundFeed* source) override {
    source->SetBufferFrames(kSoundBufferFrames);
    source_ = source;
  }
  void SetValue(uint32_t) override {}
  bool IsOpen() const override { return open_; }
  CSoundFeed* source_ = nullptr;

 private:
  bool open_;
  bool* deleted_;
};
