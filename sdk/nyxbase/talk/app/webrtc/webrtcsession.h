#pragma once

// The negotiation session under one peer connection: it keeps the local
// and remote descriptions, creates the voice, video and data channels when
// an offer is applied, pushes transport and media descriptions down, hands
// remote candidates to the transports, reports ICE states and local
// candidates, and is the provider through which tracks, DTMF senders and
// data channels reach the channels. Everything runs on the signalling
// thread; the channels send their own work to the worker thread.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/datachannel.h"
#include "talk/app/webrtc/dtmfsender.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/mediastreamprovider.h"
#include "talk/app/webrtc/mediastreamsignaling.h"
#include "talk/app/webrtc/webrtcsession_states.h"
#include "talk/app/webrtc/webrtcsessiondescriptionfactory.h"
#include "talk/media/base/audiooptions.h"
#include "talk/media/base/videooptions.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/sslstreamadapter.h"
#include "webrtc/ice/base/session.h"

namespace cricket {
class BaseChannel;
class ChannelManager;
class DataChannel;
class PortAllocator;
class VideoChannel;
class VoiceChannel;
struct ReceiveDataParams;
}  // namespace cricket

namespace webrtc {

class DtlsIdentityServiceInterface;
class MediaConstraintsInterface;
class MetricsObserverInterface;

// What the peer connection hears of ICE.
class IceObserver {
 public:
  IceObserver() {}
  // 0 new, 1 checking, 2 connected, 3 completed, 4 failed, 5 disconnected.
  virtual void OnIceConnectionChange(int /*new_state*/) {}
  // 1 gathering, 2 complete.
  virtual void OnIceGatheringChange(int /*new_state*/) {}
  // A new local candidate; not owned beyond the call.
  virtual void OnIceCandidate(const IceCandidateInterface* /*candidate*/) {}
  virtual void OnIceComplete() {}
  virtual void OnIceConnectionReceivingChange(bool /*receiving*/) {}

