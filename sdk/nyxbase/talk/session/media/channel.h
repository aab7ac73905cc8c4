#pragma once

// The session-layer channels: a BaseChannel joins one negotiated content to
// the network. It owns the content's media channel, binds the RTP (and,
// without multiplexing, RTCP) transport channel the session made, protects
// and unprotects with its SRTP filter, keys it from SDES or from DTLS, and
// tells RTP from RTCP and its own packets from a bundle's. The voice and
// video kinds apply codecs and options and report media errors.
//
// All state lives on the worker thread; the public operations are called
// from the signalling thread and run there synchronously. Media threads may
// send at any time: their packets move to the worker thread.

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "talk/media/base/streamparams.h"
#include "talk/session/media/bundlefilter.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/rtcpmuxfilter.h"
#include "talk/session/media/srtpfilter.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/transport.h"
#include "webrtc/ice/base/transportchannel.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {
class AudioFrameOutStream;
class EncodedFrameObserver;
}  // namespace webrtc

namespace cricket {

class AudioMonitor;
class AudioRendererInterface;
class BaseSession;
class ConnectionMonitor;
class MediaEngineInterface;
class VideoCapturer;
class VideoRenderer;
struct AudioInfo;
struct VideoMediaInfo;
struct VoiceMediaInfo;

// Answers the connection records of a channel's RTP transport.
class ConnectionStatsGetter {
 public:
  virtual ~ConnectionStatsGetter() {}
  virtual bool GetConnectionStats(ConnectionInfos* infos) = 0;
};

class BaseChannel : public rtc::MessageHandler,
                    public sigslot::has_slots<>,
                    public MediaChannel::NetworkInterface,
                    public ConnectionStatsGetter {
 public:
  // Messages the channels post to themselves.
  enum {
    MSG_RTPPACKET = 3,             // worker: an RTP packet from a media thread
    MSG_RTCPPACKET = 4,            // worker: likewise RTCP
    MSG_CHANNEL_ERROR = 5,         // signalling: SSRC and media error code
    MSG_READYTOSENDDATA = 6,       // signalling: data channels
    MSG_DATARECEIVED = 7,          // signalling: data channels
    MSG_FIRSTPACKETRECEIVED = 8,   // signalling: SignalFirstPacketReceived
    MSG_STREAMCLOSEDREMOTELY = 9,  // signalling: data channels
  };

  // The packets' size limits, either way.
  static const size_t kMinRtpPacketLen = 12;
  static const size_t kMinRtcpPacketLen = 4;
  static const size_t kMaxRtpPacketLen = 2048;

  BaseChannel(rtc::Thread* thread,
              MediaEngineInterface* media_engine,
              MediaChannel* channel,
              BaseSession* session,
              const std::string& content_name,
              bool rtcp,
              bool use_srtp);
  // With SRTP in use (the data channel's).
  BaseChannel(rtc::Thread* thread,
              MediaEngineInterface* media_engine,
              MediaChannel* channel,
              BaseSession* session,
              const std::string& content_name,
              bool rtcp);
  ~BaseChannel() override;

  // Binds the transport channels; on false the caller destroys the channel.
  bool Init();
  // Detaches from the media channel.
  void Deinit();

  rtc::Thread* worker_thread() const { return worker_thread_; }
  rtc::Thread* signaling_thread() const;
  BaseSession* session() const { return session_; }
  const std::string& content_name() const { return content_name_; }
  TransportChannel* transport_channel() const { return transport_channel_; }
  TransportChannel* rtcp_transport_channel() const {
    return rtcp_transport_channel_;
  }
  bool enabled() const { return enabled_; }
  bool writable() const { return writable_; }
  bool was_ever_writable() const { return was_ever_writable_; }
  bool secure() const { return srtp_filter_.IsActive(); }
  bool secure_dtls() const { return dtls_keyed_; }
  bool secure_required() const { return secure_required_; }
  bool use_srtp() const { return use_srtp_; }
  bool has_received_packet() const { return has_received_packet_; }
  bool rtcp_mux_active() const { return rtcp_mux_filter_.IsActive(); }
  const StreamParamsVec& local_streams() const { return local_streams_; }
  const StreamParamsVec& remote_streams() const { return remote_streams_; }
  MediaContentDirection local_content_direction() const {
    return local_content_direction_;
  }
  MediaContentDirection remote_content_direction() const {
    return remote_content_direction_;
  }

  // Always true; the step runs on the worker thread.
  bool Enable(bool enable);

  bool SetLocalContent(const MediaContentDescription* content,
                       ContentAction action,
                       std::string* error_desc);
  bool SetRemoteContent(const MediaContentDescription* content,
                        ContentAction action,
                        std::string* error_desc);
  bool ApplyLocalDescription(const SessionDescription* desc,
                             ContentAction action,
                             std::string* error_desc);
  bool ApplyRemoteDescription(const SessionDescription* desc,
                              ContentAction action,
                              std::string* error_desc);
  // Multiplexing for good; the RTCP transport goes.
  void ActivateRtcpMux();

  bool AddRecvStream(const StreamParams& sp);
  bool RemoveRecvStream(uint32_t ssrc);
  bool AddSendStream(const StreamParams& sp);
  bool RemoveSendStream(uint32_t ssrc);
  bool MuteStream(uint32_t ssrc, bool mute);

  virtual int StartRemoteAudioFrameCallback(
      const std::string& track_label,
      webrtc::AudioFrameOutStream* callback);
  virtual int StopRemoteAudioFrameCallback(
      const std::string& track_label,
      webrtc::AudioFrameOutStream* callback);
  virtual int StartLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback);
  virtual int StopLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback);
  // The SSRC of a track, remote streams first; 0 when none. Runs on the
  // worker thread: callers elsewhere invoke it there.
  virtual uint32_t SsrcByTrackId(const std::string& track_label);
  virtual bool SetSpeakerLoopback(bool enable, bool value);
  virtual MediaChannel* media_channel() const { return media_channel_; }

  // MediaChannel::NetworkInterface: any thread.
  bool SendPacket(rtc::Buffer* packet, int dscp) override;
  bool SendRtcp(rtc::Buffer* packet, int dscp) override;
  int SetOption(SocketType type, rtc::Socket::Option o, int val) override;

  // ConnectionStatsGetter
  bool GetConnectionStats(ConnectionInfos* infos) override;

  void OnMessage(rtc::Message* pmsg) override;

  // For the owners' tests and the data channel.
  SrtpFilter* srtp_filter() { return &srtp_filter_; }
  BundleFilter* bundle_filter() { return &bundle_filter_; }
  RtcpMuxFilter* rtcp_mux_filter() { return &rtcp_mux_filter_; }

  // (channel, RTCP side): keys could not be taken from DTLS. Worker thread.
  sigslot::signal2<BaseChannel*, bool> SignalDtlsSetupFailure;
  // After the first RTP packet arrived. Signalling thread.
  sigslot::signal1<BaseChannel*> SignalFirstPacketReceived;

 protected:
  virtual void OnChannelRead(TransportChannel* channel,
                             const char* data,
                             size_t len,
                             const rtc::PacketTime& packet_time,
                             int flags);
  virtual bool WantsPacket(bool rtcp, rtc::Buffer* packet);
  virtual bool MuteStream_w(uint32_t ssrc, bool mute);
  virtual bool ShouldSetupDtlsSrtp() const { return true; }
  virtual void ChangeState() = 0;
  virtual const ContentInfo* GetFirstContent(
      const SessionDescription* sdesc) = 0;
  virtual bool ApplyLocalContent(const MediaContentDescription* content,
                                 ContentAction action,
                                 std::string* error_desc) = 0;
  virtual bool ApplyRemoteContent(const MediaContentDescription* content,
                                  ContentAction action,
                                  std::string* error_desc) = 0;
  virtual void GetSrtpCiphers(std::vector<std::string>* ciphers) const = 0;
  virtual void OnConnectionMonitorUpdate(
      ConnectionMonitor* monitor,
      const std::vector<ConnectionInfo>& infos) = 0;

  // The steps every kind shares.
  bool ApplyBaseLocalContent(const MediaContentDescription* content,
                             ContentAction action,
                             std::string* error_desc);
  bool ApplyBaseRemoteContent(const MediaContentDescription* content,
                              ContentAction action,
                              std::string* error_desc);
  bool IsReadyToReceive() const;
  bool IsReadyToSend() const;
  void EnableMedia_w();
  void DisableMedia_w();
  MediaEngineInterface* media_engine() const { return media_engine_; }
  void set_local_content_direction(MediaContentDirection d) {
    local_content_direction_ = d;
  }
  void set_remote_content_direction(MediaContentDirection d) {
    remote_content_direction_ = d;
  }
  // The packet path from its second step, on the worker thread.
  bool SendPacket(bool rtcp, rtc::Buffer* packet, int dscp);
  void HandlePacket(bool rtcp,
                    rtc::Buffer* packet,
                    const rtc::PacketTime& packet_time);
  void ChannelWritable_w();
  void ChannelNotWritable_w();

  // Reconciles the streams with a content's (the SCTP data channel runs
  // this alone, without the rest of the common step).
  bool UpdateLocalStreams_w(const StreamParamsVec& streams,
                            ContentAction action,
                            std::string* error_desc);
  bool UpdateRemoteStreams_w(const StreamParamsVec& streams,
                             ContentAction action,
                             std::string* error_desc);

 private:
  void SetTransportChannel_w(TransportChannel* channel, int component);
  void ConnectToTransportChannel(TransportChannel* tc);
  void DisconnectFromTransportChannel(TransportChannel* tc);
  void OnWritableState(TransportChannel* channel);
  void OnReadyToSend(TransportChannel* channel);
  void SetReadyToSend(TransportChannel* channel, bool ready);
  bool SetupDtlsSrtp(bool rtcp_channel);
  bool SetSrtp_w(const std::vector<CryptoParams>& params,
                 ContentAction action,
                 ContentSource src,
                 std::string* error_desc);
  bool SetRtcpMux_w(bool enable,
                    ContentAction action,
                    ContentSource src,
                    std::string* error_desc);
  void DestroyRtcpTransport_w();
  bool AddRecvStream_w(const StreamParams& sp);
  bool RemoveRecvStream_w(uint32_t ssrc);
  void FlushRtcpMessages();

  rtc::Thread* const worker_thread_;
  MediaEngineInterface* const media_engine_;
  BaseSession* const session_;
  MediaChannel* const media_channel_;
  StreamParamsVec local_streams_;
  StreamParamsVec remote_streams_;
  const std::string content_name_;
  const bool rtcp_;
  const bool use_srtp_;
  TransportChannel* transport_channel_ = nullptr;
  TransportChannel* rtcp_transport_channel_ = nullptr;
  SrtpFilter srtp_filter_;
  RtcpMuxFilter rtcp_mux_filter_;
  BundleFilter bundle_filter_;
  bool enabled_ = false;
  bool writable_ = false;
  bool rtp_ready_to_send_ = false;
  bool rtcp_ready_to_send_ = false;
  bool was_ever_writable_ = false;
  MediaContentDirection local_content_direction_ = MD_INACTIVE;
  MediaContentDirection remote_content_direction_ = MD_INACTIVE;
  bool has_received_packet_ = false;
  bool dtls_keyed_ = false;
  bool secure_required_ = false;
};

