#include "talk/app/webrtc/mediastreamsignaling.h"

#include <string>

#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/mediastreamproxy.h"
#include "talk/app/webrtc/mediastreamtrackproxy.h"
#include "talk/app/webrtc/peeraudiosource.h"
#include "talk/app/webrtc/remotevideocapturer.h"
#include "talk/app/webrtc/sctputils.h"
#include "talk/app/webrtc/videosource.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

const char kOfferToReceiveAudio[] = "OfferToReceiveAudio";
const char kOfferToReceiveVideo[] = "OfferToReceiveVideo";
const char kVoiceActivityDetection[] = "VoiceActivityDetection";
const char kUseRtpMux[] = "googUseRtpMUX";
const char kIceRestart[] = "IceRestart";

bool IsValidOfferToReceive(int32_t value) {
  return value >= -1 && value <= 1;
}

// Bundle only when there is something to bundle.
void SetBundleIfMedia(cricket::MediaSessionOptions* options) {
  options->bundle_enabled = options->bundle_enabled &&
                            (options->has_audio() || options->has_video() ||
                             options->has_data());
}

const cricket::MediaContentDescription* MediaOf(
    const cricket::ContentInfo* content) {
  return content ? static_cast<const cricket::MediaContentDescription*>(
                       content->description)
                 : nullptr;
}

bool Sends(const cricket::MediaContentDescription* desc) {
  return desc->direction() == cricket::MD_SENDONLY ||
         desc->direction() == cricket::MD_SENDRECV;
}

bool IsRtpDataContent(const cricket::MediaContentDescription* desc) {
  return desc && desc->protocol().compare(0, 4, "RTP/") == 0;
}

}  // namespace

const char MediaStreamSignaling::kDefaultStreamLabel[] = "default";
const char MediaStreamSignaling::kDefaultAudioTrackLabel[] = "defaulta0";
const char MediaStreamSignaling::kDefaultVideoTrackLabel[] = "defaultv0";

rtc::scoped_refptr<MediaStreamList> MediaStreamList::Create() {
  return new rtc::RefCountedObject<MediaStreamList>();
}

MediaStreamInterface* MediaStreamList::FindByLabel(const std::string& label) {
  for (const auto& stream : streams_) {
    if (stream->label() == label)
      return stream.get();
  }
  return nullptr;
}

AudioTrackInterface* MediaStreamList::FindAudioTrackById(
    const std::string& id) {
  for (const auto& stream : streams_) {
    rtc::scoped_refptr<AudioTrackInterface> track = stream->FindAudioTrack(id);
    if (track)
      return track.get();  // the stream keeps it alive
  }
  return nullptr;
}

VideoTrackInterface* MediaStreamList::FindVideoTrackById(
    const std::string& id) {
  for (const auto& stream : streams_) {
    rtc::scoped_refptr<VideoTrackInterface> track = stream->FindVideoTrack(id);
    if (track)
      return track.get();
  }
  return nullptr;
}

void MediaStreamList::Add(MediaStreamInterface* stream) {
  if (!stream || FindByLabel(stream->label()))
    return;
  streams_.emplace_back(stream);
}

void MediaStreamList::Remove(MediaStreamInterface* stream) {
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    if ((*it)->label() == stream->label()) {
      streams_.erase(it);
      return;
    }
  }
}

// Remote streams and tracks are reached from other threads through their
// proxies, which carry every call to the signalling thread.
rtc::scoped_refptr<MediaStreamInterface> RemoteStreamFactory::CreateStream(
    const std::string& label) {
  return MediaStreamProxy::Create(signaling_thread_,
                                  MediaStream::Create(label).get());
}

AudioTrackInterface* RemoteStreamFactory::AddRemoteAudioTrack(
    MediaStreamInterface* stream,
    const std::string& track_id) {
  rtc::scoped_refptr<PeerAudioSource> source = PeerAudioSource::Create();
  rtc::scoped_refptr<AudioTrackInterface> track = AudioTrackProxy::Create(
      signaling_thread_, AudioTrack::Create(track_id, source.get()).get());
  track->SetState(MediaStreamTrackInterface::kLive);
  if (!stream->AddTrack(track.get()))
    return nullptr;
  return track.get();  // the stream keeps it alive
}

