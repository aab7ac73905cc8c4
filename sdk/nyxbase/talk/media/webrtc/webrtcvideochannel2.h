#pragma once

// The video media channel: one call, and by SSRC the send and receive
// streams of one negotiated video content. Turns the session layer's
// codecs, header extensions, streams, options and bitrate limits into
// stream configurations, moves packets between the network interface and
// the call, and shows media of an unknown SSRC in a default stream.

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/webrtc/videocodecsettings.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/video/call.h"

namespace webrtc {
class VoiceEngine;
}  // namespace webrtc

namespace cricket {

class WebRtcCallFactory;
class WebRtcVideoChannel2;
class WebRtcVideoReceiveStream;
class WebRtcVideoSendStream;
class WebRtcVoiceMediaChannel;

// Decides what happens to media of an SSRC no stream was signalled for.
class UnsignalledSsrcHandler {
 public:
  enum Action { kDropPacket = 0, kDeliverPacket = 1 };
  virtual Action OnUnsignalledSsrc(WebRtcVideoChannel2* channel,
                                   uint32_t ssrc) = 0;
  virtual ~UnsignalledSsrcHandler() {}
};

// Shows the first unknown SSRC in a default receive stream; another one
// only once that stream was removed or replaced by a signalled one.
class DefaultUnsignalledSsrcHandler : public UnsignalledSsrcHandler {
 public:
  DefaultUnsignalledSsrcHandler();
  Action OnUnsignalledSsrc(WebRtcVideoChannel2* channel,
                           uint32_t ssrc) override;
  VideoRenderer* GetDefaultRenderer() const { return default_renderer_; }
  void SetDefaultRenderer(VideoMediaChannel* channel, VideoRenderer* renderer);
  uint32_t default_recv_ssrc() const { return default_recv_ssrc_; }
  // The default stream is gone: a later unknown SSRC may take its place.
  void OnDefaultStreamRemoved(uint32_t ssrc);

