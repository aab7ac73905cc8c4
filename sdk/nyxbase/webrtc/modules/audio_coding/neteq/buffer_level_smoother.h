#pragma once

namespace webrtc {

// Low-pass filter of the buffer level (Q8 packets) that the decision logic
// compares with the target; its speed follows the target level.
class BufferLevelSmoother {
 public:
  BufferLevelSmoother() {}
  virtual ~BufferLevelSmoother() {}

  virtual void Reset() {
    level_factor_ = 253;
    filtered_level_ = 0;
  }
  // |buffer_size_packets| now, after |time_stretched_samples| were added or
  // removed since the last call.
  virtual void Update(int buffer_size_packets,
                      int time_stretched_samples,
                      int packet_len_samples);
  virtual void SetTargetBufferLevel(int target_buffer_level);
  virtual int FilteredLevel() const { return filtered_level_; }
  int level_factor() const { return level_factor_; }

 private:
  int level_factor_ = 253;  // Q8
  int filtered_level_ = 0;  // Q8 packets
};

}  // namespace webrtc
