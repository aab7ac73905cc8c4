#pragma once

// The receive side of the video coding module: RTP payloads into the
// jitter buffer, the decode step the channel's decoding thread calls, and
// the periodic work of the module's process thread (receive statistics,
// key-frame requests at most every 500 ms, NACK lists every 10 ms, and the
// key frames those lists ask for, the first at once, then again at most
// every 500 ms while they still ask). Three
// threads meet here: the RTP thread (jitter buffer lock only), the
// decoding thread (receive lock around the decoder) and the process
// thread (process lock around callbacks).

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/video_coding/main/interface/event_factory.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/modules/video_coding/main/source/generic_decoder.h"
#include "webrtc/modules/video_coding/main/source/receiver.h"
#include "webrtc/modules/video_coding/main/source/render_timing.h"
#include "webrtc/modules/video_coding/main/source/vcm_periodic_timer.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;

namespace vcm {

class VideoReceiver {
 public:
  // How decoder trouble turns into key-frame requests.
  enum KeyRequestMode {
    kKeyOnError = 0,
    kKeyOnKeyLoss = 1,
    kKeyOnLoss = 2,
  };
  // Receive-side robustness presets.
  enum ReceiverRobustness {
    kNone = 0,
    kHardNack = 1,
    kSoftNack = 2,
    kReferenceSelection = 3,
  };

  VideoReceiver(Clock* clock, EventFactory* event_factory);
  ~VideoReceiver();

  int32_t AddReceiveCodec(const VideoCodecSettings* receive_codec,
                          int32_t number_of_cores,
                          bool require_key_frame);
  int32_t RegisterExternalDecoder(VideoDecoder* external_decoder,
                                  uint8_t payload_type,
                                  bool internal_render_timing);
  int32_t SetRenderCallback(VCMRenderCallback* receive_callback);
  int32_t SetReceiveStatsCallback(VCMReceiveStatsCallback* callback);
  int32_t SetDecoderTimingCallback(VCMDecoderTimingCallback* callback);
  int32_t SetFrameRequestCallback(VCMFrameRequestCallback* callback);
  int32_t SetNackRequestCallback(VCMNackRequestCallback* callback);
  int32_t SetRenderBufferCallback(VCMRenderBufferCallback* callback);

  int32_t Decode(uint16_t max_wait_time_ms);
  int32_t RestartDecoding();
  int32_t CurrentReceiveCodec(VideoCodecSettings* current_receive_codec) const;
  VideoCodecType CurrentReceiveCodec() const;

  int32_t OnRtpPayload(const uint8_t* payload,
                       size_t payload_length,
                       const WebRtcRTPHeader& rtp_info);
  int32_t SetMinPlayoutDelay(uint32_t min_playout_delay_ms);
  int32_t SetRenderDelayMs(uint32_t time_ms);
  int32_t Delay() const;
  uint32_t DiscardedPacketCount() const;

  int SetRobustness(ReceiverRobustness robustness_mode,
                                VCMDecodeErrorMode decode_error_mode);
  void SetErrorMode(VCMDecodeErrorMode decode_error_mode);
  void SetNackLimits(size_t max_nack_list_size,
                     int max_packet_age_to_nack,
                     int max_incomplete_time_ms);
  int SetMinimumReceiverDelay(int desired_delay_ms);
  int32_t SetReceiveRtt(int64_t rtt);
  int32_t SetProtection(VCMProtectionMethodEnum method, bool enable);

  int32_t RequestKeyFrame();
  int32_t RequestSli(uint64_t picture_id);

  void SetPreDecodeObserver(EncodedImageCallback* observer,
                            bool decode_after_callback);
  void WakeDecoderForShutdown();

  int64_t NextProcessDelayMs();
  int32_t Process();

 private:
  // The least time between two key frame requests of the process thread.
  static constexpr int64_t kKeyRequestPeriodMs = 500;

  int32_t DecodeFrame(const VCMCodedFrame& frame);
  void ScheduleKeyRequest();
  // Whether a key frame the NACK list asks for goes out now: none went out
  // for a key request period.
  bool KeyRequestDue();
  void ResetDecoder();

  Clock* const clock_;
  const std::unique_ptr<CriticalSectionWrapper> process_crit_sect_;
  const std::unique_ptr<CriticalSectionWrapper> receive_crit_sect_;
  VCMRenderTiming timing_;
  VCMReceiver receiver_;
  VCMDecodeCompleteCallback decoded_frame_callback_;
  VCMFrameRequestCallback* frame_request_callback_;
  VCMReceiveStatsCallback* receive_stats_callback_;
  VCMDecoderTimingCallback* decoder_timing_callback_;
  VCMNackRequestCallback* nack_callback_;
  VCMRenderBufferCallback* render_buffer_callback_;
  VCMGenericDecoder* decoder_;
  int key_request_mode_;
  bool schedule_key_request_;
  int64_t last_key_request_ms_;  // -1: none sent yet
  size_t max_nack_list_size_;
  EncodedImageCallback* pre_decode_image_callback_;
  bool decode_after_callback_;
  VCMCodecDataBase codec_data_base_;
  VCMPeriodicTimer receive_stats_timer_;
  VCMPeriodicTimer retransmission_timer_;
  VCMPeriodicTimer key_request_timer_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VideoReceiver);
};

}  // namespace vcm
}  // namespace webrtc
