#pragma once

#include <stdint.h>

#include <atomic>

namespace webrtc {

// Decides from the key-state provider and the capture's voice activity
// whether keyboard typing is being picked up by the microphone: a key press
// in the same 10 ms block as detected voice (the typing noise the VAD takes
// for speech). Fed once per capture block.
class TypingDetector {
 public:
  TypingDetector();
  virtual ~TypingDetector();

  // True when this block counts as typing.
  virtual bool Process(bool key_pressed, bool vad_active);
  // Whole seconds since the last detection (counted in blocks).
  virtual int TimeSinceLastDetectionInSeconds() const;

  // Tunes the detection; a 0 leaves that value as it is. A block counts as
  // typing when voice is active, has been for at most |time_window| blocks,
  // and a key went down at most |type_event_delay| blocks ago; each such
  // block adds |cost_per_typing| to a penalty that falls by |penalty_decay|
  // per block, and a typing block is reported while the penalty exceeds
  // |reporting_threshold|. The defaults report any block with both a key
  // press and voice. |report_detection_update_period| is taken for the
  // library's signature and not used.
  virtual void SetParameters(int time_window,
                             int cost_per_typing,
                             int reporting_threshold,
                             int penalty_decay,
                             int type_event_delay,
                             int report_detection_update_period);

 private:
  std::atomic<int64_t> blocks_since_detection_;
  int64_t blocks_since_key_ = 1 << 30;
  int64_t active_blocks_ = 0;
  int penalty_ = 0;
  std::atomic<int> time_window_{1 << 30};
  std::atomic<int> cost_per_typing_{1};
  std::atomic<int> reporting_threshold_{0};
  std::atomic<int> penalty_decay_{1};
  std::atomic<int> type_event_delay_{0};
};

}  // namespace webrtc
