#pragma once

// What a receiving video channel tells its codec observer: the decoder's
// codec after a re-initialisation, the incoming rates, the decoder timing
// and key-frame requests.

#include <stdint.h>

#include "webrtc/common_types.h"

namespace webrtc {

class ViEDecoderObserver {
 public:
  virtual void IncomingCodecChanged(int video_channel,
                                    const VideoCodecSettings& codec) = 0;
  virtual void IncomingRate(int video_channel, unsigned int framerate,
                            unsigned int bitrate_bps) = 0;
  virtual void DecoderTiming(int decode_ms, int max_decode_ms,
                             int current_delay_ms, int target_delay_ms,
                             int jitter_buffer_ms, int min_playout_delay_ms,
                             int render_delay_ms) = 0;
  virtual void RequestNewKeyFrame(int video_channel) = 0;

 protected:
  virtual ~ViEDecoderObserver() {}
};

}  // namespace webrtc
