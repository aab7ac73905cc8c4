#include "talk/app/webrtc/peerconnection.h"

#include <limits>
#include <utility>
#include <vector>

#include "talk/app/webrtc/datachannel.h"
#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/dtmfsender.h"
#include "talk/app/webrtc/mediastreamhandler.h"
#include "talk/app/webrtc/peerconnectionfactory.h"
#include "talk/app/webrtc/peerconnectionproxy.h"
#include "talk/app/webrtc/portallocatorfactory.h"
#include "talk/app/webrtc/sessionstatssource.h"
#include "talk/app/webrtc/statscollector.h"
#include "talk/session/media/audiomonitor.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/portallocator.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/channel.h"

namespace webrtc {
namespace {

enum {
  MSG_SET_SESSIONDESCRIPTION_SUCCESS = 0,
  MSG_SET_SESSIONDESCRIPTION_FAILED = 1,
  MSG_GETSTATS = 2,
};

struct SetSessionDescriptionMsg : public rtc::MessageData {
  SetSessionDescriptionMsg(SetSessionDescriptionObserver* observer,
                           const std::string& error)
      : observer(observer), error(error) {}
  rtc::scoped_refptr<SetSessionDescriptionObserver> observer;
  std::string error;
};

struct GetStatsMsg : public rtc::MessageData {
  GetStatsMsg(StatsObserver* observer, MediaStreamTrackInterface* track)
      : observer(observer), track(track) {}
  rtc::scoped_refptr<StatsObserver> observer;
  rtc::scoped_refptr<MediaStreamTrackInterface> track;
};

// Port allocator flags set on every connection: IPv6, shared ICE
// credentials and one shared socket.
const uint32_t kAllocatorFlags = cricket::PORTALLOCATOR_ENABLE_IPV6 |
                                 cricket::PORTALLOCATOR_ENABLE_SHARED_UFRAG |
                                 cricket::PORTALLOCATOR_ENABLE_SHARED_SOCKET;
const uint32_t kAllocatorStepDelayMs = 50;
const int kAudioMonitorPeriodMs = 500;
const char kInternalConstraintIPv6[] = "googIPv6";

bool SameServers(const StunConfigurations& a, const StunConfigurations& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].server == b[i].server))
      return false;
  }
  return true;
}

bool SameServers(const TurnConfigurations& a, const TurnConfigurations& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].server == b[i].server) || a[i].username != b[i].username ||
        a[i].password != b[i].password ||
        a[i].transport_type != b[i].transport_type ||
        a[i].secure != b[i].secure)
      return false;
  }
  return true;
}

// The frames of an application participant reach it through the voice
// engine's frame sink; a participant that is no such sink cannot be fed.
AudioFrameOutStream* FrameSinkOf(MixerParticipant* participant) {
  return dynamic_cast<AudioFrameOutStream*>(participant);
}

}  // namespace

PeerConnection::PeerConnection(PeerConnectionFactory* factory)
    : factory_(factory) {
  LOG(LS_INFO) << this << ": "
               << "webrtc::PeerConnection::PeerConnection"
               << ": ";
}

PeerConnection::~PeerConnection() {
  LOG(LS_INFO) << this << ": "
               << "webrtc::PeerConnection::~PeerConnection"
               << ": "
               << "session_:" << (session_ ? 1 : 0)
               << ",stats_:" << (stats_ ? 1 : 0);
  if (mediastream_signaling_)
    mediastream_signaling_->Shutdown();
  if (stream_handler_container_)
    stream_handler_container_->StopAll();
  stats_.reset();
  stats_source_.reset();
  stream_handler_container_.reset();
  mediastream_signaling_.reset();
  session_.reset();
  port_allocator_.reset();
  // The factory reference goes last, with the members above.
}

rtc::Thread* PeerConnection::signaling_thread() const {
  return factory_->signaling_thread();
}