// The payload of MSG_CHANNEL_ERROR.
struct MediaErrorMessageData : public rtc::MessageData {
  MediaErrorMessageData(uint32_t s, int e) : ssrc(s), error(e) {}
  uint32_t ssrc;
  int error;
};

class VoiceChannel : public BaseChannel {
 public:
  VoiceChannel(rtc::Thread* thread,
               MediaEngineInterface* media_engine,
               VoiceMediaChannel* channel,
               BaseSession* session,
               const std::string& content_name,
               bool rtcp,
               bool use_srtp);
  ~VoiceChannel() override;
  bool Init();

  VoiceMediaChannel* media_channel() const override {
    return static_cast<VoiceMediaChannel*>(BaseChannel::media_channel());
  }

  bool SetRemoteRenderer(uint32_t ssrc, AudioRendererInterface* renderer);
  bool SetLocalRenderer(uint32_t ssrc, AudioRendererInterface* renderer);
  bool CanInsertDtmf();
  bool InsertDtmf(uint32_t ssrc, int event_code, int duration, int flags);
  bool SetOutputScaling(uint32_t ssrc, double left, double right);
  bool GetStats(VoiceMediaInfo* stats);
  bool SetChannelOptions(const AudioOptions& options);

  // Reports every |cms| ms (at least 100) on the calling thread.
  void StartAudioMonitor(int cms);
  void StopAudioMonitor();
  bool IsAudioMonitorRunning() const;
  // Worker thread, no invoke.
  int GetOutputLevel_w();
  int GetInputLevel_w();
  void GetActiveStreams_w(std::vector<std::pair<uint32_t, int>>* actives);

