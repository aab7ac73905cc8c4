/*
 * Gathers a session's statistics into a collection of reports and hands out copies of them.
 * UpdateStats drives a round: it fixes one timestamp, then reads session and transport data,
 * voice, video and data channels from the StatsSource. The order matters, since the session step
 * stores the proxy-to-transport map that the voice and video steps use to link their SSRC reports
 * to a transport. GetStats only selects and copies what the last round left, so a caller wanting
 * fresh figures calls UpdateStats first. The list of local audio tracks has its own lock; the
 * reports are not covered by it.
 */
#include "talk/app/webrtc/statscollector.h"

#include <chrono>
#include <functional>

#include "talk/app/webrtc/statscollector_reports.h"
#include "talk/app/webrtc/statsvaluenames.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/base/voicemediainfo.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/ice/base/transportchannel.h"

namespace webrtc {
namespace {

using namespace stats_value;  // NOLINT(build/namespaces)

// A record without local SSRCs yields 0, which the callers then look up like any other SSRC.
uint32_t FirstLocalSsrc(const std::vector<cricket::SsrcInfo>& ssrcs) {
  return ssrcs.empty() ? 0 : ssrcs[0].ssrc;
}

// The ExtractValues overloads share one name so that ExtractInfos can pick the right one from the
// record's type.
void ExtractValues(const cricket::VoiceReceiverInfo& info, StatsReport* r) {
  r->AddFloat(kExpandRate, info.expand_rate);
  r->AddFloat(kSecondaryDecodedRate, info.secondary_decoded_rate);
  r->AddFloat(kSpeechExpandRate, info.speech_expand_rate);
  r->AddFloat(kAccelerateRate, info.accelerate_rate);
  r->AddFloat(kPreemptiveExpandRate, info.preemptive_expand_rate);
  r->AddInt(kAudioOutputLevel, info.audio_level);
  r->AddInt(kCurrentDelayMs, info.delay_estimate_ms);
  r->AddInt(kDecodingCng, info.decoding_cng);
  r->AddInt(kDecodingCtn, info.decoding_calls_to_neteq);
  r->AddInt(kDecodingCtsg, info.decoding_calls_to_silence_generator);
  r->AddInt(kDecodingNormal, info.decoding_normal);
  r->AddInt(kDecodingPlc, info.decoding_plc);
  r->AddInt(kDecodingPlcCng, info.decoding_plc_cng);
  r->AddInt(kJitterBufferMs, info.jitter_buffer_ms);
  r->AddInt(kJitterReceived, info.jitter_ms);
  r->AddInt(kPacketsLost, info.packets_lost);
  r->AddInt(kPacketsReceived, info.packets_received);
  r->AddInt(kPreferredJitterBufferMs, info.jitter_buffer_preferred_ms);
  r->AddInt64(kBytesReceived, info.bytes_received);
  r->AddInt64(kCaptureStartNtpTimeMs, info.capture_start_ntp_time_ms);
  r->AddString(kCodecName, info.codec_name);
}

// The audio processing values of a local audio track or a voice sender.
void AddAudioProcessing(int level,
                        bool typing_noise,
                        float echo_quality_min,
                        int echo_return_loss,
                        int echo_return_loss_enhancement,
                        int echo_delay_median,
                        int echo_delay_std,
                        StatsReport* r) {
  // A negative level means that none is known. The value is then not written, so a level already
  // in the report stays.
  if (level >= 0)
    r->AddInt(kAudioInputLevel, level);
  r->AddBoolean(kTypingNoiseState, typing_noise);
  r->AddFloat(kEchoCancellationQualityMin, echo_quality_min);
  r->AddInt(kEchoReturnLoss, echo_return_loss);
  r->AddInt(kEchoReturnLossEnhancement, echo_return_loss_enhancement);
  r->AddInt(kEchoDelayMedian, echo_delay_median);
  r->AddInt(kEchoDelayStdDev, echo_delay_std);
}

void ExtractValues(const cricket::VoiceSenderInfo& info, StatsReport* r) {
  r->AddString(kCodecName, info.codec_name);
  r->AddInt64(kBytesSent, info.bytes_sent);
  r->AddInt64(kRtt, info.rtt_ms);
  // For a local audio track, UpdateLocalAudioTracks later writes these same names again from the
  // track itself.
  AddAudioProcessing(info.audio_level, info.typing_noise_detected,
                     info.aec_quality_min, info.echo_return_loss,
                     info.echo_return_loss_enhancement,
                     info.echo_delay_median_ms, info.echo_delay_std_ms, r);
  r->AddInt(kJitterReceived, info.jitter_ms);
  r->AddInt(kPacketsLost, info.packets_lost);
  r->AddInt(kPacketsSent, info.packets_sent);
}

void ExtractValues(const cricket::VideoReceiverInfo& info, StatsReport* r) {
  r->AddInt64(kBytesReceived, info.bytes_received);
  r->AddInt64(kCaptureStartNtpTimeMs, info.capture_start_ntp_time_ms);
  r->AddInt(kCurrentDelayMs, info.current_delay_ms);
  r->AddInt(kDecodeMs, info.decode_ms);
  r->AddInt(kFirsSent, info.fir_requests_sent);
  r->AddInt(kFrameHeightReceived, info.rendered_height);
  r->AddInt(kFrameRateDecoded, info.decode_frame_rate);
  r->AddInt(kFrameRateOutput, info.render_frame_rate);
  r->AddInt(kFrameRateReceived, info.network_frame_rate);
  r->AddInt(kFrameWidthReceived, info.rendered_width);
  r->AddInt(kJitterBufferMs, info.jitter_buffer_ms);
  r->AddInt(kMaxDecodeMs, info.max_decode_ms);
  r->AddInt(kMinPlayoutDelayMs, info.min_playout_delay_ms);
  r->AddInt(kNacksSent, info.nack_packets_sent);
  r->AddInt(kPacketsLost, info.packets_lost);
  r->AddInt(kPacketsReceived, info.packets_received);
  r->AddInt(kPlisSent, info.pli_requests_sent);
  r->AddInt(kRenderDelayMs, info.render_delay_ms);
  r->AddInt(kTargetDelayMs, info.target_delay_ms);
}

void ExtractValues(const cricket::VideoSenderInfo& info, StatsReport* r) {
  r->AddString(kCodecName, info.codec_name);
  r->AddInt64(kBytesSent, info.bytes_sent);
  r->AddInt64(kRtt, info.rtt_ms);
  // The reason is a set of bits, so several limits can hold at once: a value of 3 sets the
  // bandwidth and CPU flags and leaves the view flag false.
  r->AddBoolean(kBandwidthLimitedResolution,
                (info.adaptation_reason & 0x2) != 0);
  r->AddBoolean(kCpuLimitedResolution, (info.adaptation_reason & 0x1) != 0);
  r->AddBoolean(kViewLimitedResolution, (info.adaptation_reason & 0x4) != 0);
  r->AddInt(kAdaptationChanges, info.adaptation_changes);
  r->AddInt(kAvgEncodeMs, info.average_encode_ms);
  r->AddInt(kEncodeUsagePercent, info.encode_usage);
  r->AddInt(kFirsReceived, info.fir_requests_received);
  r->AddInt(kFrameHeightInput, info.input_height);
  r->AddInt(kFrameHeightSent, info.sent_height);
  r->AddInt(kFrameRateInput, info.input_frame_rate);
  r->AddInt(kFrameRateSent, info.sent_frame_rate);
  r->AddInt(kFrameWidthInput, info.input_width);
  r->AddInt(kFrameWidthSent, info.sent_width);
  r->AddInt(kNacksReceived, info.nack_packets_received);
  r->AddInt(kPacketsLost, info.packets_lost);
  r->AddInt(kPacketsSent, info.packets_sent);
  r->AddInt(kPlisReceived, info.pli_requests_received);
}

}  // namespace

// Builds an independent report with the same id, timestamp and values, so that a caller can hold
// it while later rounds change or replace the collector's own.
std::shared_ptr<const StatsReport> CopyStatsReport(const StatsReport& report) {
  std::shared_ptr<StatsReport> copy = std::make_shared<StatsReport>(report.id());
  copy->set_timestamp(report.timestamp());
  for (const auto& entry : report.values()) {
    const StatsReport::Value& v = *entry.second;
    // Each value is added again through the call for its type. There is no default case, so a new
    // value type needs one here or it would be missing from the copies.
    switch (v.type()) {
      case StatsReport::Value::kInt:
        copy->AddInt(v.name(), v.int_val());
        break;
      case StatsReport::Value::kInt64:
        copy->AddInt64(v.name(), v.int64_val());
        break;
      case StatsReport::Value::kFloat:
        copy->AddFloat(v.name(), v.float_val());
        break;
      case StatsReport::Value::kString:
        copy->AddString(v.name(), v.string_val());
        break;
      case StatsReport::Value::kStaticString:
        copy->AddString(v.name(), v.static_string_val());
        break;
      case StatsReport::Value::kBool:
        copy->AddBoolean(v.name(), v.bool_val());
        break;
      case StatsReport::Value::kId:
        copy->AddId(v.name(), v.id_val());
        break;
    }
  }
  return copy;
}

// |session| may be null: UpdateStats then gathers nothing and GetStats uses an empty session id.
StatsCollector::StatsCollector(StatsSource* session) : session_(session) {}

StatsCollector::~StatsCollector() {}

// Milliseconds since the epoch, keeping microseconds as the fraction: 1234567 microseconds become
// 1234.567. This is the wall clock, so it can jump when the system time is set.
double StatsCollector::GetTimeNow() {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count()) /
         1000.0;
}