bool PeerConnection::Initialize(
    const RTCConfiguration& configuration,
    const MediaConstraintsInterface* constraints,
    PortAllocatorFactoryInterface* allocator_factory,
    DtlsIdentityServiceInterface* identity_service,
    PeerConnectionObserver* observer) {
  std::unique_ptr<DtlsIdentityServiceInterface> service(identity_service);
  if (!observer)
    return false;
  observer_ = observer;

  ParseIceServers(configuration.servers, &stun_config_, &turn_config_);
  port_allocator_.reset(
      allocator_factory->CreatePortAllocator(stun_config_, turn_config_));
  if (!port_allocator_)
    return false;

  uint32_t flags = port_allocator_->flags() | kAllocatorFlags;
  bool ipv6 = true;
  if (FindConstraint(constraints, kInternalConstraintIPv6, &ipv6, nullptr) &&
      !ipv6)
    flags &= ~cricket::PORTALLOCATOR_ENABLE_IPV6;
  if (configuration.tcp_candidate_policy == kTcpCandidatePolicyDisabled) {
    flags |= cricket::PORTALLOCATOR_DISABLE_TCP;
    LOG(LS_INFO) << "TCP candidates are disabled.";
  }
  port_allocator_->set_flags(flags);
  port_allocator_->set_step_delay(kAllocatorStepDelayMs);

  mediastream_signaling_.reset(new MediaStreamSignaling(
      signaling_thread(), this, factory_->capture_controller()));
  session_.reset(new WebRtcSession(
      factory_->channel_manager(), signaling_thread(),
      factory_->worker_thread(), port_allocator_.get(),
      mediastream_signaling_.get()));
  stream_handler_container_.reset(
      new StreamHandlerSet(session_.get(), session_.get()));
  stats_source_.reset(new SessionStatsSource(session_.get()));
  stats_.reset(new StatsCollector(stats_source_.get()));

  WebRtcSessionFactoryOptions options;
  options.disable_encryption = factory_->options().disable_encryption;
  options.disable_sctp_data_channels =
      factory_->options().disable_sctp_data_channels;
  options.ssl_max_version =
      static_cast<rtc::SSLProtocolVersion>(factory_->options().ssl_max_version);
  WebRtcSessionConfiguration session_config;
  session_config.ice_transports_type = configuration.type;
  session_config.bundle_policy = configuration.bundle_policy;
  session_config.rtcp_mux_policy = configuration.rtcp_mux_policy;
  session_config.audio_jitter_buffer_max_packets =
      configuration.audio_jitter_buffer_max_packets;
  session_config.audio_jitter_buffer_fast_accelerate =
      configuration.audio_jitter_buffer_fast_accelerate;
  if (!session_->Initialize(options, constraints, service.release(),
                            session_config))
    return false;

  session_->RegisterIceObserver(this);
  session_->SignalState.connect(this, &PeerConnection::OnSessionStateChange);
  LOG(LS_INFO) << this << ": "
               << "webrtc::PeerConnection::Initialize"
               << ": "
               << "session_:" << (session_ ? 1 : 0)
               << ",stats_:" << (stats_ ? 1 : 0);
  return true;
}

rtc::scoped_refptr<StreamCollectionInterface>
PeerConnection::GetLocalStreams() {
  return mediastream_signaling_->local_streams();
}

rtc::scoped_refptr<StreamCollectionInterface>
PeerConnection::GetRemoteStreams() {
  return mediastream_signaling_->remote_streams();
}

bool PeerConnection::AddLocalStream(MediaStreamInterface* stream) {
  if (signaling_state_ == kClosed || !stream)
    return false;
  if (mediastream_signaling_->local_streams()->FindByLabel(stream->label())) {
    LOG(LS_ERROR) << "MediaStream with label " << stream->label()
                  << " is already added.";
    return false;
  }
  if (!mediastream_signaling_->AttachLocalStream(stream))
    return false;
  stats_->AddStream(stream);
  observer_->OnRenegotiationNeeded();
  return true;
}

void PeerConnection::RemoveLocalStream(MediaStreamInterface* stream) {
  mediastream_signaling_->DetachLocalStream(stream);
  if (signaling_state_ == kClosed)
    return;
  observer_->OnRenegotiationNeeded();
}

