/*
 * Connects media tracks to the audio and video providers that send and play them. StreamHandlerSet
 * keeps one MediaStreamHandler per stream and direction, and each of those keeps handlers for its
 * attached tracks. A track handler configures its provider when constructed, reacts to later track
 * changes through OnTrackChanged, and switches the provider off in Stop. The destructors here
 * don't call Stop, so the removal paths call it before they erase a handler.
 */
#include "talk/app/webrtc/mediastreamhandler.h"

#include <algorithm>

#include "talk/media/base/audiooptions.h"
#include "talk/media/base/videooptions.h"
#include "webrtc/base/logging.h"

namespace webrtc {

// Remembers the track's state and enabled flag before registering, as the baseline that
// OnTrackChanged compares with. The destructor unregisters, so the track doesn't call a handler
// that is gone.
MediaTrackHandler::MediaTrackHandler(MediaStreamTrackInterface* track,
                                     uint32_t ssrc)
    : track_(track),
      ssrc_(ssrc),
      state_(track->GetState()),
      enabled_(track->IsEnabled()) {
  track_->RegisterObserver(this);
}

MediaTrackHandler::~MediaTrackHandler() {
  track_->UnregisterObserver(this);
}

// Nothing tells this method what changed, so both values are compared with the remembered ones.
// Disabling a track finds enabled_ true against false, stores false and calls HandleEnabledChange
// once; a repeat with no change does nothing.
void MediaTrackHandler::OnTrackChanged() {
  if (state_ != track_->GetState()) {
    state_ = track_->GetState();
    HandleStateChange();
  }
  if (enabled_ != track_->IsEnabled()) {
    enabled_ = track_->IsEnabled();
    HandleEnabledChange();
  }
}

AudioSinkRelay::~AudioSinkRelay() {
  rtc::CritScope lock(&lock_);
  if (sink_)
    sink_->OnClose();
}

void AudioSinkRelay::OnData(const void* audio_data,
                            int bits_per_sample,
                            int sample_rate,
                            int number_of_channels,
                            int number_of_frames) {
  // The lock is held through the sink's call, so SetSink waits for a delivery running on another
  // thread, and once it returns the former sink gets no more data.
  rtc::CritScope lock(&lock_);
  if (sink_) {
    // A negative frame count becomes 0; cast directly, -1 would turn into a huge size_t.
    sink_->OnData(audio_data, bits_per_sample, sample_rate,
                  number_of_channels,
                  static_cast<size_t>(std::max(number_of_frames, 0)));
  }
}

void AudioSinkRelay::SetSink(cricket::AudioRenderer::Sink* sink) {
  rtc::CritScope lock(&lock_);
  sink_ = sink;
}

LocalAudioHandler::LocalAudioHandler(AudioTrackInterface* track,
                                     uint32_t ssrc,
                                     AudioProviderInterface* provider)
    : MediaTrackHandler(track, ssrc),
      audio_track_(track),
      provider_(provider),
      sink_relay_(new AudioSinkRelay()) {
  // The members are set by now, so the provider can be given the relay as renderer. It gets the
  // current enabled flag at once, without waiting for a change.
  HandleEnabledChange();
  audio_track_->AddSink(sink_relay_.get());
}

LocalAudioHandler::~LocalAudioHandler() {}

void LocalAudioHandler::Stop() {
  // Undoes the constructor: the relay leaves the track, then the provider gets a null renderer in
  // place of the earlier one. This has to happen before the handler, which holds the relay, is
  // erased.
  audio_track_->RemoveSink(sink_relay_.get());
  provider_->SetAudioSend(ssrc(), false, cricket::AudioOptions(), nullptr);
}

void LocalAudioHandler::HandleEnabledChange() {
  cricket::AudioOptions options;
  // A disabled track, or one without a source, is passed on with default options.
  if (audio_track_->IsEnabled() && audio_track_->GetSource())
    options = audio_track_->GetSource()->options();
  // A track that renders itself keeps its renderer; otherwise the relay
  // carries its sink data.
  cricket::AudioRenderer* renderer = audio_track_->GetRenderer();
  if (!renderer)
    renderer = sink_relay_.get();
  provider_->SetAudioSend(ssrc(), audio_track_->IsEnabled(), options,
                          renderer);
}

RemoteAudioHandler::RemoteAudioHandler(AudioTrackInterface* track,
                                       uint32_t ssrc,
                                       AudioProviderInterface* provider)
    : MediaTrackHandler(track, ssrc), audio_track_(track), provider_(provider) {
  // The source is optional. Registering here makes volume changes arrive in OnSetVolume; the
  // destructor takes the registration back, while Stop only ends playout.
  if (audio_track_->GetSource())
    audio_track_->GetSource()->RegisterAudioObserver(this);
  HandleEnabledChange();
}

RemoteAudioHandler::~RemoteAudioHandler() {
  if (audio_track_->GetSource())
    audio_track_->GetSource()->UnregisterAudioObserver(this);
}

void RemoteAudioHandler::Stop() {
  provider_->SetAudioPlayout(ssrc(), false, nullptr);
}

void RemoteAudioHandler::OnSetVolume(double volume) {
  // A disabled track stays muted whatever its volume.
  if (audio_track_->IsEnabled())
    provider_->SetAudioPlayoutVolume(ssrc(), volume);
}

void RemoteAudioHandler::HandleEnabledChange() {
  provider_->SetAudioPlayout(ssrc(), audio_track_->IsEnabled(),
                             audio_track_->GetRenderer());
}

LocalVideoHandler::LocalVideoHandler(VideoTrackInterface* track,
                                     uint32_t ssrc,
                                     VideoProviderInterface* provider)
    : MediaTrackHandler(track, ssrc), video_track_(track), provider_(provider) {
  // The capturer is attached before HandleEnabledChange sets up sending; a track without a source
  // gets no capturer.
  if (video_track_->GetSource()) {
    provider_->SetCaptureDevice(ssrc,
                                video_track_->GetSource()->GetVideoCapturer());
  }
  HandleEnabledChange();
}

void LocalVideoHandler::Stop() {
  provider_->SetCaptureDevice(ssrc(), nullptr);
  provider_->SetVideoSend(ssrc(), false, nullptr);
}

void LocalVideoHandler::HandleEnabledChange() {
  const cricket::VideoOptions* options = nullptr;
  if (video_track_->IsEnabled() && video_track_->GetSource())
    options = video_track_->GetSource()->GetOptions();
  provider_->SetVideoSend(ssrc(), video_track_->IsEnabled(), options);
}

RemoteVideoHandler::RemoteVideoHandler(VideoTrackInterface* track,
                                       uint32_t ssrc,
                                       VideoProviderInterface* provider)
    : MediaTrackHandler(track, ssrc), video_track_(track), provider_(provider) {
  // Playout starts with construction; frames go to the source's input, or null is passed if the
  // track has no source.
  provider_->SetVideoPlayout(ssrc, true,
                             video_track_->GetSource()
                                 ? video_track_->GetSource()->GetFrameInput()
                                 : nullptr);
}

void RemoteVideoHandler::Stop() {
  provider_->SetVideoPlayout(ssrc(), false, nullptr);
}

MediaStreamHandler::MediaStreamHandler(MediaStreamInterface* stream,
                                       AudioProviderInterface* audio_provider,
                                       VideoProviderInterface* video_provider)
    : stream_(stream),
      audio_provider_(audio_provider),
      video_provider_(video_provider) {}

MediaStreamHandler::~MediaStreamHandler() {
  // Destroys the track handlers without stopping them: Drop and StopAll have called StopAllTracks
  // by then.
  track_handlers_.clear();
}

void MediaStreamHandler::RemoveTrackById(const std::string& track_id) {
  for (auto it = track_handlers_.begin(); it != track_handlers_.end(); ++it) {
    if ((*it)->track()->GetId() == track_id) {
      (*it)->Stop();
      // Stop has to run first, as the erase destroys the handler. It also invalidates the
      // iterator, so the loop must end here.
      track_handlers_.erase(it);
      return;
    }
  }
}

void MediaStreamHandler::RemoveTrack(MediaStreamTrackInterface* track) {
  for (auto it = track_handlers_.begin(); it != track_handlers_.end(); ++it) {
    // Matches the track object itself, so another track with an equal id isn't removed, unlike in
    // RemoveTrackById.
    if ((*it)->track() == track) {
      (*it)->Stop();
      track_handlers_.erase(it);
      return;
    }
  }
}

void MediaStreamHandler::StopAllTracks() {
  for (auto& handler : track_handlers_)
    handler->Stop();
}

void LocalStreamHandler::AddAudioTrack(AudioTrackInterface* track,
                                       uint32_t ssrc) {
  // Constructing the handler already configures the provider, so no separate start call is needed.
  track_handlers_.emplace_back(
      new LocalAudioHandler(track, ssrc, audio_provider_));
}

void LocalStreamHandler::AddVideoTrack(VideoTrackInterface* track,
                                       uint32_t ssrc) {
  track_handlers_.emplace_back(
      new LocalVideoHandler(track, ssrc, video_provider_));
}

void RemoteStreamHandler::AddAudioTrack(AudioTrackInterface* track,
                                        uint32_t ssrc) {
  track_handlers_.emplace_back(
      new RemoteAudioHandler(track, ssrc, audio_provider_));
}

void RemoteStreamHandler::AddVideoTrack(VideoTrackInterface* track,
                                        uint32_t ssrc) {
  track_handlers_.emplace_back(
      new RemoteVideoHandler(track, ssrc, video_provider_));
}

StreamHandlerSet::StreamHandlerSet(AudioProviderInterface* audio_provider,
                                   VideoProviderInterface* video_provider)
    : audio_provider_(audio_provider), video_provider_(video_provider) {}

StreamHandlerSet::~StreamHandlerSet() {}

// Compares stream objects, not labels. The list keeps ownership, so the returned pointer is good
// only until Drop or StopAll removes the handler.
MediaStreamHandler* StreamHandlerSet::Find(HandlerList* list,
                                           MediaStreamInterface* stream) {
  for (auto& handler : *list) {
    if (handler->stream() == stream)
      return handler.get();
  }
  return nullptr;
}

void StreamHandlerSet::Drop(HandlerList* list, MediaStreamInterface* stream) {
  for (auto it = list->begin(); it != list->end(); ++it) {
    if ((*it)->stream() == stream) {
      (*it)->StopAllTracks();
      list->erase(it);
      return;
    }
  }
}

// Attaching audio and then video of one stream creates a single handler: the first call finds none
// and adds it, the second finds it and adds its track there.
MediaStreamHandler* StreamHandlerSet::FindOrCreateLocal(
    MediaStreamInterface* stream) {
  MediaStreamHandler* handler = Find(&local_handlers_, stream);
  if (!handler) {
    handler = new LocalStreamHandler(stream, audio_provider_, video_provider_);
    local_handlers_.emplace_back(handler);
  }
  return handler;
}

MediaStreamHandler* StreamHandlerSet::FindOrCreateRemote(
    MediaStreamInterface* stream) {
  MediaStreamHandler* handler = Find(&remote_handlers_, stream);
  if (!handler) {
    handler = new RemoteStreamHandler(stream, audio_provider_, video_provider_);
    remote_handlers_.emplace_back(handler);
  }
  return handler;
}

void StreamHandlerSet::AttachLocalAudio(MediaStreamInterface* stream,
                                        AudioTrackInterface* track,
                                        uint32_t ssrc) {
  FindOrCreateLocal(stream)->AddAudioTrack(track, ssrc);
}

void StreamHandlerSet::AttachLocalVideo(MediaStreamInterface* stream,
                                        VideoTrackInterface* track,
                                        uint32_t ssrc) {
  FindOrCreateLocal(stream)->AddVideoTrack(track, ssrc);
}

void StreamHandlerSet::AttachRemoteAudio(MediaStreamInterface* stream,
                                         AudioTrackInterface* track,
                                         uint32_t ssrc) {
  FindOrCreateRemote(stream)->AddAudioTrack(track, ssrc);
}

void StreamHandlerSet::AttachRemoteVideo(MediaStreamInterface* stream,
                                         VideoTrackInterface* track,
                                         uint32_t ssrc) {
  FindOrCreateRemote(stream)->AddVideoTrack(track, ssrc);
}

void StreamHandlerSet::DetachLocalTrack(MediaStreamInterface* stream,
                                        MediaStreamTrackInterface* track) {
  // A plain Find, so detaching never creates a handler. One that loses its last track stays in the
  // list until DropLocalStream or StopAll.
  MediaStreamHandler* handler = Find(&local_handlers_, stream);
  if (!handler) {
    // A null stream returns silently, since the warning reads its label.
    if (stream) {
      LOG(LS_WARNING) << "Local MediaStreamHandler for stream  with id "
                      << stream->label() << "doesnt't exist.";
    }
    return;
  }
  handler->RemoveTrack(track);
}

void StreamHandlerSet::DetachRemoteTrack(MediaStreamInterface* stream,
                                         MediaStreamTrackInterface* track) {
  MediaStreamHandler* handler = Find(&remote_handlers_, stream);
  if (!handler) {
    if (stream) {
      LOG(LS_WARNING) << "Remote MediaStreamHandler for stream with id "
                      << stream->label() << "doesnt't exist.";
    }
    return;
  }
  handler->RemoveTrack(track);
}

void StreamHandlerSet::DetachLocalTrackById(const std::string& stream_label,
                                            const std::string& track_id) {
  // Goes by label, and the first match ends the search. The warning is for an unknown stream; a
  // track id that the stream's handler doesn't have passes silently.
  for (auto& handler : local_handlers_) {
    if (handler->stream()->label() == stream_label) {
      handler->RemoveTrackById(track_id);
      return;
    }
  }
  LOG(LS_WARNING) << "Local MediaStreamHandler for stream  with id "
                  << stream_label << "doesnt't exist.";
}

void StreamHandlerSet::DropLocalStream(MediaStreamInterface* stream) {
  Drop(&local_handlers_, stream);
}

void StreamHandlerSet::DropRemoteStream(MediaStreamInterface* stream) {
  Drop(&remote_handlers_, stream);
}

// Stops everything, remote streams first, and clears each list only after its handlers have
// stopped. The set is empty afterwards and can take new tracks, as the Attach methods create
// handlers on demand.
void StreamHandlerSet::StopAll() {
  for (auto& handler : remote_handlers_)
    handler->StopAllTracks();
  remote_handlers_.clear();
  for (auto& handler : local_handlers_)
    handler->StopAllTracks();
  local_handlers_.clear();
}

}  // namespace webrtc
