/*
 * Declares a channel that maps SSRCs, the ids of RTP streams, to numbered voice-engine channels.
 * Send and receive streams live in two separate maps, and one default engine channel, fixed at
 * construction, can serve a stream from each. Settings such as codec lists and wanted playout are
 * stored here as well as pushed to the engine, so they can be applied again after a pause or to a
 * stream added later. Packets travel both ways through the class: network data comes in by
 * OnPacketReceived and OnRtcpReceived, while the engine sends through the webrtc::Transport
 * methods.
 */
#pragma once

// The voice media channel: every send and receive stream carried by one
// voice-engine channel; the packet transport between those channels and
// the session layer; codecs, options, renderers, ringback, DTMF, volume,
// statistics and errors.

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "talk/media/base/audiorenderer.h"
#include "talk/media/base/mediachannel.h"
#include "talk/media/base/voicemediainfo.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/common_types.h"

namespace webrtc {
class AudioReceiveStream;
class AudioTransport;
class Call;
struct RtpExtension;
}  // namespace webrtc

namespace cricket {

class WebRtcVoiceEngine;
class RingbackStream;

// One stream's voice-engine channel, and the sink of its renderer.
class VoiceStreamChannel : public AudioRendererInterface::Sink {
 public:
  VoiceStreamChannel(int channel, webrtc::AudioTransport* transport);
  ~VoiceStreamChannel() override;

  void Start(AudioRendererInterface* renderer);
  void Stop();
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              int number_of_channels,
              size_t number_of_frames) override;
  void OnClose() override;
  int channel() const { return channel_; }

 private:
  const int channel_;
  webrtc::AudioTransport* const transport_;
  AudioRendererInterface* renderer_;
  rtc::CriticalSection lock_;
};

