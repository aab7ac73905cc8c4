/*
 * Smooths the packet count with a one-pole filter whose factor grows with the target level, so
 * larger targets react more slowly.
 */
#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"

#include <algorithm>

namespace webrtc {

void BufferLevelSmoother::Update(int buffer_size_packets,
                                 int time_stretched_samples,
                                 int packet_len_samples) {
  filtered_level_ = ((level_factor_ * filtered_level_) >> 8) +
                    (256 - level_factor_) * buffer_size_packets;
  if (time_stretched_samples != 0 && packet_len_samples > 0) {
    // Converts samples to Q8 packets: 80 samples of a 160-sample packet take off 128, half a
    // packet. A negative count raises the level.
    filtered_level_ -= time_stretched_samples * 256 / packet_len_samples;
    filtered_level_ = std::max(0, filtered_level_);
  }
}

void BufferLevelSmoother::SetTargetBufferLevel(int target_buffer_level) {
  if (target_buffer_level <= 1)
    level_factor_ = 251;
  else if (target_buffer_level <= 3)
    level_factor_ = 252;
  else if (target_buffer_level <= 7)
    level_factor_ = 253;
  else
    level_factor_ = 254;
}

}  // namespace webrtc
