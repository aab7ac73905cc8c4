/*
 * Declares an abstract object that carries both directions of a video call, with static functions
 * to make it, destroy it and fill in default settings. On the send side a codec is set first, then
 * frames go in through AddFrame and encoded images leave through the payload sink. On the receive
 * side payloads enter through OnRtpPayload, Decode takes them on from there, and results leave
 * through the registered callbacks. Most operations return an int32_t status and hand other
 * results back through pointers.
 */
#pragma once

// The one interface through which the video engine encodes and decodes
// video: the encoder pipeline sets the send codec, adds captured frames
// and takes encoded images for packetisation; the video channel registers
// receive codecs, pushes received payloads, runs the decode loop and gets
// decoded frames, key-frame requests and NACK lists back. It is a module
// of a process thread.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/interface/content_metrics.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_results.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer_common.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

namespace webrtc {

class Clock;

// Apart from the destructor and the static functions the members are pure virtual, so an
// implementation must supply them all, together with whatever ProcessModule leaves open.
class VideoCodingModule : public ProcessModule {
 public:
  // Receive-side robustness presets.
  enum ReceiverRobustness { kNone = 0, kHardNack = 1, kSoftNack = 2, kReferenceSelection = 3 };

  // The caller holds the returned pointer and gives it back through Destroy.
  static VideoCodingModule* Create(Clock* clock,
                                   VCMEncoderRateObserver* encoder_rate_observer,
                                   VCMQMSettingsCallback* qm_settings_callback);
  static void Destroy(VideoCodingModule* module);
  // 0, -1 for a type without defaults, -4 without settings to fill.
  static int32_t DefaultCodecSettings(VideoCodecType type,
                                      VideoCodecSettings* settings);

  ~VideoCodingModule() override {}

  // Send side.
  virtual int32_t SetSendCodec(const VideoCodecSettings* send_codec,
                               uint32_t number_of_cores,
                               uint32_t max_payload_size) = 0;
  // Returns a reference into the module, whereas the SendCodec overload with a pointer fills a
  // copy that belongs to the caller.
  virtual const VideoCodecSettings& GetSendCodec() const = 0;
  virtual VideoCodecType SendCodec() const = 0;
  virtual int32_t SendCodec(VideoCodecSettings* current_send_codec) const = 0;
  // The encoder is tied to a payload type. The codec database uses it when the send codec has the
  // same plType, and takes it up at the next SetSendCodec, not at registration.
  virtual int32_t RegisterExternalEncoder(VideoEncoder* external_encoder,
                                          uint8_t payload_type,
                                          bool internal_source) = 0;
  virtual int32_t GetCodecConfigParameters(uint8_t* buffer, int32_t size) = 0;
  // The rate comes back through the pointer, as the return value is the status.
  virtual int32_t SendBitrate(uint32_t* bit_rate) const = 0;
  virtual int32_t SendFrameRate(uint32_t* frame_rate) const = 0;
  virtual int32_t SetSendConditions(uint32_t target_bitrate,
                                    uint8_t loss_rate,
                                    int64_t rtt) = 0;
  virtual int32_t SetReceiveRtt(int64_t rtt) = 0;
  virtual int32_t SetPayloadSink(VCMEncodedPayloadSink* sink) = 0;
  virtual int32_t SetSendStatsCallback(VCMSendStatsCallback* send_stats) = 0;
  virtual int32_t SetProtectionCallback(VCMProtectionCallback* protection) = 0;
  virtual int32_t SetProtection(VCMProtectionMethodEnum method, bool enable) = 0;
  // Both pointers may be left out. Default arguments of virtual functions are taken from the
  // static type of the call, so an override that declares other defaults would behave differently
  // when called through the derived class.
  virtual int32_t AddFrame(const VideoFrame& video_frame,
                           const ContentMetrics* content_metrics = nullptr,
                           const CodecFrameInfo* codec_frame_info = nullptr) = 0;
  virtual int32_t RequestIntraFrame(int stream_index = 0) = 0;
  virtual int32_t EnableFrameDropper(bool enable) = 0;
  virtual int32_t SentFrameCounts(FrameCounts* frame_counts) const = 0;

  // Receive side.
  virtual int32_t AddReceiveCodec(const VideoCodecSettings* receive_codec,
                                  int32_t number_of_cores,
                                  bool require_key_frame = false) = 0;
  // The codec database also needs an AddReceiveCodec entry for the same payload type, since the
  // decoder is initialised from those settings. Replacing an earlier external decoder drops that
  // entry, so add the receive codec after registering the decoder.
  virtual int32_t RegisterExternalDecoder(VideoDecoder* external_decoder,
                                          uint8_t payload_type,
                                          bool internal_render_timing) = 0;
  virtual int32_t SetRenderCallback(VCMRenderCallback* receive_callback) = 0;
  virtual int32_t SetReceiveStatsCallback(VCMReceiveStatsCallback* cb) = 0;
  virtual int32_t SetDecoderTimingCallback(VCMDecoderTimingCallback* cb) = 0;
  virtual int32_t SetFrameRequestCallback(VCMFrameRequestCallback* cb) = 0;
  virtual int32_t SetNackRequestCallback(VCMNackRequestCallback* cb) = 0;
  // The wait is bounded in milliseconds, 200 unless the caller says otherwise.
  virtual int32_t Decode(uint16_t max_wait_time_ms = 200) = 0;
  virtual int32_t SetRenderBufferCallback(VCMRenderBufferCallback* cb) = 0;
  virtual int32_t RestartDecoding() = 0;
  virtual VideoCodecType CurrentReceiveCodec() const = 0;
  virtual int32_t CurrentReceiveCodec(VideoCodecSettings* current) const = 0;
  virtual int32_t OnRtpPayload(const uint8_t* payload,
                               size_t payload_length,
                               const WebRtcRTPHeader& rtp_info) = 0;
  virtual int32_t SetMinPlayoutDelay(uint32_t min_playout_delay_ms) = 0;
  virtual int32_t SetRenderDelayMs(uint32_t time_ms) = 0;
  virtual int32_t Delay() const = 0;
  virtual uint32_t DiscardedPacketCount() const = 0;
  virtual int SetRobustness(ReceiverRobustness robustness_mode,
                            VCMDecodeErrorMode error_mode) = 0;
  virtual void SetErrorMode(VCMDecodeErrorMode decode_error_mode) = 0;
  // The three limits have different units: a number of list entries, an age in packets and a time
  // in milliseconds.
  virtual void SetNackLimits(size_t max_nack_list_size,
                             int max_packet_age_to_nack,
                             int max_incomplete_time_ms) = 0;
  virtual int SetMinimumReceiverDelay(int desired_delay_ms) = 0;
  virtual void SuspendBelowMinBitrate() = 0;
  virtual bool IsSuspended() const = 0;
  virtual void SetPreDecodeObserver(EncodedImageCallback* observer,
                                    bool decode_after_callback) = 0;
  virtual void SetPostEncodeObserver(EncodedImageCallback* observer) = 0;
  virtual void WakeDecoderForShutdown() = 0;
};

}  // namespace webrtc