 private:
  uint32_t default_recv_ssrc_;
  VideoRenderer* default_renderer_;
};

class WebRtcVideoChannel2 : public rtc::MessageHandler,
                            public VideoMediaChannel,
                            public webrtc::newapi::Transport,
                            public webrtc::LoadObserver {
 public:
  typedef cricket::VideoCodecSettings VideoCodecSettings;

  WebRtcVideoChannel2(WebRtcCallFactory* call_factory,
                      webrtc::VoiceEngine* voice_engine,
                      VoiceMediaChannel* voice_channel,
                      const VideoOptions& options,
                      WebRtcVideoEncoderFactory* external_encoder_factory,
                      WebRtcVideoDecoderFactory* external_decoder_factory);
  ~WebRtcVideoChannel2() override;

  void OnMessage(rtc::Message* /*msg*/) override {}

  // MediaChannel.
  void SetInterface(NetworkInterface* iface) override;
  void OnPacketReceived(rtc::Buffer* packet,
                        const rtc::PacketTime& packet_time) override;
  void OnRtcpReceived(rtc::Buffer* packet,
                      const rtc::PacketTime& packet_time) override;
  void OnReadyToSend(bool ready) override;
  bool AddSendStream(const StreamParams& sp) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  bool AddRecvStream(const StreamParams& sp) override;
  bool AddRecvStream(const StreamParams& sp, bool default_stream);
  bool RemoveRecvStream(uint32_t ssrc) override;
  bool MuteStream(uint32_t ssrc, bool mute) override;
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) override;
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) override;
  bool SetMaxSendBandwidth(int bps) override;

  // VideoMediaChannel.
  void DetachVoiceChannel() override;
  bool SetRecvCodecs(const std::vector<VideoCodec>& codecs) override;
  bool SetSendCodecs(const std::vector<VideoCodec>& codecs) override;
  bool GetSendCodec(VideoCodec* send_codec) override;
  bool SetSendStreamFormat(uint32_t ssrc, const VideoFormat& format) override;
  bool SetRender(bool render) override;
  bool SetSend(bool send) override;
  bool SetRenderer(uint32_t ssrc, VideoRenderer* renderer) override;
  bool SetCapturer(uint32_t ssrc, VideoCapturer* capturer) override;
  bool GetStats(VideoMediaInfo* info) override;
  bool SendIntraFrame() override;
  bool RequestIntraFrame() override;
  bool SetOptions(const VideoOptions& options) override;
  bool GetOptions(VideoOptions* options) const override;
  void UpdateAspectRatio(int /*ratio_w*/, int /*ratio_h*/) override {}
  // Bits per second, whatever the parameter names say.
  bool SetMinMaxBitrate(uint32_t ssrc, int min_bitrate_bps,
                        int max_bitrate_bps, bool apply) override;
  bool SetFrameRate(uint32_t ssrc, int frame_rate) override;
  // Accepted and logged: the video engine has no switch behind them.
  bool SetVideoChannelFlags(bool first, bool second) override;
  bool SetEccodedFrameCallback(uint32_t ssrc,
                               webrtc::EncodedFrameObserver* callback,
                               bool continue_decoding) override;

  // Call transport, on the call's threads.
  bool SendRtp(const uint8_t* data, size_t len) override;
  bool SendRtcp(const uint8_t* data, size_t len) override;
  // Call load observer, on the call's thread.
  void OnLoadUpdate(Load load) override;

  void SetUnsignalledSsrcHandler(UnsignalledSsrcHandler* handler);

  // Codec helpers, also for the tests.
  static std::vector<VideoCodecSettings> MapCodecs(
      const std::vector<VideoCodec>& codecs);
  static bool ValidateCodecFormats(const std::vector<VideoCodec>& codecs);
  static bool ValidateRtpHeaderExtensionIds(
      const std::vector<RtpHeaderExtension>& extensions);
  static std::vector<webrtc::RtpExtension> FilterRtpExtensions(
      const std::vector<RtpHeaderExtension>& extensions);
  static bool RtpExtensionsHaveChanged(
      const std::vector<webrtc::RtpExtension>& before,
      const std::vector<webrtc::RtpExtension>& after);
  static void MergeFecConfig(const webrtc::FecConfig& source,
                             webrtc::FecConfig* target);
  static std::string CodecVectorToString(const std::vector<VideoCodec>& codecs);
  static std::string RtpExtensionsToString(
      const std::vector<RtpHeaderExtension>& extensions);
  static bool ValidateStreamParams(const StreamParams& sp);

  // For tests.
  webrtc::Call* call() const { return call_.get(); }
  WebRtcVideoSendStream* send_stream(uint32_t ssrc);
  WebRtcVideoReceiveStream* receive_stream(uint32_t ssrc);
  std::vector<VideoCodecSettings> negotiated_send_codecs() const {
    return negotiated_codecs_;
  }
  std::vector<VideoCodecSettings> recv_codecs() const { return recv_codecs_; }
  uint32_t default_recv_ssrc() const {
    return default_unsignalled_ssrc_handler_.default_recv_ssrc();
  }
  webrtc::Call::BitrateConfig bitrate_config() const {
    return bitrate_config_;
  }

 private:
  // The voice channel when it is this system's own, else null.
  WebRtcVoiceMediaChannel* WebRtcVoiceChannel() const;
  std::vector<VideoCodecSettings> FilterSupportedCodecs(
      const std::vector<VideoCodecSettings>& mapped_codecs) const;
  bool ValidateSendSsrcAvailability(const StreamParams& sp) const;
  bool ValidateReceiveSsrcAvailability(const StreamParams& sp) const;
  void ConfigureReceiverRtp(webrtc::VideoReceiveStream::Config* config,
                            const StreamParams& sp) const;
  void DeleteReceiveStream(WebRtcVideoReceiveStream* stream);
  // Whether |ssrc| is one of a receive stream removed lately, whose late
  // packets must not bring up the default receive stream. Needs the stream
  // lock.
  bool IsEndedReceiveSsrc(uint32_t ssrc) const;
  void StartAllSendStreams();
  void StopAllSendStreams();
  void SetDscp(bool enable);
  bool SendRotationExtension() const;

  uint32_t rtcp_receiver_report_ssrc_;
  bool sending_;
  std::unique_ptr<webrtc::Call> call_;
  uint32_t default_send_ssrc_;

  DefaultUnsignalledSsrcHandler default_unsignalled_ssrc_handler_;
  UnsignalledSsrcHandler* unsignalled_ssrc_handler_;

  rtc::CriticalSection capturer_crit_;
  bool signal_cpu_adaptation_;
  std::map<uint32_t, VideoCapturer*> capturers_;

  rtc::CriticalSection stream_crit_;
  std::map<uint32_t, WebRtcVideoSendStream*> send_streams_;
  std::map<uint32_t, WebRtcVideoReceiveStream*> receive_streams_;
  std::set<uint32_t> send_ssrcs_;
  std::set<uint32_t> receive_ssrcs_;
  // The SSRCs (primary and RTX) of the receive streams removed last, the
  // oldest first; a signalled stream of one of them takes it out again.
  std::deque<uint32_t> ended_receive_ssrcs_;

  Settable<VideoCodecSettings> send_codec_;
  std::vector<VideoCodecSettings> negotiated_codecs_;
  std::vector<webrtc::RtpExtension> send_rtp_extensions_;

  VoiceMediaChannel* voice_channel_;
  const int voice_channel_id_;
  WebRtcVideoEncoderFactory* const external_encoder_factory_;
  WebRtcVideoDecoderFactory* const external_decoder_factory_;
  std::vector<VideoCodecSettings> recv_codecs_;
  std::vector<webrtc::RtpExtension> recv_rtp_extensions_;
  webrtc::Call::BitrateConfig bitrate_config_;
  VideoOptions options_;
};

}  // namespace cricket
