#pragma once

#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace cricket {

// The microphone monitor's sink: takes every write, cannot rewind.
class VoiceDiscardSink : public webrtc::OutStream {
 public:
  bool Write(const void*, size_t) override { return true; }
  int Rewind() override { return -1; }
};

}  // namespace cricket