VideoTrackInterface* RemoteStreamFactory::AddRemoteVideoTrack(
    MediaStreamInterface* stream,
    const std::string& track_id) {
  rtc::scoped_refptr<RemoteVideoCapturer> capturer(
      new rtc::RefCountedObject<RemoteVideoCapturer>());
  rtc::scoped_refptr<VideoSource> source =
      VideoSource::Create(capture_controller_, capturer.get(), nullptr);
  rtc::scoped_refptr<VideoTrackInterface> track = VideoTrackProxy::Create(
      signaling_thread_, VideoTrack::Create(track_id, source.get()).get());
  track->SetState(MediaStreamTrackInterface::kLive);
  if (!stream->AddTrack(track.get()))
    return nullptr;
  return track.get();
}

MediaStreamSignaling::MediaStreamSignaling(
    rtc::Thread* signaling_thread,
    StreamSignalingObserver* stream_observer,
    CaptureControllerInterface* capture_controller)
    : stream_observer_(stream_observer),
      local_streams_(MediaStreamList::Create()),
      remote_streams_(MediaStreamList::Create()),
      remote_stream_factory_(
          new RemoteStreamFactory(signaling_thread, capture_controller)) {}

MediaStreamSignaling::~MediaStreamSignaling() {}

bool MediaStreamSignaling::AttachLocalStream(MediaStreamInterface* local_stream) {
  if (local_streams_->FindByLabel(local_stream->label())) {
    LOG(LS_WARNING) << "MediaStream with label " << local_stream->label()
                    << "already exist.";
    return false;
  }
  local_streams_->Add(local_stream);
  // A local description naming the stream may have come first.
  for (const auto& track : local_stream->GetAudioTracks()) {
    const TrackEntry* entry = FindTrackEntry(
        local_audio_tracks_, local_stream->label(), track->GetId());
    if (entry) {
      OnLocalTrackSeen(entry->stream_label, entry->track_id, entry->ssrc,
                       cricket::MEDIA_TYPE_AUDIO);
    }
  }
  for (const auto& track : local_stream->GetVideoTracks()) {
    const TrackEntry* entry = FindTrackEntry(
        local_video_tracks_, local_stream->label(), track->GetId());
    if (entry) {
      OnLocalTrackSeen(entry->stream_label, entry->track_id, entry->ssrc,
                       cricket::MEDIA_TYPE_VIDEO);
    }
  }
  return true;
}

void MediaStreamSignaling::DetachLocalStream(
    MediaStreamInterface* local_stream) {
  // The entries stay until the next local description.
  for (const auto& track : local_stream->GetAudioTracks()) {
    const TrackEntry* entry = FindTrackEntry(
        local_audio_tracks_, local_stream->label(), track->GetId());
    if (entry) {
      stream_observer_->OnLocalAudioTrackRemoved(local_stream, track.get(),
                                                 entry->ssrc);
    }
  }
  for (const auto& track : local_stream->GetVideoTracks()) {
    const TrackEntry* entry = FindTrackEntry(
        local_video_tracks_, local_stream->label(), track->GetId());
    if (entry)
      stream_observer_->OnLocalVideoTrackRemoved(local_stream, track.get());
  }
  rtc::scoped_refptr<MediaStreamInterface> keep(local_stream);
  local_streams_->Remove(local_stream);
  stream_observer_->OnLocalStreamRemoved(local_stream);
}

bool MediaStreamSignaling::BuildOfferOptions(
    const OfferAnswerOptions& rtc_options,
    cricket::MediaSessionOptions* session_options) {
  if (!IsValidOfferToReceive(rtc_options.offerToReceiveAudio) ||
      !IsValidOfferToReceive(rtc_options.offerToReceiveVideo)) {
    return false;
  }
  AddSendStreams(session_options);
  session_options->receive_audio =
      rtc_options.offerToReceiveAudio == OfferAnswerOptions::kUndefined
          ? session_options->HasSendStream(cricket::MEDIA_TYPE_AUDIO)
          : rtc_options.offerToReceiveAudio > 0;
  session_options->receive_video =
      rtc_options.offerToReceiveVideo == OfferAnswerOptions::kUndefined
          ? session_options->HasSendStream(cricket::MEDIA_TYPE_VIDEO)
          : rtc_options.offerToReceiveVideo > 0;
  session_options->vad_enabled = rtc_options.voiceActivityDetection;
  session_options->transport_options.ice_restart = rtc_options.iceRestart;
  session_options->bundle_enabled = rtc_options.useRtpMux;
  SetBundleIfMedia(session_options);
  return true;
}