void StatsCollector::AddStream(MediaStreamInterface* stream) {
  if (!stream)
    return;
  // Audio and video track ids go into one list, since their reports are made in the same way.
  std::vector<std::string> ids;
  for (const auto& track : stream->GetAudioTracks())
    ids.push_back(track->GetId());
  for (const auto& track : stream->GetVideoTracks())
    ids.push_back(track->GetId());
  for (const std::string& id : ids) {
    // A report already held for this track is replaced, so the values it had are dropped.
    StatsReport* report = reports_.ReplaceOrAdd(StatsReport::NewTypedStringId(
        StatsReport::kStatsReportTypeTrack, id));
    report->AddString(kTrackId, id);
    // The remembered pointer has to follow the replacement, or it would still refer to the old
    // report.
    track_reports_[id] = report;
  }
}

// Registers the track with its SSRC for UpdateLocalAudioTracks and makes sure that it has a track
// report. Adding the same pair twice stores it twice.
void StatsCollector::AddLocalAudioTrack(AudioTrackInterface* track,
                                        uint32_t ssrc) {
  if (!track)
    return;
  {
    // The lock covers only the list and is released before the reports are touched.
    rtc::CritScope lock(&local_tracks_lock_);
    local_audio_tracks_.emplace_back(track, ssrc);
  }
  const std::string id = track->GetId();
  // An existing report is kept, unlike in AddStream, so values gathered for the track survive.
  if (!reports_.Find(StatsReport::NewTypedStringId(
          StatsReport::kStatsReportTypeTrack, id))) {
    StatsReport* report = reports_.InsertNew(StatsReport::NewTypedStringId(
        StatsReport::kStatsReportTypeTrack, id));
    report->AddString(kTrackId, id);
    track_reports_[id] = report;
  }
}