rtc::scoped_refptr<DtmfSenderInterface> PeerConnection::CreateDtmfSender(
    AudioTrackInterface* track) {
  if (!track) {
    LOG(LS_ERROR) << "CreateDtmfSender - track is NULL.";
    return nullptr;
  }
  if (!mediastream_signaling_->local_streams()->FindAudioTrackById(
          track->GetId())) {
    LOG(LS_ERROR) << "CreateDtmfSender is called with a non local audio track.";
    return nullptr;
  }
  rtc::scoped_refptr<DtmfSender> sender(
      DtmfSender::Create(track, signaling_thread(), session_.get()));
  if (!sender) {
    LOG(LS_ERROR) << "CreateDtmfSender failed on DtmfSender::Create.";
    return nullptr;
  }
  return DtmfSenderProxy::Create(signaling_thread(), sender.get());
}

bool PeerConnection::GetStats(StatsObserver* observer,
                              MediaStreamTrackInterface* track,
                              StatsOutputLevel level) {
  if (!observer) {
    LOG(LS_ERROR) << "GetStats - observer is NULL.";
    return false;
  }
  stats_->UpdateStats(level);
  signaling_thread()->Post(this, MSG_GETSTATS,
                           new GetStatsMsg(observer, track));
  return true;
}

rtc::scoped_refptr<DataChannelInterface> PeerConnection::CreateDataChannel(
    const std::string& label,
    const DataChannelInit* config) {
  const bool first_data_channel = !mediastream_signaling_->HasAnyDataChannel();
  std::unique_ptr<DataChannelConfig> internal;
  if (config)
    internal.reset(new DataChannelConfig(*config));
  rtc::scoped_refptr<DataChannel> channel(
      session_->CreateDataChannel(label, internal.get()));
  if (!channel)
    return nullptr;
  if (session_->data_channel_type() == cricket::DCT_RTP || first_data_channel)
    observer_->OnRenegotiationNeeded();
  return DataChannelProxy::Create(signaling_thread(), channel.get());
}

const SessionDescriptionInterface* PeerConnection::local_description() const {
  return session_->local_description();
}

const SessionDescriptionInterface* PeerConnection::remote_description()
    const {
  return session_->remote_description();
}

void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer,
                                 const OfferAnswerOptions& options) {
  if (!observer) {
    LOG(LS_ERROR) << "CreateOffer - observer is NULL.";
    return;
  }
  session_->CreateOffer(observer, options);
}

void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer,
                                 const MediaConstraintsInterface* constraints) {
  if (!observer) {
    LOG(LS_ERROR) << "CreateOffer - observer is NULL.";
    return;
  }
  OfferAnswerOptions options;
  bool value = false;
  size_t mandatory_constraints = 0;
  if (FindConstraint(constraints, "OfferToReceiveAudio",
                     &value, &mandatory_constraints))
    options.offerToReceiveAudio = value ? 1 : 0;
  if (FindConstraint(constraints, "OfferToReceiveVideo",
                     &value, &mandatory_constraints))
    options.offerToReceiveVideo = value ? 1 : 0;
  if (FindConstraint(constraints,
                     "VoiceActivityDetection", &value,
                     &mandatory_constraints))
    options.voiceActivityDetection = value;
  if (FindConstraint(constraints, "IceRestart",
                     &value, &mandatory_constraints))
    options.iceRestart = value;
  if (FindConstraint(constraints, "googUseRtpMUX", &value,
                     &mandatory_constraints))
    options.useRtpMux = value;
  CreateOffer(observer, options);
}

void PeerConnection::CreateAnswer(CreateSessionDescriptionObserver* observer,
                                  const MediaConstraintsInterface* constraints) {
  if (!observer) {
    LOG(LS_ERROR) << "CreateAnswer - observer is NULL.";
    return;
  }
  session_->CreateAnswer(observer, constraints);
}

void PeerConnection::PostSetSessionDescriptionFailure(
    SetSessionDescriptionObserver* observer,
    const std::string& error) {
  signaling_thread()->Post(this, MSG_SET_SESSIONDESCRIPTION_FAILED,
                           new SetSessionDescriptionMsg(observer, error));
}