bool MediaStreamSignaling::BuildAnswerOptions(
    const MediaConstraintsInterface* constraints,
    cricket::MediaSessionOptions* options) {
  AddSendStreams(options);
  options->receive_audio = false;
  options->receive_video = false;

  size_t mandatory_satisfied = 0;
  bool value = false;
  options->receive_audio =
      !FindConstraint(constraints, kOfferToReceiveAudio, &value,
                      &mandatory_satisfied) ||
      value;
  options->receive_video =
      !FindConstraint(constraints, kOfferToReceiveVideo, &value,
                      &mandatory_satisfied) ||
      value;
  if (FindConstraint(constraints, kVoiceActivityDetection, &value,
                     &mandatory_satisfied)) {
    options->vad_enabled = value;
  }
  options->bundle_enabled =
      FindConstraint(constraints, kUseRtpMux, &value, &mandatory_satisfied)
          ? value
          : true;
  options->transport_options.ice_restart =
      FindConstraint(constraints, kIceRestart, &value, &mandatory_satisfied)
          ? value
          : false;
  if (constraints &&
      mandatory_satisfied != constraints->GetMandatory().size()) {
    return false;
  }
  SetBundleIfMedia(options);
  return true;
}

void MediaStreamSignaling::AddSendStreams(
    cricket::MediaSessionOptions* options) const {
  options->streams.clear();
  for (size_t i = 0; i < local_streams_->count(); ++i) {
    MediaStreamInterface* stream = local_streams_->at(i);
    for (const auto& track : stream->GetAudioTracks()) {
      options->AddSendStream(cricket::MEDIA_TYPE_AUDIO, track->GetId(),
                             stream->label());
    }
    for (const auto& track : stream->GetVideoTracks()) {
      options->AddSendStream(cricket::MEDIA_TYPE_VIDEO, track->GetId(),
                             stream->label());
    }
  }
  for (const auto& entry : rtp_data_channels_) {
    const DataChannel::DataState state = entry.second->state();
    if (state == DataChannel::kConnecting || state == DataChannel::kOpen) {
      options->AddSendStream(cricket::MEDIA_TYPE_DATA, entry.first,
                             entry.first);
    }
  }
}

void MediaStreamSignaling::ApplyRemoteDescription(
    const SessionDescriptionInterface* desc) {
  const cricket::SessionDescription* remote_desc = desc->description();
  rtc::scoped_refptr<MediaStreamList> new_streams(MediaStreamList::Create());

  const cricket::MediaContentDescription* audio =
      MediaOf(cricket::GetFirstAudioContent(remote_desc));
  if (audio) {
    UpdateRemoteStreamsList(audio->streams(), cricket::MEDIA_TYPE_AUDIO,
                            KeepsDefaultTrack(audio), new_streams.get());
    default_audio_track_wanted_ = Sends(audio) && audio->streams().empty();
  }
  const cricket::MediaContentDescription* video =
      MediaOf(cricket::GetFirstVideoContent(remote_desc));
  if (video) {
    UpdateRemoteStreamsList(video->streams(), cricket::MEDIA_TYPE_VIDEO,
                            KeepsDefaultTrack(video), new_streams.get());
    default_video_track_wanted_ = Sends(video) && video->streams().empty();
  }
  const cricket::MediaContentDescription* data =
      MediaOf(cricket::GetFirstDataContent(remote_desc));
  if (IsRtpDataContent(data))
    UpdateRemoteRtpDataChannels(data->streams());

  // The tracks of a new stream were reported above, before the stream.
  for (size_t i = 0; i < new_streams->count(); ++i)
    stream_observer_->OnRemoteStreamAdded(new_streams->at(i));

  const bool default_wanted =
      !stream_ids_seen_ &&
      (default_audio_track_wanted_ || default_video_track_wanted_);
  if (!default_wanted || !remote_streams_->FindByLabel(kDefaultStreamLabel)) {
    UpdateEndedRemoteMediaStreams();
    if (remote_streams_->count() > 0)
      stream_ids_seen_ = true;
  }
  MaybeCreateDefaultStream();
}