// Acts as the engine's transport itself, so an engine channel holding this pointer must stop
// sending before the object is destroyed.
class WebRtcVoiceMediaChannel : public VoiceMediaChannel,
                                public webrtc::Transport {
 public:
  // SEND_NOTHING must stay distinct from the other value, because sending() is defined as any
  // state but this one.
  enum SendFlags { SEND_NOTHING = 0, SEND_MICROPHONE = 2 };

  explicit WebRtcVoiceMediaChannel(WebRtcVoiceEngine* engine);
  ~WebRtcVoiceMediaChannel() override;

  // False when the default voice-engine channel could not be made.
  bool valid() const { return voe_channel_ != -1; }
  int voe_channel() const { return voe_channel_; }

  bool SetOptions(const AudioOptions& options) override;
  // Copies the whole option set, including which options are unset; `options` must not be null.
  bool GetOptions(AudioOptions* options) const override {
    *options = options_;
    return true;
  }
  // Registers just the codecs not known yet. A known codec arriving under another payload type
  // makes the whole list fail before anything changes.
  bool SetRecvCodecs(const std::vector<AudioCodec>& codecs) override;
  // Order matters: the first codec that the engine knows and that is neither telephone-event nor
  // comfort noise becomes the send codec, or RED wraps its primary.
  bool SetSendCodecs(const std::vector<AudioCodec>& codecs) override;
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) override;
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) override;
  bool SetPlayout(bool playout) override;
  bool PausePlayout();
  bool ResumePlayout();
  bool SetSend(bool send) override;
  bool PauseSend();
  bool ResumeSend();
  bool AddSendStream(const StreamParams& sp) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  bool AddRecvStream(const StreamParams& sp) override;
  bool RemoveRecvStream(uint32_t ssrc) override;
  bool SetRemoteRenderer(uint32_t ssrc,
                         AudioRendererInterface* renderer) override;
  bool SetLocalRenderer(uint32_t ssrc,
                        AudioRendererInterface* renderer) override;
  bool GetActiveStreams(std::vector<std::pair<uint32_t, int>>* actives) override;
  int GetOutputLevel() override;
  int GetTimeSinceLastTyping() override;
  void SetTypingDetectionParameters(int time_window,
                                    int cost_per_typing,
                                    int reporting_threshold,
                                    int penalty_decay,
                                    int type_event_delay) override;
  bool SetOutputScaling(uint32_t ssrc, double left, double right) override;
  bool GetOutputScaling(uint32_t ssrc, double* left, double* right) override;
  bool SetRingbackTone(const char* buf, int len) override;
  bool PlayRingbackTone(uint32_t ssrc, bool play, bool loop) override;
  // Follows the last list given to SetSendCodecs: true if it held telephone-event, even while no
  // send stream exists.
  bool CanInsertDtmf() override { return dtmf_allowed_; }
  bool InsertDtmf(uint32_t ssrc, int event, int duration, int flags) override;
  void OnPacketReceived(rtc::Buffer* packet,
                        const rtc::PacketTime& packet_time) override;
  void OnRtcpReceived(rtc::Buffer* packet,
                      const rtc::PacketTime& packet_time) override;
  // Has no effect here; readiness of the network changes no state of this class.
  void OnReadyToSend(bool) override {}
  bool MuteStream(uint32_t ssrc, bool on) override;
  // Before a send codec exists the value is stored and the call succeeds; SetSendCodecs applies it
  // afterwards.
  bool SetMaxSendBandwidth(int bps) override;
  bool GetStats(VoiceMediaInfo* info) override;
  void GetLastMediaError(uint32_t* ssrc,
                         VoiceMediaChannel::Error* error) override;
  int VoeChannelForSsrc(uint32_t ssrc) override;

  // webrtc::Transport: packets of the voice-engine channels go out through
  // the network interface.
  int SendPacket(int channel, const void* data, size_t len) override;
  int SendRTCPPacket(int channel, const void* data, size_t len) override;

  // The video side's call, for combined audio and video bandwidth
  // estimation: every receive stream gets an audio receive stream there.
  // Null detaches.
  void SetCall(webrtc::Call* call);
  webrtc::Call* call() const { return call_; }

  // For the engine.
  bool FindSsrc(int channel_num, uint32_t* ssrc);
  void OnError(uint32_t ssrc, int error);
  int GetReceiveChannelNum(uint32_t ssrc) const;
  int GetSendChannelNum(uint32_t ssrc) const;
  // Takes the receive lock to read send_, which is why that lock has to be mutable.
  bool sending() const {
    rtc::CritScope lock(&receive_channels_cs_);
    return send_ != SEND_NOTHING;
  }
  bool playout() const { return playout_; }
  static int ChannelErrorFromEngineError(int engine_error);

 private:
  typedef std::map<uint32_t, VoiceStreamChannel*> ChannelMap;

  WebRtcVoiceEngine* engine() { return engine_; }
  int GetLastEngineError();
  bool ConfigureSendChannel(int channel);
  bool ConfigureRecvChannel(int channel);
  bool DeleteChannel(int channel);
  bool ResetRecvCodecs(int channel);
  bool ChangePlayout(bool playout);
  bool ChangeSend(SendFlags send);
  bool ChangeSend(int channel, SendFlags send);
  bool SetPlayout(int channel, bool playout);
  bool IsDefaultChannel(int channel) const { return channel == voe_channel_; }
  // An unset option counts as false, so conference mode has to be asked for.
  bool InConferenceMode() const {
    return options_.conference_mode.GetWithDefaultIfUnset(false);
  }
  bool SetHeaderExtension(bool send, int channel,
                          const std::vector<RtpHeaderExtension>& extensions);
  bool SetChannelRecvRtpHeaderExtensions(
      int channel, const std::vector<RtpHeaderExtension>& extensions);
  bool SetChannelSendRtpHeaderExtensions(
      int channel, const std::vector<RtpHeaderExtension>& extensions);
  bool SetSendCodecs(int channel, const std::vector<AudioCodec>& codecs);
  bool SetSendCodec(int channel, const webrtc::CodecInst& send_codec);
  bool SetSendCodec(const webrtc::CodecInst& send_codec);
  void SetNack(int channel, bool nack_enabled);
  void SetNack(const ChannelMap& channels, bool nack_enabled);
  bool SetSendBitrateInternal(int bps);
  bool SetRecvCodecsInternal(const std::vector<AudioCodec>& new_codecs);
  void RecreateAudioReceiveStreams();
  void AddAudioReceiveStream(uint32_t ssrc);
  void RemoveAudioReceiveStream(uint32_t ssrc);
  bool FindRedPrimaryCodec(const AudioCodec& red_codec,
                           const std::vector<AudioCodec>& all_codecs,
                           webrtc::CodecInst* send_codec);

  WebRtcVoiceEngine* const engine_;
  // Set once at construction; -1 marks failure and makes valid() false.
  const int voe_channel_;
  std::unique_ptr<RingbackStream> ringback_tone_;
  std::set<int> ringback_channels_;
  // The last accepted list, against which SetRecvCodecs compares to find new codecs and changed
  // payload types.
  std::vector<AudioCodec> recv_codecs_;
  std::vector<AudioCodec> send_codecs_;
  // Null until a send codec has been applied. It keeps the negotiated rate, not the rate lowered
  // by a bandwidth limit.
  std::unique_ptr<webrtc::CodecInst> send_codec_;
  // Tells a limit that was never given from one given as 0; the value alone could not.
  bool send_bitrate_setting_;
  int send_bitrate_bps_;
  AudioOptions options_;
  bool dtmf_allowed_;
  // What the caller wants, while playout_ is what currently runs. Pausing changes the second and
  // leaves the first, so a resume knows whether to start again.
  bool desired_playout_;
  // Result of the last codec choice, shared by the send and receive channels.
  bool nack_enabled_;
  bool playout_;
  std::atomic<bool> typing_noise_detected_;  // set on engine threads
  SendFlags desired_send_;
  SendFlags send_;
  webrtc::Call* call_;
  ChannelMap send_channels_;
  std::vector<RtpHeaderExtension> send_extensions_;
  // Zero means no receive stream has taken the default channel. No stream can collide with that,
  // because AddRecvStream refuses SSRC 0.
  uint32_t default_receive_ssrc_;
  // Keyed by SSRC; GetStats walks it under receive_channels_cs_.
  ChannelMap receive_channels_;
  std::map<uint32_t, webrtc::AudioReceiveStream*> receive_streams_;
  std::map<uint32_t, StreamParams> receive_stream_params_;
  std::vector<RtpHeaderExtension> receive_extensions_;
  std::vector<webrtc::RtpExtension> recv_rtp_extensions_;
  mutable rtc::CriticalSection receive_channels_cs_;
  // Discards incoming RTP while RTCP still goes through.
  bool drop_receive_media_;
};

}  // namespace cricket