void PeerConnection::SetLocalDescription(
    SetSessionDescriptionObserver* observer,
    SessionDescriptionInterface* desc) {
  ApplyDescription(true, observer, desc);
}

void PeerConnection::SetRemoteDescription(
    SetSessionDescriptionObserver* observer,
    SessionDescriptionInterface* desc) {
  ApplyDescription(false, observer, desc);
}

// Both directions check, refresh statistics, apply and report the same way;
// the result always reaches the observer posted, never inside the call.
void PeerConnection::ApplyDescription(bool local,
                                      SetSessionDescriptionObserver* observer,
                                      SessionDescriptionInterface* desc) {
  std::unique_ptr<SessionDescriptionInterface> owned(desc);
  if (!observer) {
    LOG(LS_ERROR) << (local ? "SetLocalDescription" : "SetRemoteDescription")
                  << " - observer is NULL.";
    return;
  }
  if (!desc) {
    PostSetSessionDescriptionFailure(observer, "SessionDescription is NULL.");
    return;
  }
  stats_->UpdateStats(kStatsOutputLevelStandard);
  std::string error;
  const bool applied =
      local ? session_->SetLocalDescription(owned.release(), &error)
            : session_->SetRemoteDescription(owned.release(), &error);
  if (!applied) {
    PostSetSessionDescriptionFailure(observer, error);
    return;
  }
  signaling_thread()->Post(this, MSG_SET_SESSIONDESCRIPTION_SUCCESS,
                           new SetSessionDescriptionMsg(observer, ""));
}

bool PeerConnection::UpdateIceServers(const IceServers& servers,
                                      const MediaConstraintsInterface* constraints) {
  (void)servers;
  (void)constraints;
  return false;
}

bool PeerConnection::UpdateIce(const RTCConfiguration& configuration) {
  if (!port_allocator_)
    return session_->SetIceTransports(configuration.type);
  StunConfigurations stuns;
  TurnConfigurations turns;
  ParseIceServers(configuration.servers, &stuns, &turns);
  if (!stuns.empty()) {
    LOG(LS_INFO) << "UpdateIce: StunServer Address: "
                 << stuns[0].server.ToString();
  }
  for (const TurnServerConfig& turn : turns) {
    cricket::RelayServerConfig relay(cricket::RELAY_TURN);
    if (MakeTurnRelayServer(turn, 0, &relay)) {
      LOG(LS_INFO) << "UpdateIce: TurnServer Address: "
                   << turn.server.ToString();
    }
  }
  // The allocator keeps the servers it was made with; saying yes to other
  // servers would leave the caller believing they are used.
  if (!SameServers(stuns, stun_config_) || !SameServers(turns, turn_config_)) {
    LOG(LS_WARNING) << "UpdateIce: the ICE servers cannot change on a "
                       "running connection; the ones in use stay.";
    return false;
  }
  return session_->SetIceTransports(configuration.type);
}

bool PeerConnection::AddRemoteCandidate(const IceCandidateInterface* candidate) {
  return session_->ProcessIceMessage(candidate);
}

void PeerConnection::DiscardHeldCandidates() {
  if (session_)
    session_->DiscardSavedCandidates();
}

void PeerConnection::RegisterMetricsObserver(
    MetricsObserverInterface* observer) {
  metrics_observer_ = observer;
  if (session_)
    session_->SetMetricsObserver(observer);
  if (observer && port_allocator_) {
    observer->IncrementCounter(
        (port_allocator_->flags() & cricket::PORTALLOCATOR_ENABLE_IPV6) ? 1
                                                                        : 0);
  }
}

void PeerConnection::Close() {
  // The last values of the tracks and streams outlive their channels.
  stats_->UpdateStats(kStatsOutputLevelStandard);
  session_->Terminate();
}