void MediaStreamSignaling::ApplyLocalDescription(
    const SessionDescriptionInterface* desc) {
  const cricket::SessionDescription* local_desc = desc->description();

  const cricket::ContentInfo* audio =
      cricket::GetFirstAudioContent(local_desc);
  if (audio) {
    if (audio->rejected)
      RejectRemoteTracks(cricket::MEDIA_TYPE_AUDIO);
    UpdateLocalTracks(MediaOf(audio)->streams(), cricket::MEDIA_TYPE_AUDIO);
  }
  const cricket::ContentInfo* video =
      cricket::GetFirstVideoContent(local_desc);
  if (video) {
    if (video->rejected)
      RejectRemoteTracks(cricket::MEDIA_TYPE_VIDEO);
    UpdateLocalTracks(MediaOf(video)->streams(), cricket::MEDIA_TYPE_VIDEO);
  }
  const cricket::MediaContentDescription* data =
      MediaOf(cricket::GetFirstDataContent(local_desc));
  if (IsRtpDataContent(data))
    UpdateLocalRtpDataChannels(data->streams());
}

bool MediaStreamSignaling::KeepsDefaultTrack(
    const cricket::MediaContentDescription* desc) const {
  return !stream_ids_seen_ && Sends(desc) && desc->streams().empty();
}

void MediaStreamSignaling::UpdateRemoteStreamsList(
    const cricket::StreamParamsVec& streams,
    cricket::MediaType media_type,
    bool keep_default_track,
    MediaStreamList* new_streams) {
  TrackEntries* entries = GetTrackEntries(media_type, true);
  for (auto it = entries->begin(); it != entries->end();) {
    // A default track has no SSRC to be found by; while the peer still
    // sends without naming streams it stays, rather than ending and coming
    // back on every description.
    if (keep_default_track && it->ssrc == 0 &&
        it->stream_label == kDefaultStreamLabel) {
      ++it;
      continue;
    }
    const cricket::StreamParams* params =
        cricket::GetStreamBySsrc(streams, it->ssrc);
    if (!params || params->id != it->track_id) {
      OnRemoteTrackRemoved(it->stream_label, it->track_id, media_type);
      it = entries->erase(it);
    } else {
      ++it;
    }
  }

  for (const cricket::StreamParams& params : streams) {
    const std::string& stream_label = params.sync_label;
    const std::string& track_id = params.id;
    const uint32_t ssrc = params.first_ssrc();
    if (!remote_streams_->FindByLabel(stream_label)) {
      rtc::scoped_refptr<MediaStreamInterface> stream =
          remote_stream_factory_->CreateStream(stream_label);
      remote_streams_->Add(stream.get());
      new_streams->Add(stream.get());
    }
    if (!FindTrackEntry(*entries, stream_label, track_id)) {
      entries->push_back(TrackEntry(stream_label, track_id, ssrc));
      OnRemoteTrackSeen(stream_label, track_id, ssrc, media_type);
    }
  }
}

void MediaStreamSignaling::OnRemoteTrackSeen(const std::string& stream_label,
                                             const std::string& track_id,
                                             uint32_t ssrc,
                                             cricket::MediaType media_type) {
  MediaStreamInterface* stream = remote_streams_->FindByLabel(stream_label);
  if (!stream)
    return;
  if (media_type == cricket::MEDIA_TYPE_AUDIO) {
    AudioTrackInterface* track =
        remote_stream_factory_->AddRemoteAudioTrack(stream, track_id);
    if (track)
      stream_observer_->OnRemoteAudioTrackAdded(stream, track, ssrc);
  } else if (media_type == cricket::MEDIA_TYPE_VIDEO) {
    VideoTrackInterface* track =
        remote_stream_factory_->AddRemoteVideoTrack(stream, track_id);
    if (track)
      stream_observer_->OnRemoteVideoTrackAdded(stream, track, ssrc);
  }
}

