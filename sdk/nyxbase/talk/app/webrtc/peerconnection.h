/*
 * Declares the class that turns application calls into work for a negotiation session and turns
 * what happens there into events for an observer. Construction only ties the object to its
 * factory; Initialize supplies the configuration and the observer and can fail, so it has to
 * succeed before other calls. Descriptions are then created, applied locally or remotely, and
 * exchanged by the application, with results delivered through observer objects rather than return
 * values. Stream and ICE callbacks come in through the two observer bases, and the four state
 * fields hold what the state getters return. Close ends the call before the last reference is
 * dropped.
 */
#pragma once

// One media connection with one remote end: owns its port allocator, the
// negotiation session, the stream signalling and handlers and the
// statistics collector, and tells one observer what happens. Lives on the
// factory's signalling thread; the application holds it through a proxy.

#include <memory>
#include <string>

#include "talk/app/webrtc/iceservers.h"
#include "talk/app/webrtc/mediastreamsignaling.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "talk/app/webrtc/webrtcsession.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
class PortAllocator;
class VoiceChannel;
struct AudioInfo;
}  // namespace cricket

namespace webrtc {

// Forward declarations suffice because this header holds these types only by pointer or reference.
// The unique_ptr members need the complete types where they are destroyed, so the destructor must
// stay out of line.
class PeerConnectionFactory;
class SessionStatsSource;
class StatsCollector;
class StreamHandlerSet;

class PeerConnection : public PeerConnectionInterface,
                       public StreamSignalingObserver,
                       public IceObserver,
                       public rtc::MessageHandler,
                       public sigslot::has_slots<> {
 public:
  explicit PeerConnection(PeerConnectionFactory* factory);

  // |identity_service| (may be null) is taken in every case.
  bool Initialize(const RTCConfiguration& configuration,
                  const MediaConstraintsInterface* constraints,
                  PortAllocatorFactoryInterface* allocator_factory,
                  DtlsIdentityServiceInterface* identity_service,
                  PeerConnectionObserver* observer);

  rtc::scoped_refptr<StreamCollectionInterface> GetLocalStreams() override;
  rtc::scoped_refptr<StreamCollectionInterface> GetRemoteStreams() override;
  bool AddLocalStream(MediaStreamInterface* stream) override;
  void RemoveLocalStream(MediaStreamInterface* stream) override;
  rtc::scoped_refptr<DtmfSenderInterface> CreateDtmfSender(
      AudioTrackInterface* track) override;
  // The reports arrive later through the observer's OnComplete; the return value only tells
  // whether the request was taken. A null track asks about the whole connection: the call test
  // gets candidate pairs, certificates, data channels and SSRC reports that way.
  bool GetStats(StatsObserver* observer,
                MediaStreamTrackInterface* track,
                StatsOutputLevel level) override;
  // A null config is accepted. A channel created before the first offer gets its content into that
  // offer: with one audio and one video track, the call test finds three contents in the BUNDLE
  // group.
  rtc::scoped_refptr<DataChannelInterface> CreateDataChannel(
      const std::string& label,
      const DataChannelInit* config) override;
  const SessionDescriptionInterface* local_description() const override;
  const SessionDescriptionInterface* remote_description() const override;
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const OfferAnswerOptions& options) override;
  // Only produces a description for the observer; nothing takes effect until it is passed to
  // SetLocalDescription. Null constraints are accepted.
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const MediaConstraintsInterface* constraints) override;
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const MediaConstraintsInterface* constraints) override;
  // The caller gives up |desc|; the call test passes a released pointer. Gathering goes on after
  // success is reported, so for a remote end that takes no trickled candidates, wait for gathering
  // state 2 before serialising local_description().
  void SetLocalDescription(SetSessionDescriptionObserver* observer,
                           SessionDescriptionInterface* desc) override;
  void SetRemoteDescription(SetSessionDescriptionObserver* observer,
                            SessionDescriptionInterface* desc) override;
  bool UpdateIceServers(const IceServers& servers,
                        const MediaConstraintsInterface* constraints) override;
  bool AddRemoteCandidate(const IceCandidateInterface* candidate) override;
  void DiscardHeldCandidates() override;
  void RegisterMetricsObserver(MetricsObserverInterface* observer) override;
  SignalingState GetSignalingState() override { return signaling_state_; }
  IceState GetIceState() override { return ice_state_; }
  IceConnectionState GetIceConnectionState() override {
    return ice_connection_state_;
  }
  IceGatheringState GetIceGatheringState() override {
    return ice_gathering_state_;
  }
  // The observer hears of this before the call returns: the call test expects ICE connection state
  // 6 first, then signalling state 5.
  void Close() override;

  void DisConnectTransportChannels() override;
  // Returns 0 on success, also when already enabled. A second enable must not start a second
  // series of reports: the loopback test expects more than 300 ms between reports due every 500
  // ms.
  int EnableAudioLevelMonitor(bool enable) override;
  // A null callback unregisters the track's earlier one; an empty track id is refused with false.
  // Frames arrive on the encoder's thread, so the callback must be thread-safe.
  bool RegisterVideoEncodedCallback(const std::string& track_id,
                                    EncodedFrameObserver* callback,
                                    bool continue_decoding) override;
  // Returns 0 on success. An empty track id selects the mix of all remote audio. Stop with the
  // same id and participant before the participant is destroyed.
  int StartRemoteAudioFrameCallback(const std::string& track_id,
                                    MixerParticipant* participant) override;
  int StopRemoteAudioFrameCallback(const std::string& track_id,
                                   MixerParticipant* participant) override;
  int StartLocalAudioFrameCallback(MixerParticipant* participant) override;
  int StopLocalAudioFrameCallback(MixerParticipant* participant) override;
  // Returns 0 when the range is accepted, and -1 for an unknown track or when there is no video
  // channel.
  int SetVideoBitrateRange(const std::string& track_id,
                           int min_bitrate_kbps,
                           int max_bitrate_kbps,
                           bool apply) override;
  bool SetVideoChannelFlags(bool first, bool second) override;

  // A new configuration: the ICE transports type is applied; servers other
  // than those in use are refused, since the allocator keeps the ones it
  // was made with.
  virtual bool UpdateIce(const RTCConfiguration& configuration);

  // These three pointers stay owned by this object. Use the session on the signalling thread, as
  // the call test does by invoking there first.
  WebRtcSession* session() { return session_.get(); }
  cricket::PortAllocator* port_allocator() { return port_allocator_.get(); }
  StatsCollector* stats() { return stats_.get(); }

  // StreamSignalingObserver.
  void OnRemoteStreamAdded(MediaStreamInterface* stream) override;
  void OnRemoteStreamRemoved(MediaStreamInterface* stream) override;
  void OnDataChannelAdded(DataChannel* channel) override;
  void OnRemoteAudioTrackAdded(MediaStreamInterface* stream,
                               AudioTrackInterface* track,
                               uint32_t ssrc) override;
  void OnRemoteVideoTrackAdded(MediaStreamInterface* stream,
                               VideoTrackInterface* track,
                               uint32_t ssrc) override;
  void OnRemoteAudioTrackRemoved(MediaStreamInterface* stream,
                                 AudioTrackInterface* track) override;
  void OnRemoteVideoTrackRemoved(MediaStreamInterface* stream,
                                 VideoTrackInterface* track) override;
  void OnLocalAudioTrackAdded(MediaStreamInterface* stream,
                              AudioTrackInterface* track,
                              uint32_t ssrc) override;
  void OnLocalVideoTrackAdded(MediaStreamInterface* stream,
                              VideoTrackInterface* track,
                              uint32_t ssrc) override;
  // Removal comes in two forms: by stream label and track id, for when no objects are at hand, and
  // by the objects themselves.
  void OnLocalAudioTrackRemoved(const std::string& stream_label,
                                const std::string& track_id,
                                uint32_t ssrc) override;
  void OnLocalAudioTrackRemoved(MediaStreamInterface* stream,
                                AudioTrackInterface* track,
                                uint32_t ssrc) override;
  void OnLocalVideoTrackRemoved(const std::string& stream_label,
                                const std::string& track_id) override;
  void OnLocalVideoTrackRemoved(MediaStreamInterface* stream,
                                VideoTrackInterface* track) override;
  void OnLocalStreamRemoved(MediaStreamInterface* stream) override;

  // IceObserver.
  void OnIceConnectionChange(int new_state) override;
  void OnIceGatheringChange(int new_state) override;
  void OnIceCandidate(const IceCandidateInterface* candidate) override;
  void OnIceComplete() override;
  void OnIceConnectionReceivingChange(bool receiving) override;

  // Runs work queued to this object on an rtc::Thread, on the thread it was posted to.
  void OnMessage(rtc::Message* msg) override;

 protected:
  // Protected because lifetime is reference counted: the last release destroys the object, not a
  // direct delete.
  ~PeerConnection() override;

 private:
  void OnSessionStateChange(cricket::BaseSession* session,
                            cricket::BaseSession::State state);
  void OnAudioMonitor(cricket::VoiceChannel* channel,
                      const cricket::AudioInfo& info);
  void ApplyDescription(bool local, SetSessionDescriptionObserver* observer,
                        SessionDescriptionInterface* desc);
  void PostSetSessionDescriptionFailure(SetSessionDescriptionObserver* observer,
                                        const std::string& error);
  rtc::Thread* signaling_thread() const;

  // The reference keeps the factory alive as long as this connection. Being declared first, it is
  // released after the members below.
  rtc::scoped_refptr<PeerConnectionFactory> factory_;
  // Not owned: the application's observer must stay valid while events can still arrive.
  PeerConnectionObserver* observer_ = nullptr;
  MetricsObserverInterface* metrics_observer_ = nullptr;
  SignalingState signaling_state_ = kStable;
  IceState ice_state_ = kIceNew;
  IceConnectionState ice_connection_state_ = kIceConnectionNew;
  IceGatheringState ice_gathering_state_ = kIceGatheringNew;
  // Order matters from here to stats_: members are destroyed in reverse, so unless reset earlier,
  // the collector goes first and the allocator outlives the session.
  std::unique_ptr<cricket::PortAllocator> port_allocator_;
  std::unique_ptr<WebRtcSession> session_;
  std::unique_ptr<MediaStreamSignaling> mediastream_signaling_;
  std::unique_ptr<StreamHandlerSet> stream_handler_container_;
  std::unique_ptr<SessionStatsSource> stats_source_;
  std::unique_ptr<StatsCollector> stats_;
  // The servers the allocator was made with, for UpdateIce.
  StunConfigurations stun_config_;
  TurnConfigurations turn_config_;
};

}  // namespace webrtc