void PeerConnection::OnSessionStateChange(cricket::BaseSession* session,
                                          cricket::BaseSession::State state) {
  (void)session;
  SignalingState new_state;
  switch (state) {
    case cricket::BaseSession::STATE_INIT:
    case cricket::BaseSession::STATE_SENTACCEPT:
    case cricket::BaseSession::STATE_RECEIVEDACCEPT:
      new_state = kStable;
      break;
    case cricket::BaseSession::STATE_SENTINITIATE:
      new_state = kHaveLocalOffer;
      break;
    case cricket::BaseSession::STATE_SENTPRACCEPT:
      new_state = kHaveLocalPrAnswer;
      break;
    case cricket::BaseSession::STATE_RECEIVEDINITIATE:
      new_state = kHaveRemoteOffer;
      break;
    case cricket::BaseSession::STATE_RECEIVEDPRACCEPT:
      new_state = kHaveRemotePrAnswer;
      break;
    case cricket::BaseSession::STATE_RECEIVEDTERMINATE:
      new_state = kClosed;
      break;
    default:
      return;
  }
  signaling_state_ = new_state;
  if (new_state == kClosed) {
    ice_connection_state_ = kIceConnectionClosed;
    observer_->OnIceConnectionChange(ice_connection_state_);
    if (ice_gathering_state_ != kIceGatheringComplete) {
      ice_gathering_state_ = kIceGatheringComplete;
      observer_->OnIceGatheringChange(ice_gathering_state_);
    }
  }
  observer_->OnSignalingStateChange(signaling_state_);
  observer_->OnAnyStateChange(PeerConnectionObserver::kSignalingState);
}

void PeerConnection::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_SET_SESSIONDESCRIPTION_SUCCESS: {
      std::unique_ptr<SetSessionDescriptionMsg> param(
          static_cast<SetSessionDescriptionMsg*>(msg->pdata));
      param->observer->OnSuccess();
      break;
    }
    case MSG_SET_SESSIONDESCRIPTION_FAILED: {
      std::unique_ptr<SetSessionDescriptionMsg> param(
          static_cast<SetSessionDescriptionMsg*>(msg->pdata));
      param->observer->OnFailure(param->error);
      break;
    }
    case MSG_GETSTATS: {
      std::unique_ptr<GetStatsMsg> param(static_cast<GetStatsMsg*>(msg->pdata));
      StatsReports reports;
      stats_->GetStats(param->track.get(), &reports);
      param->observer->OnComplete(reports);
      break;
    }
    default:
      break;
  }
}

// Stream signalling events.

void PeerConnection::OnRemoteStreamAdded(MediaStreamInterface* stream) {
  stats_->AddStream(stream);
  observer_->OnAddStream(stream);
}

void PeerConnection::OnRemoteStreamRemoved(MediaStreamInterface* stream) {
  stream_handler_container_->DropRemoteStream(stream);
  observer_->OnRemoveStream(stream);
}

void PeerConnection::OnDataChannelAdded(DataChannel* channel) {
  rtc::scoped_refptr<DataChannelInterface> proxy =
      DataChannelProxy::Create(signaling_thread(), channel);
  observer_->OnRemoteDataChannel(proxy.get());
}

void PeerConnection::OnRemoteAudioTrackAdded(MediaStreamInterface* stream,
                                             AudioTrackInterface* track,
                                             uint32_t ssrc) {
  stream_handler_container_->AttachRemoteAudio(stream, track, ssrc);
}

void PeerConnection::OnRemoteVideoTrackAdded(MediaStreamInterface* stream,
                                             VideoTrackInterface* track,
                                             uint32_t ssrc) {
  stream_handler_container_->AttachRemoteVideo(stream, track, ssrc);
}

void PeerConnection::OnRemoteAudioTrackRemoved(MediaStreamInterface* stream,
                                               AudioTrackInterface* track) {
  stream_handler_container_->DetachRemoteTrack(stream, track);
}

void PeerConnection::OnRemoteVideoTrackRemoved(MediaStreamInterface* stream,
                                               VideoTrackInterface* track) {
  stream_handler_container_->DetachRemoteTrack(stream, track);
}

void PeerConnection::OnLocalAudioTrackAdded(MediaStreamInterface* stream,
                                            AudioTrackInterface* track,
                                            uint32_t ssrc) {
  stream_handler_container_->AttachLocalAudio(stream, track, ssrc);
  stats_->AddLocalAudioTrack(track, ssrc);
}

