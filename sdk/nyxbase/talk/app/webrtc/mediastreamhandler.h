/*
 * Connects application tracks to the providers that switch sending and playout per SSRC.
 * StreamHandlerSet takes the attach and detach calls, finds or creates the handler of the given
 * stream in its local or remote list, and that handler keeps one MediaTrackHandler for each
 * attached track. A change announced by a track arrives at OnChanged and goes on to the virtual
 * hooks, which the subclasses turn into provider calls. Providers are held as raw pointers at
 * every level, so they have to outlive the set.
 */
#pragma once

// Keeps every negotiated track connected to the session's media channels:
// one handler per track, following its state and enabled flag, grouped per
// local or remote stream.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/mediastreamprovider.h"
#include "talk/media/base/audiorenderer.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace webrtc {

// Base of the four track handlers; the track's observer.
class MediaTrackHandler : public ObserverInterface {
 public:
  MediaTrackHandler(MediaStreamTrackInterface* track, uint32_t ssrc);
  ~MediaTrackHandler() override;

  void OnChanged() override { OnTrackChanged(); }
  virtual void OnTrackChanged();
  // Takes the track off its channel; called before deletion.
  virtual void Stop() = 0;

  MediaStreamTrackInterface* track() { return track_.get(); }
  uint32_t ssrc() const { return ssrc_; }

 protected:
  // Empty by default, and none of the four subclasses overrides it, so a state change alone sends
  // nothing to a provider.
  virtual void HandleStateChange() {}
  virtual void HandleEnabledChange() = 0;

 private:
  // This reference keeps the track alive for the handler's lifetime; the raw audio_track_ and
  // video_track_ pointers of the subclasses rely on it.
  rtc::scoped_refptr<MediaStreamTrackInterface> track_;
  const uint32_t ssrc_;
  // OnChanged carries no detail, so the last seen state and enabled flag are kept to tell which of
  // the two has changed.
  MediaStreamTrackInterface::TrackState state_;
  bool enabled_;
};

// Passes a local track's captured audio to the sink that the voice channel
// sets, from the capture thread; the lock keeps the sink alive while data
// is handed over.
class AudioSinkRelay : public AudioSinkInterface,
                       public cricket::AudioRenderer {
 public:
  AudioSinkRelay() {}
  // A sink that is still set gets OnClose here, so it must outlive the relay or be cleared first.
  ~AudioSinkRelay() override;

  // Data that arrives while no sink is set is dropped, not buffered.
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              int number_of_channels,
              int number_of_frames) override;

  // Null is allowed and leaves the relay with nowhere to forward to.
  void SetSink(cricket::AudioRenderer::Sink* sink) override;
  void AddChannel(int /*channel_id*/) override {}
  void RemoveChannel(int /*channel_id*/) override {}

 private:
  rtc::CriticalSection lock_;
  // Not owned. Guarded by lock_, because SetSink and OnData may run on different threads.
  cricket::AudioRenderer::Sink* sink_ = nullptr;

  RTC_DISALLOW_COPY_AND_ASSIGN(AudioSinkRelay);
};

// The relay joins the track's sinks and goes to the provider as the renderer, so audio flows from
// the track through the relay to the channel's sink. An enabled track sends with its source's
// options, a disabled one with default options but still with the relay.
class LocalAudioHandler : public MediaTrackHandler {
 public:
  LocalAudioHandler(AudioTrackInterface* track,
                    uint32_t ssrc,
                    AudioProviderInterface* provider);
  ~LocalAudioHandler() override;
  // Sending goes off without a renderer, unlike for a disabled track, which keeps its relay on the
  // channel.
  void Stop() override;

 protected:
  void HandleEnabledChange() override;

 private:
  AudioTrackInterface* const audio_track_;
  AudioProviderInterface* const provider_;
  // The track and the provider are given raw pointers to the relay, so it has to be withdrawn from
  // both before the handler frees it.
  std::unique_ptr<AudioSinkRelay> sink_relay_;
};

// Observes the track through the base class and the track's source for volume; both registrations
// have to end before the handler is deleted.
class RemoteAudioHandler : public MediaTrackHandler,
                           public AudioSourceInterface::AudioObserver {
 public:
  RemoteAudioHandler(AudioTrackInterface* track,
                     uint32_t ssrc,
                     AudioProviderInterface* provider);
  ~RemoteAudioHandler() override;
  void Stop() override;

  // Passed on only while the track is enabled. A volume set in the meantime is dropped and is not
  // sent again when the track is enabled.
  void OnSetVolume(double volume) override;

 protected:
  void HandleEnabledChange() override;

 private:
  AudioTrackInterface* const audio_track_;
  AudioProviderInterface* const provider_;
};

// Sets the source's capturer on the SSRC first and then switches sending on with the source's
// options. Later flag changes repeat only the send call, so the capturer stays connected while the
// track is disabled.
class LocalVideoHandler : public MediaTrackHandler {
 public:
  LocalVideoHandler(VideoTrackInterface* track,
                    uint32_t ssrc,
                    VideoProviderInterface* provider);
  void Stop() override;

 protected:
  void HandleEnabledChange() override;

