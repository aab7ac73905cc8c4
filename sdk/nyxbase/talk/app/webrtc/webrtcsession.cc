#include "talk/app/webrtc/webrtcsession.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/media/base/mediaengine.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/channelmanager.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/portallocator.h"

namespace webrtc {

namespace {

const char kContentTypeRtp[] = "urn:xmpp:jingle:apps:rtp:1";
const char kCreateChannelFailed[] = "Failed to create channels.";
const char kInvalidCandidates[] = "Description contains invalid candidates.";
const char kPushDownTDFailed[] = "Failed to push down transport description:";

// Optional-only lookups: the constraint table reads these settings from the
// optional list alone.
bool FindOptionalText(const MediaConstraintsInterface* constraints,
                      const std::string& key,
                      std::string* text) {
  return constraints && constraints->GetOptional().FindFirst(key, text);
}

void SetOptionalInt(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    cricket::Settable<int32_t>* option) {
  std::string text;
  if (!FindOptionalText(constraints, key, &text))
    return;
  char* end = nullptr;
  errno = 0;
  const long parsed = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE ||
      parsed < INT_MIN || parsed > INT_MAX)
    return;
  option->Set(static_cast<int32_t>(parsed));
}

void SetOptionalBool(const MediaConstraintsInterface* constraints,
                     const std::string& key,
                     cricket::Settable<bool>* option) {
  std::string text;
  if (!FindOptionalText(constraints, key, &text))
    return;
  if (text == "true")
    option->Set(true);
  else if (text == "false")
    option->Set(false);
}

// Mandatory first, then optional; only "true" and "false" read.
bool FindBool(const MediaConstraintsInterface* constraints,
              const std::string& key,
              bool* value) {
  return FindConstraint(constraints, key, value, nullptr);
}

uint32_t CandidateFilterForIceTransports(int type) {
  switch (type) {
    case 1:  // relay
      return cricket::CF_RELAY;
    case 2:  // no host
      return cricket::CF_ALL & ~cricket::CF_HOST;
    case 3:  // all
      return cricket::CF_ALL;
    default:
      return cricket::CF_NONE;
  }
}

bool FindTrackIdBySsrc(const cricket::SessionDescription* desc,
                       uint32_t ssrc,
                       std::string* track_id) {
  if (!desc)
    return false;
  for (const cricket::ContentInfo* content :
       {cricket::GetFirstAudioContent(desc),
        cricket::GetFirstVideoContent(desc)}) {
    if (!content || !content->description)
      continue;
    const cricket::MediaContentDescription* media =
        static_cast<const cricket::MediaContentDescription*>(
            content->description);
    for (const cricket::StreamParams& stream : media->streams()) {
      if (stream.has_ssrc(ssrc)) {
        *track_id = stream.id;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

WebRtcSession::WebRtcSession(cricket::ChannelManager* channel_manager,
                             rtc::Thread* signaling_thread,
                             rtc::Thread* worker_thread,
                             cricket::PortAllocator* port_allocator,
                             MediaStreamSignaling* mediastream_signaling)
    : cricket::BaseSession(
          signaling_thread,
          worker_thread,
          port_allocator,
          // Never negative: the top bit is cleared.
          std::to_string(rtc::CreateRandomId64() & 0x7fffffffffffffffULL),
          kContentTypeRtp,
          false),
      channel_manager_(channel_manager),
      mediastream_signaling_(mediastream_signaling),
      port_allocator_(port_allocator) {
  LOG(LS_INFO) << this << " webrtc::WebRtcSession::WebRtcSession";
}

WebRtcSession::~WebRtcSession() {
  LOG(LS_INFO) << this << " webrtc::WebRtcSession::~WebRtcSession begin...";
  if (video_channel_) {
    SignalVideoChannelDestroyed();
    channel_manager_->DestroyVideoChannel(video_channel_);
    video_channel_ = nullptr;
  }
  if (voice_channel_) {
    SignalVoiceChannelDestroyed();
    channel_manager_->DestroyVoiceChannel(voice_channel_, nullptr);
    voice_channel_ = nullptr;
  }
  if (data_channel_) {
    SignalDataChannelDestroyed();
    channel_manager_->DestroyDataChannel(data_channel_);
    data_channel_ = nullptr;
  }
  saved_candidates_.clear();
  // The transports keep a plain pointer to the identity: they go first.
  std::vector<std::string> names;
  for (const auto& entry : transport_proxies())
    names.push_back(entry.first);
  for (const std::string& name : names)
    DestroyTransportProxy(name);
  identity_.reset();
  LOG(LS_INFO) << this << " webrtc::WebRtcSession::~WebRtcSession end.";
}

bool WebRtcSession::Initialize(const WebRtcSessionFactoryOptions& options,
                               const MediaConstraintsInterface* constraints,
                               DtlsIdentityServiceInterface* identity_service,
                               const WebRtcSessionConfiguration& config) {
  bundle_policy_ = config.bundle_policy;
  rtcp_mux_policy_ = config.rtcp_mux_policy;
  SetSslMaxProtocolVersion(options.ssl_max_version);

  // DTLS-SRTP stays on unless switched off explicitly; without an identity
  // service the description factory generates the identity itself.
  bool value = false;
  if (options.disable_encryption) {
    dtls_enabled_ = false;
  } else {
    dtls_enabled_ = true;
    if (FindBool(constraints, "DtlsSrtpKeyAgreement", &value))
      dtls_enabled_ = value;
  }
  if (!dtls_enabled_) {
    LOG(LS_WARNING) << this << " webrtc::WebRtcSession::Initialize"
                    << ": DTLS-SRTP is off: media of this session is not "
                       "encrypted.";
  }

  if (FindBool(constraints, "RtpDataChannels", &value) && value) {
    data_channel_type_ = cricket::DCT_RTP;
    LOG(LS_INFO) << "Allowing RTP data engine.";
  } else if (!options.disable_sctp_data_channels && dtls_enabled_) {
    data_channel_type_ = cricket::DCT_SCTP;
    LOG(LS_INFO) << "Allowing SCTP data engine.";
  }
  if (data_channel_type_ != cricket::DCT_NONE)
    mediastream_signaling_->SetDataChannelFactory(this);

  if (FindBool(constraints, "googDscp", &value)) {
    audio_options_.dscp.Set(value);
    video_options_.dscp.Set(value);
  }
  if (FindBool(constraints, "dropReceiveMedia", &value)) {
    audio_options_.drop_receive_media.Set(value);
    video_options_.drop_receive_media.Set(value);
  }
  if (FindBool(constraints, "useSrtp", &value)) {
    audio_options_.use_srtp.Set(value);
    video_options_.use_srtp.Set(value);
  }
  if (FindBool(constraints, "googSuspendBelowMinBitrate", &value))
    video_options_.suspend_below_min_bitrate.Set(value);
  SetOptionalInt(constraints, "googScreencastMinBitrate",
                 &video_options_.screencast_min_bitrate);
  SetOptionalInt(constraints, "googCpuUnderuseThreshold",
                 &video_options_.cpu_underuse_threshold);
  SetOptionalInt(constraints, "googCpuOveruseThreshold",
                 &video_options_.cpu_overuse_threshold);
  SetOptionalBool(constraints, "googCpuOveruseDetection",
                  &video_options_.cpu_overuse_detection);
  SetOptionalBool(constraints, "googCpuOveruseEncodeUsage",
                  &video_options_.cpu_overuse_encode_usage);
  SetOptionalInt(constraints, "googCpuUnderuseEncodeRsdThreshold",
                 &video_options_.cpu_underuse_encode_rsd_threshold);
  SetOptionalInt(constraints, "googCpuOveruseEncodeRsdThreshold",
                 &video_options_.cpu_overuse_encode_rsd_threshold);
  cricket::Settable<int32_t> unsignalled;
  SetOptionalInt(constraints, "googNumUnsignalledRecvStreams", &unsignalled);
  int32_t streams = 0;
  if (unsignalled.Get(&streams)) {
    video_options_.num_channels_for_early_receive.Set(
        std::max<int32_t>(0, std::min<int32_t>(20, streams)));
  }
  SetOptionalInt(constraints, "googHighStartBitrate",
                 &video_options_.start_bitrate);
  if (FindBool(constraints, "googVeryHighBitrate", &value))
    video_options_.highest_video_bitrate.Set(2);
  else if (FindBool(constraints, "googHighBitrate", &value))
    video_options_.highest_video_bitrate.Set(1);
  SetOptionalBool(constraints, "googCombinedAudioVideoBwe",
                  &audio_options_.combined_audio_video_bwe);

  bool simulcast = false;
  video_options_.use_simulcast_adapter.Get(&simulcast);
  LOG(LS_INFO) << this << " webrtc::WebRtcSession::Initialize"
               << " use simulcast adapter: " << simulcast;

  audio_options_.audio_jitter_buffer_max_packets.Set(
      config.audio_jitter_buffer_max_packets);
  audio_options_.audio_jitter_buffer_fast_accelerate.Set(
      config.audio_jitter_buffer_fast_accelerate);

  if (channel_manager_) {
    cricket::VideoEncoderConfig encoder(
        cricket::VideoCodec(100, "VP8", 3840, 2160, 30, 1));
    encoder.cpu_profile = -1;
    channel_manager_->SetDefaultVideoEncoderConfig(encoder);
  }

  webrtc_session_desc_factory_.reset(new WebRtcSessionDescriptionFactory(
      signaling_thread(), channel_manager_, mediastream_signaling_,
      identity_service, this, id(), data_channel_type_, dtls_enabled_));
  webrtc_session_desc_factory_->SignalIdentityReady.connect(
      this, &WebRtcSession::OnIdentityReady);
  if (options.disable_encryption)
    webrtc_session_desc_factory_->SetSdesPolicy(cricket::SEC_DISABLED);

  if (port_allocator_) {
    port_allocator_->set_candidate_filter(
        CandidateFilterForIceTransports(config.ice_transports_type));
  }
  return true;
}

bool WebRtcSession::SetIceTransports(int type) {
  if (port_allocator_)
    port_allocator_->set_candidate_filter(
        CandidateFilterForIceTransports(type));
  return true;
}

void WebRtcSession::Terminate() {
  SetState(STATE_RECEIVEDTERMINATE);
  RemoveUnusedChannels(nullptr);
}

void WebRtcSession::OnIdentityReady(rtc::SSLIdentity* identity) {
  if (identity_ || !identity)
    return;
  identity_.reset(identity->GetReference());
  SetIdentity(identity_.get());
}

void WebRtcSession::CreateOffer(CreateSessionDescriptionObserver* observer,
                                const OfferAnswerOptions& options) {
  webrtc_session_desc_factory_->CreateOffer(observer, options);
}

void WebRtcSession::CreateAnswer(CreateSessionDescriptionObserver* observer,
                                 const MediaConstraintsInterface* constraints) {
  webrtc_session_desc_factory_->CreateAnswer(observer, constraints);
}

bool WebRtcSession::Refuse(DescriptionSource source,
                           const std::string& type,
                           const std::string& reason,
                           std::string* err_desc) {
  const std::string text = SetDescriptionErrorText(source, type, reason);
  LOG(LS_ERROR) << text;
  if (err_desc)
    *err_desc = text;
  return false;
}

bool WebRtcSession::ValidateDescription(
    const SessionDescriptionInterface* desc,
    DescriptionSource source,
    std::string* err_desc) {
  DescriptionValidationContext context;
  context.session_error = error();
  context.session_error_description = error_desc();
  context.state = state();
  context.dtls_enabled = dtls_enabled_;
  context.sdes_required = webrtc_session_desc_factory_ &&
                          webrtc_session_desc_factory_->SdesPolicy() ==
                              cricket::SEC_REQUIRED;
  context.local_description = local_desc_.get();
  context.remote_description = remote_desc_.get();
  return ValidateSessionDescription(desc, source, context, err_desc);
}

bool WebRtcSession::SetLocalDescription(SessionDescriptionInterface* desc,
                                        std::string* err_desc) {
  std::unique_ptr<SessionDescriptionInterface> owned(desc);
  SetError(ERROR_NONE, "");
  if (!ValidateDescription(desc, kLocalDescriptionSource, err_desc))
    return false;

  const NegotiationAction action = ActionFromType(desc->type());
  if (state() == STATE_INIT && action == kNegotiationOffer)
    set_initiator(true);

  cricket::CryptoType crypto = cricket::CT_NONE;
  if (dtls_enabled_)
    crypto = cricket::CT_DTLS;
  else if (webrtc_session_desc_factory_->SdesPolicy() == cricket::SEC_REQUIRED)
    crypto = cricket::CT_SDES;
  for (const cricket::ContentInfo& content : desc->description()->contents()) {
    if (!cricket::IsMediaContent(&content))
      continue;
    cricket::MediaContentDescription* media =
        static_cast<cricket::MediaContentDescription*>(
            desc->description()->GetContentDescriptionByName(content.name));
    if (media)
      media->set_crypto_required(crypto);
  }

  set_local_description(desc->description()->Copy());
  local_desc_ = std::move(owned);

  if (action == kNegotiationOffer && !CreateChannels(BaseSession::local_description()))
    return Refuse(kLocalDescriptionSource, desc->type(), kCreateChannelFailed,
                  err_desc);

  RemoveUnusedChannels(local_desc_->description());

  if (!UpdateSessionState(action, kLocalDescriptionSource, err_desc))
    return false;

  ConnectAllTransportChannels();

  if (remote_desc_)
    CopySavedCandidates(remote_desc_.get());
  if (remote_desc_)
    UseCandidatesInSessionDescription(remote_desc_.get());

  mediastream_signaling_->ApplyLocalDescription(local_desc_.get());

  int role = 0;
  if (data_channel_type_ == cricket::DCT_SCTP && GetSslRole(&role))
    mediastream_signaling_->HandleDtlsRoleKnown(role);

  if (error() != ERROR_NONE) {
    return Refuse(kLocalDescriptionSource, local_desc_->type(),
                  SessionErrorText(error(), error_desc()), err_desc);
  }
  return true;
}

bool WebRtcSession::SetRemoteDescription(SessionDescriptionInterface* desc,
                                         std::string* err_desc) {
  std::unique_ptr<SessionDescriptionInterface> owned(desc);
  SetError(ERROR_NONE, "");
  if (!ValidateDescription(desc, kRemoteDescriptionSource, err_desc))
    return false;

  const std::string type = desc->type();
  const NegotiationAction action = ActionFromType(type);
  if (action == kNegotiationOffer && !CreateChannels(desc->description()))
    return Refuse(kRemoteDescriptionSource, type, kCreateChannelFailed,
                  err_desc);

  RemoveUnusedChannels(desc->description());

  set_remote_description(desc->description()->Copy());

  if (!UpdateSessionState(action, kRemoteDescriptionSource, err_desc))
    return false;

  mediastream_signaling_->ApplyRemoteDescription(desc);

  if (local_desc_ && !UseCandidatesInSessionDescription(desc))
    return Refuse(kRemoteDescriptionSource, type, kInvalidCandidates,
                  err_desc);

  // Candidates that waited for this description are handed to the
  // transports as soon as they can be used, not only with the next local
  // description: otherwise trickled candidates could stay unused for the
  // whole call.
  std::vector<std::unique_ptr<JsepIceCandidate>> waiting;
  waiting.swap(saved_candidates_);
  for (const auto& candidate : waiting)
    desc->AddCandidate(candidate.get());

  if (remote_desc_) {
    WebRtcSessionDescriptionFactory::CopyCandidatesFromSessionDescription(
        remote_desc_.get(), desc);
  }

  ice_restart_latch_.CheckForRemoteIceRestart(remote_desc_.get(), desc);

  remote_desc_ = std::move(owned);

  // Those the transports cannot take yet stay in the description and are
  // used with the next local description.
  for (const auto& candidate : waiting) {
    bool valid = true;
    if (ReadyToUseRemoteCandidate(candidate.get(), nullptr, &valid))
      UseRemoteCandidateInSession(candidate.get());
  }

  int role = 0;
  if (data_channel_type_ == cricket::DCT_SCTP && GetSslRole(&role))
    mediastream_signaling_->HandleDtlsRoleKnown(role);

  if (error() != ERROR_NONE) {
    return Refuse(kRemoteDescriptionSource, type,
                  SessionErrorText(error(), error_desc()), err_desc);
  }

  if (type != SessionDescriptionInterface::kOffer &&
      ice_connection_state_ == kIceConnectionNew) {
    SetIceConnectionState(kIceConnectionChecking);
  }
  return true;
}

void WebRtcSession::CopySavedCandidates(SessionDescriptionInterface* dest) {
  if (saved_candidates_.empty())
    return;
  for (const auto& candidate : saved_candidates_)
    dest->AddCandidate(candidate.get());
  saved_candidates_.clear();
}

bool WebRtcSession::UpdateSessionState(NegotiationAction action,
                                       DescriptionSource source,
                                       std::string* err_desc) {
  const cricket::ContentSource content_source =
      source == kLocalDescriptionSource ? cricket::CS_LOCAL
                                        : cricket::CS_REMOTE;
  const bool local = source == kLocalDescriptionSource;
  std::string type;
  cricket::ContentAction content_action;
  State next;
  switch (action) {
    case kNegotiationPrAnswer:
      type = SessionDescriptionInterface::kPrAnswer;
      content_action = cricket::CA_PRANSWER;
      next = local ? STATE_SENTPRACCEPT : STATE_RECEIVEDPRACCEPT;
      break;
    case kNegotiationAnswer:
      type = SessionDescriptionInterface::kAnswer;
      content_action = cricket::CA_ANSWER;
      next = local ? STATE_SENTACCEPT : STATE_RECEIVEDACCEPT;
      break;
    case kNegotiationOffer:
    default:
      type = SessionDescriptionInterface::kOffer;
      content_action = cricket::CA_OFFER;
      next = local ? STATE_SENTINITIATE : STATE_RECEIVEDINITIATE;
      break;
  }

  std::string td_error;
  if (!PushdownTransportDescription(content_source, content_action,
                                    &td_error)) {
    return Refuse(source, type, std::string(kPushDownTDFailed) + " " + td_error,
                  err_desc);
  }
  if (action == kNegotiationAnswer)
    MaybeEnableMuxingSupport();
  if (action != kNegotiationOffer)
    EnableChannels();
  SetState(next);

  std::string media_error;
  if (!PushdownMediaDescription(content_action, content_source,
                                &media_error)) {
    SetError(ERROR_CONTENT, media_error);
  }
  if (error() != ERROR_NONE) {
    return Refuse(source, type, SessionErrorText(error(), error_desc()),
                  err_desc);
  }
  return true;
}

bool WebRtcSession::PushdownMediaDescription(cricket::ContentAction action,
                                             cricket::ContentSource source,
                                             std::string* err) {
  const cricket::SessionDescription* sdesc =
      source == cricket::CS_LOCAL ? BaseSession::local_description()
                                  : BaseSession::remote_description();
  cricket::BaseChannel* channels[] = {voice_channel_, video_channel_,
                                      data_channel_};
  for (cricket::BaseChannel* channel : channels) {
    if (!channel)
      continue;
    const bool ok = source == cricket::CS_LOCAL
                        ? channel->ApplyLocalDescription(sdesc, action, err)
                        : channel->ApplyRemoteDescription(sdesc, action, err);
    if (!ok)
      return false;
  }
  return true;
}

void WebRtcSession::RemoveUnusedChannels(
    const cricket::SessionDescription* desc) {
  const cricket::ContentInfo* video =
      desc ? cricket::GetFirstVideoContent(desc) : nullptr;
  if (video_channel_ && (!video || video->rejected)) {
    mediastream_signaling_->HandleVideoChannelClosed();
    SignalVideoChannelDestroyed();
    const std::string name = video_channel_->content_name();
    channel_manager_->DestroyVideoChannel(video_channel_);
    video_channel_ = nullptr;
    DestroyTransportProxy(name);
  }
  const cricket::ContentInfo* voice =
      desc ? cricket::GetFirstAudioContent(desc) : nullptr;
  if (voice_channel_ && (!voice || voice->rejected)) {
    mediastream_signaling_->HandleAudioChannelClosed();
    SignalVoiceChannelDestroyed();
    const std::string name = voice_channel_->content_name();
    channel_manager_->DestroyVoiceChannel(voice_channel_, video_channel_);
    voice_channel_ = nullptr;
    DestroyTransportProxy(name);
  }
  const cricket::ContentInfo* data =
      desc ? cricket::GetFirstDataContent(desc) : nullptr;
  if (data_channel_ && (!data || data->rejected)) {
    mediastream_signaling_->HandleDataEngineClosed();
    SignalDataChannelDestroyed();
    const std::string name = data_channel_->content_name();
    channel_manager_->DestroyDataChannel(data_channel_);
    data_channel_ = nullptr;
    DestroyTransportProxy(name);
  }
}

bool WebRtcSession::GetSslRole(rtc::SSLRole* role) {
  if (!local_desc_ || !remote_desc_) {
    LOG(LS_INFO) << "Local and Remote descriptions must be applied to get "
                 << "SSL Role of the session.";
    return false;
  }
  for (const auto& entry : transport_proxies()) {
    if (entry.second && entry.second->impl())
      return entry.second->impl()->GetSslRole(role);
  }
  return false;
}

bool WebRtcSession::GetSslRole(int* role) {
  rtc::SSLRole ssl_role = rtc::SSL_CLIENT;
  if (!GetSslRole(&ssl_role))
    return false;
  *role = static_cast<int>(ssl_role);
  return true;
}

bool WebRtcSession::GetLocalTrackIdBySsrc(uint32_t ssrc,
                                          std::string* track_id) {
  return FindTrackIdBySsrc(BaseSession::local_description(), ssrc, track_id);
}

bool WebRtcSession::GetRemoteTrackIdBySsrc(uint32_t ssrc,
                                           std::string* track_id) {
  return FindTrackIdBySsrc(BaseSession::remote_description(), ssrc, track_id);
}

bool WebRtcSession::GetTransportStats(SessionStats* stats) {
  for (const auto& entry : transport_proxies()) {
    cricket::Transport* transport = entry.second->impl();
    if (!transport)
      continue;
    const std::string& transport_name = transport->content_name();
    stats->proxy_to_transport[entry.first] = transport_name;
    if (stats->transport_stats.count(transport_name))
      continue;
    cricket::TransportStats transport_stats;
    if (!transport->GetStats(&transport_stats))
      return false;
    stats->transport_stats[transport_name] = transport_stats;
  }
  return true;
}

void WebRtcSession::DisConnectTransportChannels() {
  if (transport_proxies().empty())
    return;
  DisConnectChannels();
}

void WebRtcSession::SetVideoBitrateParams(int min_bitrate, int max_bitrate) {
  if (local_desc_) {
    UpdateVideoBitrateParams(
        static_cast<SdpSessionDescription*>(local_desc_.get()), min_bitrate,
        max_bitrate);
  }
  if (remote_desc_) {
    UpdateVideoBitrateParams(
        static_cast<SdpSessionDescription*>(remote_desc_.get()), min_bitrate,
        max_bitrate);
  }
}

}  // namespace webrtc