void MediaStreamSignaling::OnRemoteTrackRemoved(
    const std::string& stream_label,
    const std::string& track_id,
    cricket::MediaType media_type) {
  MediaStreamInterface* stream = remote_streams_->FindByLabel(stream_label);
  if (!stream)
    return;
  if (media_type == cricket::MEDIA_TYPE_AUDIO) {
    rtc::scoped_refptr<AudioTrackInterface> track =
        stream->FindAudioTrack(track_id);
    if (track) {
      track->SetState(MediaStreamTrackInterface::kEnded);
      stream->RemoveTrack(track.get());
      stream_observer_->OnRemoteAudioTrackRemoved(stream, track.get());
    }
  } else if (media_type == cricket::MEDIA_TYPE_VIDEO) {
    rtc::scoped_refptr<VideoTrackInterface> track =
        stream->FindVideoTrack(track_id);
    if (track) {
      track->SetState(MediaStreamTrackInterface::kEnded);
      stream->RemoveTrack(track.get());
      stream_observer_->OnRemoteVideoTrackRemoved(stream, track.get());
    }
  }
}

void MediaStreamSignaling::RejectRemoteTracks(cricket::MediaType media_type) {
  for (const TrackEntry& entry : *GetTrackEntries(media_type, true)) {
    MediaStreamInterface* stream =
        remote_streams_->FindByLabel(entry.stream_label);
    if (!stream)
      continue;
    if (media_type == cricket::MEDIA_TYPE_AUDIO) {
      rtc::scoped_refptr<AudioTrackInterface> track =
          stream->FindAudioTrack(entry.track_id);
      if (track)
        track->SetState(MediaStreamTrackInterface::kEnded);
    } else {
      rtc::scoped_refptr<VideoTrackInterface> track =
          stream->FindVideoTrack(entry.track_id);
      if (track)
        track->SetState(MediaStreamTrackInterface::kEnded);
    }
  }
}

void MediaStreamSignaling::UpdateEndedRemoteMediaStreams() {
  std::vector<rtc::scoped_refptr<MediaStreamInterface>> streams_to_remove;
  for (size_t i = 0; i < remote_streams_->count(); ++i) {
    MediaStreamInterface* stream = remote_streams_->at(i);
    if (stream->GetAudioTracks().empty() && stream->GetVideoTracks().empty())
      streams_to_remove.push_back(stream);
  }
  for (const auto& stream : streams_to_remove) {
    remote_streams_->Remove(stream.get());
    stream_observer_->OnRemoteStreamRemoved(stream.get());
  }
}

void MediaStreamSignaling::MaybeCreateDefaultStream() {
  if (stream_ids_seen_ ||
      (!default_audio_track_wanted_ && !default_video_track_wanted_)) {
    return;
  }
  bool created = false;
  rtc::scoped_refptr<MediaStreamInterface> stream =
      remote_streams_->FindByLabel(kDefaultStreamLabel);
  if (!stream) {
    stream = remote_stream_factory_->CreateStream(kDefaultStreamLabel);
    remote_streams_->Add(stream.get());
    created = true;
  }
  if (default_audio_track_wanted_ && stream->GetAudioTracks().empty()) {
    remote_audio_tracks_.push_back(
        TrackEntry(kDefaultStreamLabel, kDefaultAudioTrackLabel, 0));
    OnRemoteTrackSeen(kDefaultStreamLabel, kDefaultAudioTrackLabel, 0,
                      cricket::MEDIA_TYPE_AUDIO);
  }
  if (default_video_track_wanted_ && stream->GetVideoTracks().empty()) {
    remote_video_tracks_.push_back(
        TrackEntry(kDefaultStreamLabel, kDefaultVideoTrackLabel, 0));
    OnRemoteTrackSeen(kDefaultStreamLabel, kDefaultVideoTrackLabel, 0,
                      cricket::MEDIA_TYPE_VIDEO);
  }
  if (created)
    stream_observer_->OnRemoteStreamAdded(stream.get());
}

