#include "webrtc/voice/typing_detector.h"

namespace webrtc {

TypingDetector::TypingDetector() : blocks_since_detection_(0) {}
TypingDetector::~TypingDetector() {}

bool TypingDetector::Process(bool key_pressed, bool vad_active) {
  ++blocks_since_detection_;
  blocks_since_key_ = key_pressed ? 0 : blocks_since_key_ + 1;
  active_blocks_ = vad_active ? active_blocks_ + 1 : 0;
  const bool typing = vad_active && active_blocks_ <= time_window_ &&
                      blocks_since_key_ <= type_event_delay_;
  if (typing)
    penalty_ += cost_per_typing_;
  const bool detected = typing && penalty_ > reporting_threshold_;
  penalty_ = penalty_ > penalty_decay_ ? penalty_ - penalty_decay_ : 0;
  if (detected)
    blocks_since_detection_ = 0;
  return detected;
}

void TypingDetector::SetParameters(int time_window,
                                   int cost_per_typing,
                                   int reporting_threshold,
                                   int penalty_decay,
                                   int type_event_delay,
                                   int /* report_detection_update_period */) {
  if (time_window != 0)
    time_window_ = time_window;
  if (cost_per_typing != 0)
    cost_per_typing_ = cost_per_typing;
  if (reporting_threshold != 0)
    reporting_threshold_ = reporting_threshold;
  if (penalty_decay != 0)
    penalty_decay_ = penalty_decay;
  if (type_event_delay != 0)
    type_event_delay_ = type_event_delay;
}

int TypingDetector::TimeSinceLastDetectionInSeconds() const {
  return static_cast<int>(blocks_since_detection_ / 100);
}

}  // namespace webrtc