// Drops every entry where both the id and the SSRC match; the same track under another SSRC stays
// registered. The track's reports are left in place.
void StatsCollector::RemoveLocalAudioTrack(const std::string& track_id,
                                           uint32_t ssrc) {
  rtc::CritScope lock(&local_tracks_lock_);
  for (auto it = local_audio_tracks_.begin();
       it != local_audio_tracks_.end();) {
    // erase returns the entry after the removed one, so the loop must not advance again or it
    // would skip a neighbour.
    if (it->first->GetId() == track_id && it->second == ssrc)
      it = local_audio_tracks_.erase(it);
    else
      ++it;
  }
}

// Matches by the object's address instead of its id. The pointer is compared and not dereferenced
// here.
void StatsCollector::RemoveLocalAudioTrack(AudioTrackInterface* track,
                                           uint32_t ssrc) {
  rtc::CritScope lock(&local_tracks_lock_);
  for (auto it = local_audio_tracks_.begin();
       it != local_audio_tracks_.end();) {
    if (it->first.get() == track && it->second == ssrc)
      it = local_audio_tracks_.erase(it);
    else
      ++it;
  }
}

// Runs one gathering round, or leaves the reports as they are when StatsUpdateDue says that none
// is due. The level is passed on only to ExtractVideoInfo, which ignores it.
void StatsCollector::UpdateStats(int level) {
  const double now = GetTimeNow();
  if (!StatsUpdateDue(stats_gathering_started_, now))
    return;
  // Set before anything is extracted because the steps below stamp their reports with it, which
  // gives one round one common time. It is also set when there is no session.
  stats_gathering_started_ = now;
  if (!session_)
    return;
  // This must come before voice and video: it refreshes the map through which TransportIdFor finds
  // their transports.
  ExtractSessionInfo();
  ExtractVoiceInfo();
  ExtractVideoInfo(level);
  ExtractDataInfo();
  // Track reports may have been replaced by AddStream since they were
  // remembered; stamp what the collection holds now.
  for (auto& entry : track_reports_) {
    StatsReport* report = reports_.Find(StatsReport::NewTypedStringId(
        StatsReport::kStatsReportTypeTrack, entry.first));
    // A track whose report is no longer found is remembered as null; its key stays, so it is
    // looked up again next round.
    entry.second = report;
    if (report)
      report->set_timestamp(now);
  }
}