  sigslot::signal2<VoiceChannel*, const AudioInfo&> SignalAudioMonitor;
  sigslot::signal3<VoiceChannel*, uint32_t, VoiceMediaChannel::Error>
      SignalMediaError;

  void OnMessage(rtc::Message* pmsg) override;

  // The voice media channel's codes for SRTP failures.
  static int SrtpErrorCode(SrtpFilter::Mode mode, SrtpFilter::Error error);

 protected:
  void ChangeState() override;
  const ContentInfo* GetFirstContent(const SessionDescription* sdesc) override;
  bool ApplyLocalContent(const MediaContentDescription* content,
                         ContentAction action,
                         std::string* error_desc) override;
  bool ApplyRemoteContent(const MediaContentDescription* content,
                          ContentAction action,
                          std::string* error_desc) override;
  void GetSrtpCiphers(std::vector<std::string>* ciphers) const override;
  void OnConnectionMonitorUpdate(
      ConnectionMonitor* monitor,
      const std::vector<ConnectionInfo>& infos) override;
  // No part of the system starts a media monitor.
  virtual void OnMediaMonitorUpdate(void* monitor, const VoiceMediaInfo& info);

 private:
  void OnAudioMonitorUpdate(AudioMonitor* monitor, const AudioInfo& info);
  void OnVoiceChannelError(uint32_t ssrc, VoiceMediaChannel::Error error);
  void OnSrtpError(uint32_t ssrc,
                   SrtpFilter::Mode mode,
                   SrtpFilter::Error error);
  void ReportLastMediaError();