void PeerConnection::OnLocalVideoTrackAdded(MediaStreamInterface* stream,
                                            VideoTrackInterface* track,
                                            uint32_t ssrc) {
  stream_handler_container_->AttachLocalVideo(stream, track, ssrc);
}

void PeerConnection::OnLocalAudioTrackRemoved(const std::string& stream_label,
                                              const std::string& track_id,
                                              uint32_t ssrc) {
  stream_handler_container_->DetachLocalTrackById(stream_label, track_id);
  stats_->RemoveLocalAudioTrack(track_id, ssrc);
}

void PeerConnection::OnLocalAudioTrackRemoved(MediaStreamInterface* stream,
                                              AudioTrackInterface* track,
                                              uint32_t ssrc) {
  stream_handler_container_->DetachLocalTrack(stream, track);
  stats_->RemoveLocalAudioTrack(track, ssrc);
}

void PeerConnection::OnLocalVideoTrackRemoved(const std::string& stream_label,
                                              const std::string& track_id) {
  stream_handler_container_->DetachLocalTrackById(stream_label, track_id);
}

void PeerConnection::OnLocalVideoTrackRemoved(MediaStreamInterface* stream,
                                              VideoTrackInterface* track) {
  stream_handler_container_->DetachLocalTrack(stream, track);
}

void PeerConnection::OnLocalStreamRemoved(MediaStreamInterface* stream) {
  stream_handler_container_->DropLocalStream(stream);
}

// ICE events.

void PeerConnection::OnIceConnectionChange(int new_state) {
  ice_connection_state_ = static_cast<IceConnectionState>(new_state);
  observer_->OnIceConnectionChange(ice_connection_state_);
}

void PeerConnection::OnIceGatheringChange(int new_state) {
  if (signaling_state_ == kClosed)
    return;
  ice_gathering_state_ = static_cast<IceGatheringState>(new_state);
  observer_->OnIceGatheringChange(ice_gathering_state_);
}

void PeerConnection::OnIceCandidate(const IceCandidateInterface* candidate) {
  observer_->OnIceCandidate(candidate);
}

void PeerConnection::OnIceComplete() { observer_->OnIceComplete(); }

void PeerConnection::OnIceConnectionReceivingChange(bool receiving) {
  observer_->OnIceConnectionReceivingChange(receiving);
}

// Media controls.

void PeerConnection::DisConnectTransportChannels() {
  if (session_)
    session_->DisConnectTransportChannels();
}

int PeerConnection::EnableAudioLevelMonitor(bool enable) {
  cricket::VoiceChannel* voice = session_ ? session_->voice_channel() : nullptr;
  if (!voice || !observer_)
    return -1;
  if (enable) {
    // One connection however often levels are asked for: each report
    // reaches the observer once.
    voice->SignalAudioMonitor.disconnect(this);
    voice->SignalAudioMonitor.connect(this, &PeerConnection::OnAudioMonitor);
    // A running monitor stays: replacing it while it polls on the worker
    // can leave the old one's poll running beside the new one's.
    if (!voice->IsAudioMonitorRunning())
      voice->StartAudioMonitor(kAudioMonitorPeriodMs);
  } else {
    voice->StopAudioMonitor();
    voice->SignalAudioMonitor.disconnect(this);
  }
  return 0;
}

void PeerConnection::OnAudioMonitor(cricket::VoiceChannel* channel,
                                    const cricket::AudioInfo& info) {
  (void)channel;
  if (session_ && observer_)
    observer_->OnAudioLevels(info);
}

bool PeerConnection::RegisterVideoEncodedCallback(
    const std::string& track_id,
    EncodedFrameObserver* callback,
    bool continue_decoding) {
  cricket::VideoChannel* video = session_ ? session_->video_channel() : nullptr;
  if (!video) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::PeerConnection::RegisterVideoEncodedCallback"
                  << ": "
                  << "Input params is invalid, callback =  " << callback;
    return false;
  }
  return video->RegisterVideoEncodedCallback(track_id, callback,
                                             continue_decoding);
}