 private:
  VideoTrackInterface* const video_track_;
  VideoProviderInterface* const provider_;
};

// Playout renders into the source's frame input, which is how received frames reach whatever is
// attached to the source.
class RemoteVideoHandler : public MediaTrackHandler {
 public:
  RemoteVideoHandler(VideoTrackInterface* track,
                     uint32_t ssrc,
                     VideoProviderInterface* provider);
  void Stop() override;

 protected:
  // Playout of remote video ignores the enabled flag and runs until Stop.
  void HandleEnabledChange() override {}

 private:
  VideoTrackInterface* const video_track_;
  VideoProviderInterface* const provider_;
};

// The track handlers of one stream, in creation order.
class MediaStreamHandler : public ObserverInterface {
 public:
  MediaStreamHandler(MediaStreamInterface* stream,
                     AudioProviderInterface* audio_provider,
                     VideoProviderInterface* video_provider);
  // Deletes the track handlers without stopping them.
  ~MediaStreamHandler() override;

  // Changes of the stream itself are not followed; tracks come and go only through the calls
  // below.
  void OnChanged() override {}

  virtual void AddAudioTrack(AudioTrackInterface* track, uint32_t ssrc) = 0;
  virtual void AddVideoTrack(VideoTrackInterface* track, uint32_t ssrc) = 0;
  void RemoveTrackById(const std::string& track_id);
  void RemoveTrack(MediaStreamTrackInterface* track);
  void StopAllTracks();

  MediaStreamInterface* stream() { return stream_.get(); }

 protected:
  rtc::scoped_refptr<MediaStreamInterface> stream_;
  AudioProviderInterface* const audio_provider_;
  VideoProviderInterface* const video_provider_;
  // The order shows in the provider calls: tracks attached as 11 and then 12 are also stopped as
  // 11 and then 12.
  std::vector<std::unique_ptr<MediaTrackHandler>> track_handlers_;
};

class LocalStreamHandler : public MediaStreamHandler {
 public:
  using MediaStreamHandler::MediaStreamHandler;
  void AddAudioTrack(AudioTrackInterface* track, uint32_t ssrc) override;
  void AddVideoTrack(VideoTrackInterface* track, uint32_t ssrc) override;
};

class RemoteStreamHandler : public MediaStreamHandler {
 public:
  using MediaStreamHandler::MediaStreamHandler;
  void AddAudioTrack(AudioTrackInterface* track, uint32_t ssrc) override;
  void AddVideoTrack(VideoTrackInterface* track, uint32_t ssrc) override;
};

// Every stream handler of one peer connection.
class StreamHandlerSet {
 public:
  StreamHandlerSet(AudioProviderInterface* audio_provider,
                   VideoProviderInterface* video_provider);
  ~StreamHandlerSet();

  // The first track of a stream creates its handler and later ones reuse it, so two tracks on one
  // stream leave local_count() at 1.
  void AttachLocalAudio(MediaStreamInterface* stream,
                        AudioTrackInterface* track,
                        uint32_t ssrc);
  void AttachLocalVideo(MediaStreamInterface* stream,
                        VideoTrackInterface* track,
                        uint32_t ssrc);
  void AttachRemoteAudio(MediaStreamInterface* stream,
                         AudioTrackInterface* track,
                         uint32_t ssrc);
  void AttachRemoteVideo(MediaStreamInterface* stream,
                         VideoTrackInterface* track,
                         uint32_t ssrc);
  // A stream without a handler only gets a warning in the log, and a null stream is ignored
  // without that warning.
  void DetachLocalTrack(MediaStreamInterface* stream,
                        MediaStreamTrackInterface* track);
  void DetachRemoteTrack(MediaStreamInterface* stream,
                         MediaStreamTrackInterface* track);
  // Looks the stream up by label, so the caller needs no stream pointer. An unknown label is
  // logged; an unknown track id changes nothing.
  void DetachLocalTrackById(const std::string& stream_label,
                            const std::string& track_id);
  // Tracks that are still attached are stopped first, so there is no need to detach them one by
  // one.
  void DropLocalStream(MediaStreamInterface* stream);
  void DropRemoteStream(MediaStreamInterface* stream);
  // Remote handlers first, then local ones; every track is stopped.
  void StopAll();

  size_t local_count() const { return local_handlers_.size(); }
  size_t remote_count() const { return remote_handlers_.size(); }

 private:
  typedef std::vector<std::unique_ptr<MediaStreamHandler>> HandlerList;

  static MediaStreamHandler* Find(HandlerList* list,
                                  MediaStreamInterface* stream);
  static void Drop(HandlerList* list, MediaStreamInterface* stream);
  MediaStreamHandler* FindOrCreateLocal(MediaStreamInterface* stream);
  MediaStreamHandler* FindOrCreateRemote(MediaStreamInterface* stream);

  AudioProviderInterface* const audio_provider_;
  VideoProviderInterface* const video_provider_;
  HandlerList local_handlers_;
  HandlerList remote_handlers_;

  RTC_DISALLOW_COPY_AND_ASSIGN(StreamHandlerSet);
};

}  // namespace webrtc
