/*
 * Declares the sending half of a video call: an object that joins a configuration, an encoder
 * channel and a transport behind the public send stream interface. The configuration given at
 * construction is const. The encoder configuration and the header extensions can be replaced
 * later, so they are held in members of their own. Encoded frames and packets leave through the
 * two adapter members. CodecFromConfig needs no stream, so the mapping from configuration to codec
 * settings can be tested alone.
 */
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/video/call.h"
#include "webrtc/video/encoded_frame_callback_adapter.h"
#include "webrtc/video/transport_adapter.h"
#include "webrtc/video/video_send_stream.h"

namespace webrtc {

class ChannelGroup;
class Clock;
class CpuOveruseObserver;
class ProcessThread;
class SendStatisticsProxy;
class ViEChannel;
class ViEEncoder;

namespace internal {

class VideoCaptureInput;

class VideoSendStream : public webrtc::VideoSendStream {
 public:
  // Keyed by SSRC. The constructor takes and GetRtpStates returns this same type, so one stream's
  // states can be handed to another.
  typedef std::map<uint32_t, RtpState> RtpStateMap;

  VideoSendStream(newapi::Transport* transport,
                  CpuOveruseObserver* overuse_observer, int num_cpu_cores,
                  ProcessThread* module_process_thread,
                  ChannelGroup* channel_group, int channel_id,
                  const webrtc::VideoSendStream::Config& config,
                  const VideoEncoderConfig& encoder_config,
                  const RtpStateMap& suspended_ssrcs, Clock* clock = nullptr);
  ~VideoSendStream() override;

  VideoCaptureInput* Input() override;
  void Start() override;
  void Stop() override;
  // Returns false if the encoder refuses its initialisation; GetEncoderConfig then still gives the
  // previous configuration.
  bool ReconfigureVideoEncoder(const VideoEncoderConfig& config) override;
  void SetRtpExtensions(const std::vector<RtpExtension>& extensions) override;
  bool SetPostEncodeCallback(EncodedFrameObserver* observer) override;
  VideoEncoderConfig GetEncoderConfig() override;
  Stats GetStats() override;

  // Used by the call.
  bool DeliverRtcp(const uint8_t* packet, size_t length);
  void SignalNetworkState(NetworkState state);
  RtpStateMap GetRtpStates() const;
  int64_t GetRtt() const;

  // The codec settings record a configuration gives, before the limits of
  // applying it (exposed for tests).
  static VideoCodecSettings CodecFromConfig(
      const webrtc::VideoSendStream::Config& config,
      const VideoEncoderConfig& encoder_config);
  int channel_id() const { return channel_id_; }
  // Raw pointers for looking inside the stream; the caller gets no ownership.
  ViEChannel* vie_channel() const { return vie_channel_; }
  ViEEncoder* vie_encoder() const { return vie_encoder_; }

 private:
  bool SetCodec(VideoCodecSettings video_codec);
  void ConfigureSsrcs();

  TransportAdapter transport_adapter_;
  EncodedFrameCallbackAdapter encoded_frame_proxy_;
  const webrtc::VideoSendStream::Config config_;
  VideoEncoderConfig encoder_config_;
  // The header extensions on the packets now: the configured ones until
  // SetRtpExtensions.
  std::vector<RtpExtension> send_extensions_;
  RtpStateMap suspended_ssrcs_;

  ProcessThread* const module_process_thread_;
  ChannelGroup* const channel_group_;
  const int channel_id_;
  Clock* const clock_;

  std::unique_ptr<VideoCaptureInput> input_;
  ViEChannel* vie_channel_;
  ViEEncoder* vie_encoder_;
  bool ssrcs_applied_;
  std::unique_ptr<SendStatisticsProxy> stats_proxy_;

  // The unique_ptr members have a single owner, so a stream cannot be copied.
  RTC_DISALLOW_COPY_AND_ASSIGN(VideoSendStream);
};

}  // namespace internal
}  // namespace webrtc