int PeerConnection::StartRemoteAudioFrameCallback(
    const std::string& track_id,
    MixerParticipant* participant) {
  cricket::VoiceChannel* voice = session_ ? session_->voice_channel() : nullptr;
  if (!voice || !participant) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::PeerConnection::StartRemoteAudioFrameCallback"
                  << ": "
                  << "Input params is invalid, callback =  "
                  << static_cast<void*>(participant);
    return -1;
  }
  AudioFrameOutStream* sink = FrameSinkOf(participant);
  if (!sink)
    return -1;
  return voice->StartRemoteAudioFrameCallback(track_id, sink) == 0 ? 0 : -1;
}

int PeerConnection::StopRemoteAudioFrameCallback(
    const std::string& track_id,
    MixerParticipant* participant) {
  cricket::VoiceChannel* voice = session_ ? session_->voice_channel() : nullptr;
  // A null participant is refused like the start form refuses it.
  if (!voice || !participant) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::PeerConnection::StopRemoteAudioFrameCallback"
                  << ": "
                  << "Input params is invalid, callback =  ";
    return -1;
  }
  AudioFrameOutStream* sink = FrameSinkOf(participant);
  if (!sink)
    return -1;
  return voice->StopRemoteAudioFrameCallback(track_id, sink) == 0 ? 0 : -1;
}

int PeerConnection::StartLocalAudioFrameCallback(
    MixerParticipant* participant) {
  cricket::VoiceChannel* voice = session_ ? session_->voice_channel() : nullptr;
  if (!voice) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::PeerConnection::StartLocalAudioFrameCallback"
                  << ": "
                  << "Input params is invalid, callback =  ";
    return -1;
  }
  AudioFrameOutStream* sink = FrameSinkOf(participant);
  if (!sink)
    return -1;
  return voice->StartLocalAudioFrameCallback(sink) == 0 ? 0 : -1;
}

int PeerConnection::StopLocalAudioFrameCallback(MixerParticipant* participant) {
  cricket::VoiceChannel* voice = session_ ? session_->voice_channel() : nullptr;
  if (!voice) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::PeerConnection::StopLocalAudioFrameCallback"
                  << ": "
                  << "Input params is invalid, callback =  ";
    return -1;
  }
  AudioFrameOutStream* sink = FrameSinkOf(participant);
  if (!sink)
    return -1;
  return voice->StopLocalAudioFrameCallback(sink) == 0 ? 0 : -1;
}

int PeerConnection::SetVideoBitrateRange(const std::string& track_id,
                                         int min_bitrate_kbps,
                                         int max_bitrate_kbps,
                                         bool apply) {
  cricket::VideoChannel* video = session_ ? session_->video_channel() : nullptr;
  if (!video)
    return -1;
  // In bit/s the range must still fit the channel's int: a larger one (a
  // caller counting in bit/s already) would wrap to a negative rate.
  constexpr int kMaxKbps = std::numeric_limits<int>::max() / 1000;
  if (min_bitrate_kbps < 0 || max_bitrate_kbps < 0 ||
      min_bitrate_kbps > kMaxKbps || max_bitrate_kbps > kMaxKbps) {
    LOG(LS_ERROR) << "SetVideoBitrateRange: " << min_bitrate_kbps << "-"
                  << max_bitrate_kbps << " kbps is out of range.";
    return -1;
  }
  session_->SetVideoBitrateParams(min_bitrate_kbps, max_bitrate_kbps);
  // The descriptions' codec parameters count in kbit/s, the media
  // channel's send streams and the pacer in bit/s: handed on in kbit/s, a
  // range of 500-800 kbit/s became 500-800 bit/s, the pacer's target 0
  // kbit/s, and a camera's packets could stay in its queue for good.
  return video->SetMinMaxBitrate(track_id, min_bitrate_kbps * 1000,
                                 max_bitrate_kbps * 1000, apply) == 0
             ? 0
             : -1;
}

bool PeerConnection::SetVideoChannelFlags(bool first, bool second) {
  cricket::VideoChannel* video = session_ ? session_->video_channel() : nullptr;
  if (!video)
    return false;
  return video->SetVideoChannelFlags(first, second);
}

}  // namespace webrtc