void MediaStreamSignaling::UpdateLocalTracks(
    const cricket::StreamParamsVec& streams,
    cricket::MediaType media_type) {
  TrackEntries* entries = GetTrackEntries(media_type, false);
  for (auto it = entries->begin(); it != entries->end();) {
    const cricket::StreamParams* params =
        cricket::GetStreamBySsrc(streams, it->ssrc);
    if (!params || params->id != it->track_id ||
        params->sync_label != it->stream_label) {
      const TrackEntry gone = *it;
      it = entries->erase(it);
      OnLocalTrackRemoved(gone.stream_label, gone.track_id, gone.ssrc,
                          media_type);
    } else {
      ++it;
    }
  }
  for (const cricket::StreamParams& params : streams) {
    if (FindTrackEntry(*entries, params.sync_label, params.id))
      continue;
    entries->push_back(
        TrackEntry(params.sync_label, params.id, params.first_ssrc()));
    OnLocalTrackSeen(params.sync_label, params.id, params.first_ssrc(),
                     media_type);
  }
}

void MediaStreamSignaling::OnLocalTrackSeen(const std::string& stream_label,
                                            const std::string& track_id,
                                            uint32_t ssrc,
                                            cricket::MediaType media_type) {
  MediaStreamInterface* stream = local_streams_->FindByLabel(stream_label);
  if (!stream) {
    LOG(LS_WARNING) << "An unknown local MediaStream with label "
                    << stream_label << " has been configured.";
    return;
  }
  if (media_type == cricket::MEDIA_TYPE_AUDIO) {
    rtc::scoped_refptr<AudioTrackInterface> track =
        stream->FindAudioTrack(track_id);
    if (!track) {
      LOG(LS_WARNING) << "An unknown local AudioTrack with id , " << track_id
                      << " has been configured.";
      return;
    }
    stream_observer_->OnLocalAudioTrackAdded(stream, track.get(), ssrc);
  } else if (media_type == cricket::MEDIA_TYPE_VIDEO) {
    rtc::scoped_refptr<VideoTrackInterface> track =
        stream->FindVideoTrack(track_id);
    if (!track) {
      LOG(LS_WARNING) << "An unknown local VideoTrack with id , " << track_id
                      << " has been configured.";
      return;
    }
    stream_observer_->OnLocalVideoTrackAdded(stream, track.get(), ssrc);
  }
}

void MediaStreamSignaling::OnLocalTrackRemoved(const std::string& stream_label,
                                               const std::string& track_id,
                                               uint32_t ssrc,
                                               cricket::MediaType media_type) {
  MediaStreamInterface* stream = local_streams_->FindByLabel(stream_label);
  if (media_type == cricket::MEDIA_TYPE_AUDIO) {
    rtc::scoped_refptr<AudioTrackInterface> track =
        stream ? stream->FindAudioTrack(track_id) : nullptr;
    if (track)
      stream_observer_->OnLocalAudioTrackRemoved(stream, track.get(), ssrc);
    else
      stream_observer_->OnLocalAudioTrackRemoved(stream_label, track_id, ssrc);
  } else if (media_type == cricket::MEDIA_TYPE_VIDEO) {
    rtc::scoped_refptr<VideoTrackInterface> track =
        stream ? stream->FindVideoTrack(track_id) : nullptr;
    if (track)
      stream_observer_->OnLocalVideoTrackRemoved(stream, track.get());
    else
      stream_observer_->OnLocalVideoTrackRemoved(stream_label, track_id);
  }
}

void MediaStreamSignaling::UpdateLocalRtpDataChannels(
    const cricket::StreamParamsVec& streams) {
  std::set<std::string> existing_channels;
  for (const cricket::StreamParams& params : streams) {
    const std::string& label = params.sync_label;
    auto it = rtp_data_channels_.find(label);
    if (it == rtp_data_channels_.end())
      continue;
    it->second->BindSendSsrc(params.first_ssrc());
    existing_channels.insert(label);
  }
  UpdateClosingDataChannels(existing_channels, true);
}

