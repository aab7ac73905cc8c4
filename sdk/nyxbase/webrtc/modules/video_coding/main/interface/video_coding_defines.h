#pragma once

// The callbacks through which the video coding module and its parts (codec
// database, generic encoder and decoder, jitter buffer, video receiver,
// media optimisation) report to their owner, and the numbering of its
// protection methods.

#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace webrtc {

// What SetProtection switches.
enum VCMProtectionMethodEnum {
  kProtectionNone = 0,
  kProtectionNack = 1,
  kProtectionNackSender = 2,
  kProtectionNackReceiver = 3,
  kProtectionFEC = 4,
  kProtectionNackFEC = 5,
  kProtectionKeyOnLoss = 6,
  kProtectionKeyOnKeyLoss = 7,
};

// Takes every encoded image with its packetisation hints to the RTP
// modules.
class VCMEncodedPayloadSink {
 public:
  virtual int32_t SendData(uint8_t payload_type,
                           const EncodedImage& encoded_image,
                           const RTPFragmentationHeader& fragmentation_header,
                           const RtpVideoHeader* rtp_video_header) = 0;

 protected:
  virtual ~VCMEncodedPayloadSink() {}
};

// Told the rates the encoder was given.
class VCMEncoderRateObserver {
 public:
  virtual ~VCMEncoderRateObserver() {}
  virtual void OnRatesChanged(int bitrate_bps, int framerate) = 0;
};

// The send side's measured rates, once a second.
class VCMSendStatsCallback {
 public:
  virtual int32_t SendStatistics(uint32_t bit_rate, uint32_t frame_rate) = 0;

 protected:
  virtual ~VCMSendStatsCallback() {}
};

// Decoded frames on their way to the renderer.
class VCMRenderCallback {
 public:
  virtual int32_t OnFrameToRender(VideoFrame& video_frame) = 0;
  virtual int32_t OnReferenceFrame(const uint64_t picture_id) = 0;
  virtual void OnReceiveCodecChanged(const VideoCodecSettings& codec) = 0;

 protected:
  virtual ~VCMRenderCallback() {}
};

// Asks the sender for a key frame or a slice-loss indication.
class VCMFrameRequestCallback {
 public:
  virtual int32_t RequestKeyFrame() = 0;
  virtual int32_t OnSliRequest(const uint64_t picture_id) = 0;

 protected:
  virtual ~VCMFrameRequestCallback() {}
};

// Asks the sender to send packets again.
class VCMNackRequestCallback {
 public:
  virtual int32_t RequestRetransmission(const uint16_t* sequence_numbers,
                                        uint16_t length) = 0;

 protected:
  virtual ~VCMNackRequestCallback() {}
};

// The receive side's rates and counters.
class VCMReceiveStatsCallback {
 public:
  virtual void OnReceiveRates(uint32_t bit_rate, uint32_t frame_rate) = 0;
  virtual void OnDiscardedPackets(int discarded_packets) = 0;
  virtual void OnFrameCounts(const FrameCounts& frame_counts) = 0;

 protected:
  virtual ~VCMReceiveStatsCallback() {}
};

// Timing of the receive side, in ms.
class VCMDecoderTimingCallback {
 public:
  virtual void OnTimingReport(int decode_ms,
                              int max_decode_ms,
                              int current_delay_ms,
                              int target_delay_ms,
                              int jitter_buffer_ms,
                              int min_playout_delay_ms,
                              int render_delay_ms) = 0;

 protected:
  virtual ~VCMDecoderTimingCallback() {}
};

// How much decoded video waits for rendering.
class VCMRenderBufferCallback {
 public:
  virtual void RenderSpanMs(int span_ms) = 0;

 protected:
  virtual ~VCMRenderBufferCallback() {}
};

// Media optimisation hands the loss protection it decided to the RTP
// sender and learns what was sent in the last second (bit/s). Called with
// the optimiser's lock held: it must not call back into it.
class VCMProtectionCallback {
 public:
  virtual int ProtectionRequest(const FecParameters* delta_params,
                                const FecParameters* key_params,
                                uint32_t* sent_video_rate_bps,
                                uint32_t* sent_nack_rate_bps,
                                uint32_t* sent_fec_rate_bps) = 0;

 protected:
  virtual ~VCMProtectionCallback() {}
};

// Media optimisation asks for another frame rate or picture size.
class VCMQMSettingsCallback {
 public:
  virtual int32_t SetVideoQMSettings(const uint32_t frame_rate,
                                     const uint32_t width,
                                     const uint32_t height) = 0;

 protected:
  virtual ~VCMQMSettingsCallback() {}
};

}  // namespace webrtc