// Appends to |reports| without clearing it and gathers nothing itself. A null track is passed to
// the selection as an empty track id.
void StatsCollector::GetStats(
    MediaStreamTrackInterface* track,
    std::vector<std::shared_ptr<const StatsReport>>* reports) {
  const std::string track_id = track ? track->GetId() : std::string();
  const std::string session_id = session_ ? session_->session_id() : "";
  for (const StatsReport* report :
       SelectTrackReports(reports_, session_id, track_id))
    reports->push_back(CopyStatsReport(*report));
}

// Returns an empty id when no report was made. ExtractSessionInfo tests for that before it links a
// component to a certificate.
StatsReport::Id StatsCollector::AddCertificates(
    const rtc::SSLCertificate* cert) {
  StatsReport* report =
      AddCertificateReports(&reports_, cert, stats_gathering_started_);
  return report ? report->id() : StatsReport::Id();
}

// Makes the session's report, then for each transport its certificates, one component report per
// channel and one report per connection. The ids tie them together, so certificates come first and
// the component exists before its connections.
void StatsCollector::ExtractSessionInfo() {
  StatsReport* session_report =
      reports_.ReplaceOrAdd(StatsReport::NewTypedStringId(
          StatsReport::kStatsReportTypeSession, session_->session_id()));
  session_report->set_timestamp(stats_gathering_started_);
  session_report->AddBoolean(kInitiator, session_->initiator());

  TransportStatsSnapshot stats;
  // On failure the map from the last successful round is kept, so voice and video can still
  // resolve their transports through it.
  if (!session_->GetTransportStats(&stats))
    return;
  proxy_to_transport_ = stats.proxy_to_transport;

  for (const auto& transport : stats.transport_stats) {
    // Both ids start empty for each transport, so a missing certificate cannot leave the previous
    // transport's id behind.
    StatsReport::Id local_cert_id;
    StatsReport::Id remote_cert_id;
    // The certificate lives only for this pass of the loop; what is carried further is the id of
    // its report.
    std::unique_ptr<rtc::SSLCertificate> local =
        session_->GetLocalCertificate(transport.second.content_name);
    if (local)
      local_cert_id = AddCertificates(local.get());
    std::unique_ptr<rtc::SSLCertificate> remote =
        session_->GetRemoteCertificate(transport.second.content_name);
    if (remote)
      remote_cert_id = AddCertificates(remote.get());

    for (const cricket::TransportChannelStats& channel :
         transport.second.channel_stats) {
      // TransportIdFor builds ids of this same form for component 1, which is how an SSRC report
      // points at its transport.
      StatsReport::Id component_id = StatsReport::NewChannelId(
          transport.second.content_name, channel.component);
      StatsReport* component = reports_.ReplaceOrAdd(component_id);
      component->set_timestamp(stats_gathering_started_);
      component->AddInt(kComponent, channel.component);
      if (local_cert_id)
        component->AddId(kLocalCertificateId, local_cert_id);
      if (remote_cert_id)
        component->AddId(kRemoteCertificateId, remote_cert_id);
      // An empty cipher name adds no value, so a reader finds the entry missing and not blank.
      if (!channel.srtp_cipher.empty())
        component->AddString(kSrtpCipher, channel.srtp_cipher);
      if (!channel.ssl_cipher.empty())
        component->AddString(kDtlsCipher, channel.ssl_cipher);
      for (size_t i = 0; i < channel.connection_infos.size(); ++i) {
        const cricket::ConnectionInfo& info = channel.connection_infos[i];
        // The index is passed along to tell apart the connections of one channel.
        StatsReport* pair = AddConnectionReport(
            &reports_, transport.first, channel.component, static_cast<int>(i),
            component_id, info, stats_gathering_started_);
        // The link needs the pair's report to exist. Should more than one connection be marked
        // best, the last one is written last.
        if (info.best_connection && pair)
          component->AddId(kComponentBestPair, pair->id());
      }
    }
  }
}