  std::unique_ptr<AudioMonitor> audio_monitor_;
};

class VideoChannel : public BaseChannel {
 public:
  VideoChannel(rtc::Thread* thread,
               MediaEngineInterface* media_engine,
               VideoMediaChannel* channel,
               BaseSession* session,
               const std::string& content_name,
               bool rtcp,
               bool use_srtp);
  ~VideoChannel() override;
  bool Init();

  VideoMediaChannel* media_channel() const override {
    return static_cast<VideoMediaChannel*>(BaseChannel::media_channel());
  }

  bool SetRenderer(uint32_t ssrc, VideoRenderer* renderer);
  bool SetCapturer(uint32_t ssrc, VideoCapturer* capturer);
  bool GetStats(VideoMediaInfo* stats);
  bool SetChannelOptions(const VideoOptions& options);
  // The track's encoded frames to |callback|; false for an unknown track.
  bool RegisterVideoEncodedCallback(const std::string& track_label,
                                    webrtc::EncodedFrameObserver* callback,
                                    bool continue_decoding);
  // 0 or -1. An unknown track label answers -1 without reaching the media
  // channel.
  int SetMinMaxBitrate(const std::string& track_label,
                       int min_bitrate_bps,
                       int max_bitrate_bps,
                       bool apply);
  // The media channel's answer, from the worker thread.
  bool SetVideoChannelFlags(bool first, bool second);

  sigslot::signal3<VideoChannel*, uint32_t, VideoMediaChannel::Error>
      SignalMediaError;

  void OnMessage(rtc::Message* pmsg) override;

  static int SrtpErrorCode(SrtpFilter::Mode mode, SrtpFilter::Error error);

 protected:
  void ChangeState() override;
  const ContentInfo* GetFirstContent(const SessionDescription* sdesc) override;
  bool ApplyLocalContent(const MediaContentDescription* content,
                         ContentAction action,
                         std::string* error_desc) override;
  bool ApplyRemoteContent(const MediaContentDescription* content,
                          ContentAction action,
                          std::string* error_desc) override;
  void GetSrtpCiphers(std::vector<std::string>* ciphers) const override;
  void OnConnectionMonitorUpdate(
      ConnectionMonitor* monitor,
      const std::vector<ConnectionInfo>& infos) override;
  virtual void OnMediaMonitorUpdate(void* monitor, const VideoMediaInfo& info);
  virtual void OnScreencastWindowEvent(uint32_t ssrc, int event);
  virtual void OnStateChange(VideoCapturer* capturer, int ev);

 private:
  void OnVideoChannelError(uint32_t ssrc, VideoMediaChannel::Error error);
  void OnSrtpError(uint32_t ssrc,
                   SrtpFilter::Mode mode,
                   SrtpFilter::Error error);
};

}  // namespace cricket
