#pragma once

// A labelled stream of audio and video tracks; refuses a second track of
// one kind with the same id and tells its observers of every change.

#include <string>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/notifier.h"

namespace webrtc {

class MediaStream : public Notifier<MediaStreamInterface> {
 public:
  static rtc::scoped_refptr<MediaStream> Create(const std::string& label);

  std::string label() const override { return label_; }
  AudioTrackVector GetAudioTracks() override { return audio_tracks_; }
  VideoTrackVector GetVideoTracks() override { return video_tracks_; }
  rtc::scoped_refptr<AudioTrackInterface> FindAudioTrack(
      const std::string& track_id) override;
  rtc::scoped_refptr<VideoTrackInterface> FindVideoTrack(
      const std::string& track_id) override;
  bool AddTrack(VideoTrackInterface* track) override;
  bool AddTrack(AudioTrackInterface* track) override;
  bool RemoveTrack(VideoTrackInterface* track) override;
  bool RemoveTrack(AudioTrackInterface* track) override;

 protected:
  explicit MediaStream(const std::string& label) : label_(label) {}
  ~MediaStream() override {}

 private:
  template <class Vector, class Track>
  bool AddTrackTo(Vector* tracks, Track* track);
  template <class Vector, class Track>
  bool RemoveTrackFrom(Vector* tracks, Track* track);

  const std::string label_;
  AudioTrackVector audio_tracks_;
  VideoTrackVector video_tracks_;
};

}  // namespace webrtc