// Maps a content name to its transport's name, then to the report id of component 1. If "video"
// shares the transport "audio", the id is built from "audio". When the name is unknown, |id| is
// left untouched and the caller skips that medium for this round.
bool StatsCollector::TransportIdFor(const std::string& content_name,
                                    StatsReport::Id* id) {
  auto it = proxy_to_transport_.find(content_name);
  if (it == proxy_to_transport_.end()) {
    LOG(LS_ERROR) << "Failed to get transport name for proxy " << content_name;
    return false;
  }
  *id = StatsReport::NewChannelId(it->second, 1);
  return true;
}

// Finds or makes the report of one SSRC and fills in what all such reports share. The direction is
// part of the id, so a number used both ways has two reports. Returns null when the SSRC belongs
// to no known track and has no earlier report.
StatsReport* StatsCollector::PrepareReport(bool local,
                                           uint32_t ssrc,
                                           const StatsReport::Id& transport_id,
                                           StatsReport::Direction direction) {
  const std::string ssrc_text = std::to_string(ssrc);
  StatsReport::Id id = StatsReport::NewDirectionalId(
      local ? StatsReport::kStatsReportTypeSsrc
            : StatsReport::kStatsReportTypeRemoteSsrc,
      ssrc_text, direction);
  // Looked up before the track is, because an existing report decides whether an SSRC without a
  // track is dropped or kept.
  StatsReport* report = reports_.Find(id);
  std::string track_id;
  // Received streams belong to remote tracks and sent ones to local tracks, even when the report
  // describes the far end's view.
  const bool found =
      direction == StatsReport::kReceive
          ? session_->GetRemoteTrackIdBySsrc(ssrc, &track_id)
          : session_->GetLocalTrackIdBySsrc(ssrc, &track_id);
  if (!found) {
    LOG(LS_WARNING) << "The SSRC " << ssrc
                    << (direction == StatsReport::kReceive
                            ? " is not associated with a receiving track"
                            : " is not associated with a sending track");
    if (!report)
      return nullptr;
    // The track is no longer known, so the id recorded earlier is read back and written again
    // below; the report goes on being updated under its old track.
    if (const StatsReport::Value* v = report->FindValue(kTrackId))
      track_id = v->ToString();
  }
  // Inserting only now means that the null return above leaves no empty report in the collection.
  if (!report)
    report = reports_.InsertNew(id);
  report->set_timestamp(stats_gathering_started_);
  // An SSRC uses all 32 bits unsigned, so a value such as 4294967295 would not fit a signed 32-bit
  // integer.
  report->AddInt64(kSsrc, ssrc);
  report->AddString(kTrackId, track_id);
  report->AddId(kTransportId, transport_id);
  return report;
}

namespace {

// Receivers or senders: each record's local report, filled, and its remote
// report when the far end told about the stream.
template <typename Info>
void ExtractInfos(const std::vector<Info>& infos,
                         StatsReport::Direction direction,
                         const std::function<StatsReport*(
                             bool, uint32_t, StatsReport::Direction)>& prepare) {
  for (const Info& info : infos) {
    // The remote report is also keyed by the first local SSRC, so the two reports of a stream
    // differ in type and not in number.
    const uint32_t ssrc = FirstLocalSsrc(info.local_ssrcs);
    // A null report means that no track is known for the SSRC; the record is skipped and the
    // others still go ahead.
    if (StatsReport* report = prepare(true, ssrc, direction))
      ExtractValues(info, report);
    if (!info.remote_ssrcs.empty()) {
      // The remote report takes the far end's own time in place of the round's time that
      // PrepareReport set, and receives no media values here.
      if (StatsReport* remote = prepare(false, ssrc, direction))
        remote->set_timestamp(info.remote_ssrcs[0].timestamp);
    }
  }
}

}  // namespace

// Voice and video alike: the channel's statistics must have come and its
// transport be known before any SSRC report is made.
template <typename MediaInfo>
bool StatsCollector::ExtractMediaReports(bool fetched,
                                         bool ok,
                                         const char* kind,
                                         const std::string& content_name,
                                         const MediaInfo& info) {
  // Having no channel of this kind is an ordinary state and passes silently, while a channel that
  // fails to deliver is logged.
  if (!fetched)
    return false;
  if (!ok) {
    LOG(LS_ERROR) << "Failed to get " << kind << " channel stats.";
    return false;
  }
  StatsReport::Id transport_id;
  if (!TransportIdFor(content_name, &transport_id))
    return false;
  // Binds the transport id, so that ExtractInfos needs to know only the SSRC and direction. The id
  // is captured by reference, which holds because the function is used only before this call
  // returns.
  auto prepare = [this, &transport_id](bool local, uint32_t ssrc,
                                       StatsReport::Direction direction) {
    return PrepareReport(local, ssrc, transport_id, direction);
  };
  ExtractInfos(info.receivers, StatsReport::kReceive, prepare);
  ExtractInfos(info.senders, StatsReport::kSend, prepare);
  return true;
}

