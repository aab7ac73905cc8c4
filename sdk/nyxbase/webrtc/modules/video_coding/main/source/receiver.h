#pragma once

// In front of the jitter buffer: insert results become module results,
// arrival times feed the receive timing, and the decoding thread waits for
// the next frame, which gets its render time and is held to the delay
// bounds.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/video_coding/main/interface/event_factory.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class VCMCodedFrame;
class VCMRenderTiming;
class VCMRtpPacket;

class VCMReceiver {
 public:
  VCMReceiver(VCMRenderTiming* timing, Clock* clock, EventFactory* event_factory);
  ~VCMReceiver();

  void Reset();
  int32_t InsertPacket(const VCMRtpPacket& packet,
                       uint16_t frame_width,
                       uint16_t frame_height);
  // Null when no frame is to be decoded now.
  VCMCodedFrame* NextFrameToDecode(uint16_t max_wait_time_ms,
                                   int64_t* next_render_time_ms,
                                   bool render_timing = true);
  void ReturnFrame(VCMCodedFrame* frame);
  int RenderSpanMs();
  int SetMinimumReceiverDelay(int desired_delay_ms);
  void WakeDecoderForShutdown();

  void SetRoundTripTime(int64_t rtt_ms);
  void SetNackMode(VCMNackMode mode,
                   int64_t low_rtt_nack_threshold_ms,
                   int64_t high_rtt_nack_threshold_ms);
  void SetNackLimits(size_t max_nack_list_size,
                     int max_packet_age_to_nack,
                     int max_incomplete_time_ms);
  VCMNackMode NackMode() const;
  std::vector<uint16_t> NackList(bool* request_key_frame);
  void SetDecodeErrorMode(VCMDecodeErrorMode decode_error_mode);
  void RegisterStatsCallback(VCMReceiveStatsCallback* callback);
  int DiscardedPackets() const;
  void IncomingRates(uint32_t* bit_rate, uint32_t* frame_rate);

  int max_video_delay_ms() const;

 private:
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  Clock* const clock_;
  VCMJitterBuffer jitter_buffer_;
  VCMRenderTiming* const timing_;
  std::unique_ptr<EventWrapper> render_wait_event_;
  int max_video_delay_ms_;
  // From a reset until a frame was taken for decoding: the next one is the
  // first on the screen.
  bool first_frame_ = true;

  RTC_DISALLOW_COPY_AND_ASSIGN(VCMReceiver);
};

}  // namespace webrtc