void MediaStreamSignaling::UpdateRemoteRtpDataChannels(
    const cricket::StreamParamsVec& streams) {
  std::set<std::string> existing_channels;
  for (const cricket::StreamParams& params : streams) {
    // A peer that gives no label names the channel by its SSRC.
    const std::string label = params.sync_label.empty()
                                  ? std::to_string(params.first_ssrc())
                                  : params.sync_label;
    auto it = rtp_data_channels_.find(label);
    if (it == rtp_data_channels_.end())
      CreateRemoteRtpDataChannel(label, params.first_ssrc());
    else
      it->second->BindReceiveSsrc(params.first_ssrc());
    existing_channels.insert(label);
  }
  UpdateClosingDataChannels(existing_channels, false);
}

void MediaStreamSignaling::CreateRemoteRtpDataChannel(const std::string& label,
                                                      uint32_t remote_ssrc) {
  if (!data_channel_factory_) {
    LOG(LS_WARNING) << "Remote peer requested a DataChannel but DataChannels "
                       "are not supported.";
    return;
  }
  rtc::scoped_refptr<DataChannel> channel =
      data_channel_factory_->CreateDataChannel(label, nullptr);
  if (!channel) {
    LOG(LS_WARNING) << "Remote peer requested a DataChannel but"
                       "CreateDataChannel failed.";
    return;
  }
  channel->BindReceiveSsrc(remote_ssrc);
  stream_observer_->OnDataChannelAdded(channel.get());
}

void MediaStreamSignaling::UpdateClosingDataChannels(
    const std::set<std::string>& active_labels,
    bool is_local_update) {
  auto it = rtp_data_channels_.begin();
  while (it != rtp_data_channels_.end()) {
    if (active_labels.count(it->first)) {
      ++it;
      continue;
    }
    rtc::scoped_refptr<DataChannel> channel = it->second;
    if (is_local_update)
      channel->BindSendSsrc(0);
    else
      channel->HandleRemoteClose();
    if (channel->state() == DataChannel::kClosed) {
      rtp_data_channels_.erase(it);
      it = rtp_data_channels_.begin();
    } else {
      ++it;
    }
  }
}

void MediaStreamSignaling::HandleAudioChannelClosed() {
  RejectRemoteTracks(cricket::MEDIA_TYPE_AUDIO);
}

void MediaStreamSignaling::HandleVideoChannelClosed() {
  RejectRemoteTracks(cricket::MEDIA_TYPE_VIDEO);
}

void MediaStreamSignaling::HandleDataEngineClosed() {
  // Moved out first, so that callbacks from the channels find no registry.
  RtpDataChannels rtp_data_channels;
  SctpDataChannels sctp_data_channels;
  rtp_data_channels.swap(rtp_data_channels_);
  sctp_data_channels.swap(sctp_data_channels_);
  for (const auto& entry : rtp_data_channels)
    entry.second->HandleRemoteClose();
  for (const auto& channel : sctp_data_channels)
    channel->HandleRemoteClose();
}

void MediaStreamSignaling::Shutdown() {
  HandleAudioChannelClosed();
  HandleVideoChannelClosed();
  HandleDataEngineClosed();
}

bool MediaStreamSignaling::RegisterDataChannel(DataChannel* channel) {
  if (channel->data_channel_type() == cricket::DCT_RTP) {
    if (rtp_data_channels_.count(channel->label())) {
      LOG(LS_ERROR) << "DataChannel with label " << channel->label()
                    << " already exists.";
      return false;
    }
    rtp_data_channels_[channel->label()] = channel;
  } else {
    sctp_data_channels_.emplace_back(channel);
  }
  return true;
}