// Local tracks are updated only after the voice reports were made, since that step looks up the
// sending SSRC reports and does not create them.
void StatsCollector::ExtractVoiceInfo() {
  cricket::VoiceMediaInfo info;
  std::string content_name;
  // Starts false because the source leaves it unset when there is no voice channel.
  bool ok = false;
  const bool fetched = session_->GetVoiceStats(&info, &content_name, &ok);
  if (ExtractMediaReports(fetched, ok, "voice", content_name, info))
    UpdateLocalAudioTracks();
}

void StatsCollector::ExtractVideoInfo(int level) {
  (void)level;
  cricket::VideoMediaInfo info;
  std::string content_name;
  bool ok = false;
  const bool fetched = session_->GetVideoStats(&info, &content_name, &ok);
  if (!ExtractMediaReports(fetched, ok, "video", content_name, info))
    return;
  // Exactly one estimate is expected. With none there is nothing to read, and with two or more it
  // is unclear which applies, so both cases are logged and the SSRC reports already made are kept.
  if (info.bw_estimations.size() != 1) {
    LOG(LS_ERROR) << "BWEs count: " << info.bw_estimations.size();
    return;
  }
  const cricket::BandwidthEstimationInfo& bwe = info.bw_estimations[0];
  // There is a single bandwidth report for the session, found again each round and updated in
  // place.
  StatsReport* report = reports_.FindOrAdd(StatsReport::NewBweId());
  report->set_timestamp(stats_gathering_started_);
  report->AddInt(kAvailableSendBandwidth, bwe.send_bandwidth);
  report->AddInt(kAvailableReceiveBandwidth, bwe.receive_bandwidth);
  report->AddInt(kTargetEncBitrate, bwe.target_encoder_bitrate);
  report->AddInt(kActualEncBitrate, bwe.actual_encoder_bitrate);
  report->AddInt(kRetransmitBitrate, bwe.retransmit_bitrate);
  report->AddInt(kTransmitBitrate, bwe.transmit_bitrate);
  report->AddInt64(kBucketDelay, bwe.pacer_delay_ms);
}

// Adds each registered local track's own audio level and processing values to the report of the
// SSRC it is sent on.
void StatsCollector::UpdateLocalAudioTracks() {
  // Held for the whole walk, so that a track cannot be removed from the list while it is being
  // asked for its level.
  rtc::CritScope lock(&local_tracks_lock_);
  for (const auto& entry : local_audio_tracks_) {
    AudioTrackInterface* track = entry.first.get();
    const uint32_t ssrc = entry.second;
    StatsReport* report = reports_.Find(StatsReport::NewDirectionalId(
        StatsReport::kStatsReportTypeSsrc, std::to_string(ssrc),
        StatsReport::kSend));
    // The sender may not have been reported, for example when its SSRC had no track; the other
    // tracks are still updated.
    if (!report) {
      LOG(LS_ERROR) << "Stats report does not exist for ssrc " << ssrc;
      continue;
    }
    const StatsReport::Value* id = report->FindValue(kTrackId);
    // The report may name a different track under this SSRC. Skipping it keeps one track's level
    // out of another track's report.
    if (!id || id->ToString() != track->GetId())
      continue;
    report->set_timestamp(stats_gathering_started_);
    int level = -1;
    // The level is reset on failure because the call may have written to it; -1 makes
    // AddAudioProcessing leave out the level, so the one from the voice sender remains.
    if (!track->GetSignalLevel(&level))
      level = -1;
    // No audio processor of ours reports statistics: zeros and false.
    AddAudioProcessing(level, false, 0.0f, 0, 0, 0, 0, report);
  }
}

// Makes one report per SCTP data channel with the round's common time. It needs nothing from the
// earlier steps, so data channels are reported even when voice and video are not.
void StatsCollector::ExtractDataInfo() {
  for (const DataChannelStatsInfo& channel : session_->GetSctpDataChannels()) {
    AddDataChannelReport(&reports_, channel.id, channel.label,
                         channel.protocol, channel.state,
                         stats_gathering_started_);
  }
}

}  // namespace webrtc