 protected:
  virtual ~IceObserver() {}

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(IceObserver);
};

// The peer-connection factory's options as the session reads them.
struct WebRtcSessionFactoryOptions {
  bool disable_encryption = false;
  bool disable_sctp_data_channels = false;
  rtc::SSLProtocolVersion ssl_max_version = rtc::SSL_PROTOCOL_TLS_12;
};

// The parts of the peer connection's configuration the session reads.
struct WebRtcSessionConfiguration {
  // 0 none, 1 relay, 2 no host, 3 all.
  int ice_transports_type = 3;
  // 1 max-bundle.
  int bundle_policy = 0;
  // 1 require.
  int rtcp_mux_policy = 0;
  int audio_jitter_buffer_max_packets = 50;
  bool audio_jitter_buffer_fast_accelerate = false;
};

// Per content name: what the transport under it reports.
struct SessionStats {
  // Content name to the name of the transport carrying it.
  std::map<std::string, std::string> proxy_to_transport;
  // Transport name to its statistics.
  std::map<std::string, cricket::TransportStats> transport_stats;
};

class WebRtcSession : public cricket::BaseSession,
                      public AudioProviderInterface,
                      public DataChannelFactory,
                      public VideoProviderInterface,
                      public DtmfProviderInterface,
                      public DataChannelProviderInterface,
                      public DescriptionFactorySession {
 public:
  enum IceConnectionState {
    kIceConnectionNew = 0,
    kIceConnectionChecking = 1,
    kIceConnectionConnected = 2,
    kIceConnectionCompleted = 3,
    kIceConnectionFailed = 4,
    kIceConnectionDisconnected = 5,
  };
  enum IceGatheringState {
    kIceGatheringGathering = 1,
    kIceGatheringComplete = 2,
  };

  WebRtcSession(cricket::ChannelManager* channel_manager,
                rtc::Thread* signaling_thread,
                rtc::Thread* worker_thread,
                cricket::PortAllocator* port_allocator,
                MediaStreamSignaling* mediastream_signaling);
  ~WebRtcSession() override;

  // |identity_service| may be null and is owned from here on. Always
  // true: unknown or unreadable constraints leave defaults in place.
  bool Initialize(const WebRtcSessionFactoryOptions& options,
                  const MediaConstraintsInterface* constraints,
                  DtlsIdentityServiceInterface* identity_service,
                  const WebRtcSessionConfiguration& config);
  // Removes every channel; no description is applied afterwards.
  void Terminate();

  void RegisterIceObserver(IceObserver* observer) { ice_observer_ = observer; }
  void SetMetricsObserver(MetricsObserverInterface* observer) {
    metrics_observer_ = observer;
  }

  virtual cricket::VoiceChannel* voice_channel() { return voice_channel_; }
  virtual cricket::VideoChannel* video_channel() { return video_channel_; }
  virtual cricket::DataChannel* data_channel() { return data_channel_; }
  virtual MediaStreamSignaling* mediastream_signaling() {
    return mediastream_signaling_;
  }
  // 0 none, 1 RTP data channels, 2 SCTP data channels.
  int data_channel_type() const { return data_channel_type_; }
  bool dtls_enabled() const { return dtls_enabled_; }
  int ice_connection_state() const { return ice_connection_state_; }
  bool ice_connection_receiving() const { return ice_connection_receiving_; }
  const cricket::AudioOptions& audio_options() const { return audio_options_; }
  const cricket::VideoOptions& video_options() const { return video_options_; }
  WebRtcSessionDescriptionFactory* description_factory() {
    return webrtc_session_desc_factory_.get();
  }

  // Results reach |observer| later on the signalling thread.
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const OfferAnswerOptions& options);
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const MediaConstraintsInterface* constraints);

  // Both take |desc| over in every case. |err_desc| may be null.
  bool SetLocalDescription(SessionDescriptionInterface* desc,
                           std::string* err_desc);
  bool SetRemoteDescription(SessionDescriptionInterface* desc,
                            std::string* err_desc);
  const SessionDescriptionInterface* local_description() const override {
    return local_desc_.get();
  }
  const SessionDescriptionInterface* remote_description() const override {
    return remote_desc_.get();
  }
  bool IceRestartPending() const override { return ice_restart_latch_.Get(); }
  void ResetIceRestartLatch() override { ice_restart_latch_.Reset(); }
  // 0 client, 1 server.
  bool GetSslRole(int* role) override;
  bool GetSslRole(rtc::SSLRole* role);

  bool ProcessIceMessage(const IceCandidateInterface* candidate);
  bool SetIceTransports(int type);
  // Forgets the remote candidates that wait, and those of the stored
  // remote description; nothing reaches the transports.
  void DiscardSavedCandidates();
  size_t saved_candidate_count() const { return saved_candidates_.size(); }

  virtual bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id);
  virtual bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id);
  virtual bool GetTransportStats(SessionStats* stats);

  void DisConnectTransportChannels();
  void SetVideoBitrateParams(int min_bitrate, int max_bitrate);

  // AudioProviderInterface.
  void SetAudioPlayout(uint32_t ssrc,
                       bool enable,
                       cricket::AudioRenderer* renderer) override;
  void SetAudioSend(uint32_t ssrc,
                    bool enable,
                    const cricket::AudioOptions& options,
                    cricket::AudioRenderer* renderer) override;
  void SetAudioPlayoutVolume(uint32_t ssrc, double volume) override;

  // DataChannelFactory.
  rtc::scoped_refptr<DataChannel> CreateDataChannel(
      const std::string& label,
      const DataChannelConfig* config) override;

  // VideoProviderInterface.
  bool SetCaptureDevice(uint32_t ssrc, cricket::VideoCapturer* camera) override;
  void SetVideoPlayout(uint32_t ssrc,
                       bool enable,
                       cricket::VideoRenderer* renderer) override;
  void SetVideoSend(uint32_t ssrc,
                    bool enable,
                    const cricket::VideoOptions* options) override;

  // DtmfProviderInterface.
  bool CanInsertDtmf(const std::string& track_id) override;
  bool InsertDtmf(const std::string& track_id, int code, int duration) override;
  sigslot::signal0<>* GetOnDestroyedSignal() override;

  // DataChannelProviderInterface.
  bool SendData(const SendParams& params,
                const rtc::Buffer& payload,
                SendOutcome* outcome) override;
  bool ConnectDataChannel(DataChannel* webrtc_data_channel) override;
  void DisconnectDataChannel(DataChannel* webrtc_data_channel) override;
  void AddDataChannelStreams(int sid) override;
  void RemoveDataChannelStreams(int sid) override;
  bool ReadyToSendData() const override;

  // From the description factory; the session keeps its own reference.
  void OnIdentityReady(rtc::SSLIdentity* identity);

  sigslot::signal0<> SignalVoiceChannelDestroyed;
  sigslot::signal0<> SignalVideoChannelDestroyed;
  sigslot::signal0<> SignalDataChannelDestroyed;

 protected:
  // Transport events of the base session, on the signalling thread.
  void OnTransportRequestSignaling(cricket::Transport* transport) override;
  void OnTransportConnecting(cricket::Transport* transport) override;
  void OnTransportWritable(cricket::Transport* transport) override;
  void OnTransportReadable(cricket::Transport*) override {}
  void OnTransportReceiving(cricket::Transport* transport) override;
  void OnTransportCompleted(cricket::Transport* transport) override;
  void OnTransportFailed(cricket::Transport* transport) override;
  void OnTransportProxyCandidatesReady(
      cricket::TransportProxy* proxy,
      const std::vector<cricket::Candidate>& candidates) override;
  void OnCandidatesAllocationDone() override;

 private:
  bool ValidateDescription(const SessionDescriptionInterface* desc,
                           DescriptionSource source,
                           std::string* err_desc);
  bool Refuse(DescriptionSource source,
              const std::string& type,
              const std::string& reason,
              std::string* err_desc);
  bool UpdateSessionState(NegotiationAction action,
                          DescriptionSource source,
                          std::string* err_desc);
  bool PushdownMediaDescription(cricket::ContentAction action,
                                cricket::ContentSource source,
                                std::string* err);
  void RemoveUnusedChannels(const cricket::SessionDescription* desc);
  void EnableChannels();
  bool CreateChannels(const cricket::SessionDescription* desc);
  bool CreateVoiceChannel(const cricket::ContentInfo* content);
  bool CreateVideoChannel(const cricket::ContentInfo* content);
  bool CreateDataChannel(const cricket::ContentInfo* content);
  void OnDtlsSetupFailure(cricket::BaseChannel*, bool rtcp);
  void OnSctpStreamClosedRemotely(uint32_t sid);
  void OnDataChannelMessageReceived(cricket::DataChannel* channel,
                                    const cricket::ReceiveDataParams& params,
                                    const rtc::Buffer& payload);
  bool FindDtmfSsrc(const std::string& track_id, uint32_t* send_ssrc);
  void CopySavedCandidates(SessionDescriptionInterface* dest);

  bool ReadyToUseRemoteCandidate(const IceCandidateInterface* candidate,
                                 const SessionDescriptionInterface* remote,
                                 bool* valid);
  enum CandidateUse { kCandidateUsed, kCandidateRefused, kCandidateBadIndex };
  CandidateUse UseRemoteCandidateInSession(
      const IceCandidateInterface* candidate);
  bool UseCandidatesInSessionDescription(
      const SessionDescriptionInterface* remote);
  void ProcessNewLocalCandidate(
      const std::string& content_name,
      const std::vector<cricket::Candidate>& candidates);
  void SetIceConnectionState(int state);
  void ReportTransportStats(cricket::Transport* transport);

  cricket::VoiceChannel* voice_channel_ = nullptr;
  cricket::VideoChannel* video_channel_ = nullptr;
  cricket::DataChannel* data_channel_ = nullptr;
  cricket::ChannelManager* const channel_manager_;
  MediaStreamSignaling* const mediastream_signaling_;
  cricket::PortAllocator* const port_allocator_;
  IceObserver* ice_observer_ = nullptr;
  int ice_connection_state_ = kIceConnectionNew;
  bool ice_connection_receiving_ = true;
  std::unique_ptr<SessionDescriptionInterface> local_desc_;
  std::unique_ptr<SessionDescriptionInterface> remote_desc_;
  std::vector<std::unique_ptr<JsepIceCandidate>> saved_candidates_;
  bool dtls_enabled_ = false;
  int data_channel_type_ = 0;
  IceRestartAnswerLatch ice_restart_latch_;
  std::unique_ptr<WebRtcSessionDescriptionFactory> webrtc_session_desc_factory_;
  cricket::AudioOptions audio_options_;
  cricket::VideoOptions video_options_;
  MetricsObserverInterface* metrics_observer_ = nullptr;
  int bundle_policy_ = 0;
  int rtcp_mux_policy_ = 0;
  // The identity handed to the transports; they keep a plain pointer.
  std::unique_ptr<rtc::SSLIdentity> identity_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WebRtcSession);
};

}  // namespace webrtc
