/*
 * Answers the statistics collector's questions by forwarding them to the negotiation session and
 * to the transports, media channels and data channels reached through it. Nothing is cached: each
 * call looks its object up again, so a transport or channel that has gone away is reported as
 * absent. Results are copied out or handed over as owned objects, which lets the collector keep
 * them after the call.
 */
#include "talk/app/webrtc/sessionstatssource.h"

#include "talk/app/webrtc/webrtcsession.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/base/voicemediainfo.h"
#include "talk/session/media/channel.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/ice/base/transport.h"

namespace webrtc {

std::string SessionStatsSource::session_id() const { return session_->id(); }

bool SessionStatsSource::initiator() const { return session_->initiator(); }

// |stats| is written only on success, so a caller keeps its own values when the session has none
// to give.
bool SessionStatsSource::GetTransportStats(TransportStatsSnapshot* stats) {
  SessionStats session_stats;
  if (!session_->GetTransportStats(&session_stats))
    return false;
  stats->proxy_to_transport = session_stats.proxy_to_transport;
  stats->transport_stats = session_stats.transport_stats;
  return true;
}

std::unique_ptr<rtc::SSLCertificate> SessionStatsSource::GetLocalCertificate(
    const std::string& content_name) {
  cricket::Transport* transport = session_->GetTransport(content_name);
  rtc::SSLIdentity* identity = nullptr;
  // No transport, a refusal and a null identity all come back as a null certificate.
  if (!transport || !transport->GetIdentity(&identity) || !identity)
    return nullptr;
  // The identity belongs to this call and is freed on return, so the caller gets its own reference
  // to the certificate instead of a pointer into the identity.
  std::unique_ptr<rtc::SSLIdentity> owned(identity);
  return std::unique_ptr<rtc::SSLCertificate>(
      owned->certificate().GetReference());
}

std::unique_ptr<rtc::SSLCertificate> SessionStatsSource::GetRemoteCertificate(
    const std::string& content_name) {
  cricket::Transport* transport = session_->GetTransport(content_name);
  rtc::SSLCertificate* cert = nullptr;
  if (!transport || !transport->GetRemoteCertificate(&cert))
    return nullptr;
  // Ownership of the certificate passes to the caller.
  return std::unique_ptr<rtc::SSLCertificate>(cert);
}

// Two results are kept apart: the return value says whether a voice channel exists, and |ok|
// whether that channel delivered its statistics. Without a channel no output is written.
bool SessionStatsSource::GetVoiceStats(cricket::VoiceMediaInfo* info,
                                       std::string* content_name,
                                       bool* ok) {
  cricket::VoiceChannel* channel = session_->voice_channel();
  if (!channel)
    return false;
  *content_name = channel->content_name();
  *ok = channel->GetStats(info);
  return true;
}

// Follows the same contract as GetVoiceStats, for the video channel.
bool SessionStatsSource::GetVideoStats(cricket::VideoMediaInfo* info,
                                       std::string* content_name,
                                       bool* ok) {
  cricket::VideoChannel* channel = session_->video_channel();
  if (!channel)
    return false;
  *content_name = channel->content_name();
  *ok = channel->GetStats(info);
  return true;
}

bool SessionStatsSource::GetLocalTrackIdBySsrc(uint32_t ssrc,
                                               std::string* track_id) {
  return session_->GetLocalTrackIdBySsrc(ssrc, track_id);
}

bool SessionStatsSource::GetRemoteTrackIdBySsrc(uint32_t ssrc,
                                                std::string* track_id) {
  return session_->GetRemoteTrackIdBySsrc(ssrc, track_id);
}

// Gives a snapshot by value, in the signalling's own order; without stream signalling the list is
// empty.
std::vector<DataChannelStatsInfo> SessionStatsSource::GetSctpDataChannels() {
  std::vector<DataChannelStatsInfo> out;
  MediaStreamSignaling* signaling = session_->mediastream_signaling();
  if (!signaling)
    return out;
  for (size_t i = 0; i < signaling->sctp_data_channel_count(); ++i) {
    const DataChannel* channel = signaling->sctp_data_channel(i);
    DataChannelStatsInfo info;
    info.id = channel->id();
    info.label = channel->label();
    info.protocol = channel->protocol();
    info.state = channel->state();
    out.push_back(info);
  }
  return out;
}

}  // namespace webrtc
