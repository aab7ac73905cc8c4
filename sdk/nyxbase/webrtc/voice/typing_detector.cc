#include "webrtc/voice/typing_detector.h"

namespace webrtc {

TypingDetector::TypingDetector() : blocks_since_detection_(0) {}
TypingDetector::~TypingDetector() {}

bool TypingDetector::Process(bool key_pressed, bool vad_active) {
  ++blocks_since_detection_;
  if (key_pressed && vad_active) {
    blocks_since_detection_ = 0;
    return true;
  }
  return false;
}

int TypingDetector::TimeSinceLastDetectionInSeconds() const {
  return static_cast<int>(blocks_since_detection_ / 100);
}

}  // namespace webrtc