bool MediaStreamSignaling::AcceptRemoteOpen(
    const cricket::ReceiveDataParams& params,
    const rtc::Buffer& payload) {
  if (!data_channel_factory_) {
    LOG(LS_WARNING) << "Remote peer requested a DataChannel but DataChannels "
                       "are not supported.";
    return false;
  }
  const int sid = static_cast<int>(params.ssrc);
  std::string label;
  DataChannelConfig config;
  config.id = sid;
  if (!DecodeOpen(payload, &label, &config)) {
    LOG(LS_WARNING) << "Failed to parse the OPEN message for sid " << sid;
    return false;
  }
  // Only a free stream may carry a new channel; another OPEN on a stream
  // in use would give two channels one stream.
  if (!IsSidFree(sid)) {
    LOG(LS_WARNING) << "Ignored the OPEN message for sid " << sid
                    << ", which is not free.";
    return false;
  }
  config.openRole = DataChannelConfig::Acker;
  rtc::scoped_refptr<DataChannel> channel =
      data_channel_factory_->CreateDataChannel(label, &config);
  if (!channel) {
    LOG(LS_ERROR) << "Failed to create DataChannel from the OPEN message.";
    return false;
  }
  stream_observer_->OnDataChannelAdded(channel.get());
  return true;
}

void MediaStreamSignaling::ForgetSctpChannel(int sid) {
  for (auto it = sctp_data_channels_.begin(); it != sctp_data_channels_.end();
       ++it) {
    if ((*it)->id() != sid)
      continue;
    sctp_data_channels_.erase(it);
    // The freed id is the next one handed out.
    if (sid % 2 == 0 && sid <= last_allocated_even_sid_)
      last_allocated_even_sid_ = sid - 2;
    else if (sid % 2 == 1 && sid <= last_allocated_odd_sid_)
      last_allocated_odd_sid_ = sid - 2;
    return;
  }
}

bool MediaStreamSignaling::IsSidFree(int sid) const {
  if (sid < 0 || sid > kMaxSctpSid)
    return false;
  for (const auto& channel : sctp_data_channels_) {
    if (channel->id() == sid)
      return false;
  }
  return true;
}

bool MediaStreamSignaling::ReserveSid(int role, int* sid) {
  int& cursor =
      role == 0 ? last_allocated_even_sid_ : last_allocated_odd_sid_;
  do {
    cursor += 2;
    if (cursor > kMaxSctpSid)
      return false;
  } while (!IsSidFree(cursor));
  *sid = cursor;
  return true;
}

bool MediaStreamSignaling::HasAnyDataChannel() const {
  return !rtp_data_channels_.empty() || !sctp_data_channels_.empty();
}

void MediaStreamSignaling::HandleSctpTransportCreated() {
  for (const auto& channel : sctp_data_channels_)
    channel->HandleTransportCreated();
}

void MediaStreamSignaling::HandleDtlsRoleKnown(int role) {
  for (const auto& channel : sctp_data_channels_) {
    if (channel->id() >= 0)
      continue;
    int sid = -1;
    if (!ReserveSid(role, &sid)) {
      LOG(LS_ERROR) << "Failed to allocate SCTP sid.";
      continue;
    }
    channel->AssignSid(sid);
  }
}

void MediaStreamSignaling::HandleRemoteSidClosed(int sid) {
  for (const auto& channel : sctp_data_channels_) {
    if (channel->id() == sid) {
      // Held: closing may lead the session to forget the channel.
      rtc::scoped_refptr<DataChannel> keep = channel;
      keep->Close();
      return;
    }
  }
  LOG(LS_WARNING) << "Unexpected sid " << sid
                  << " of the remotely closed DataChannel.";
}

DataChannel* MediaStreamSignaling::FindRtpDataChannel(
    const std::string& label) const {
  auto it = rtp_data_channels_.find(label);
  return it == rtp_data_channels_.end() ? nullptr : it->second.get();
}

MediaStreamSignaling::TrackEntries* MediaStreamSignaling::GetTrackEntries(
    cricket::MediaType type,
    bool remote) {
  if (type == cricket::MEDIA_TYPE_AUDIO)
    return remote ? &remote_audio_tracks_ : &local_audio_tracks_;
  return remote ? &remote_video_tracks_ : &local_video_tracks_;
}

const MediaStreamSignaling::TrackEntry* MediaStreamSignaling::FindTrackEntry(
    const TrackEntries& entries,
    const std::string& stream_label,
    const std::string& track_id) const {
  for (const TrackEntry& entry : entries) {
    if (entry.stream_label == stream_label && entry.track_id == track_id)
      return &entry;
  }
  return nullptr;
}

}  // namespace webrtc
