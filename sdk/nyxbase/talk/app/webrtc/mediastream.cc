/*
 * Keeps a stream's audio and video tracks in two vectors and reports changes to the registered
 * observers. The public overloads pick the vector by track type and hand it to one shared template
 * for adding or removing; FindById does the search for these and for the Find methods. A refused
 * call leaves the list alone and notifies nobody.
 */
#include "talk/app/webrtc/mediastream.h"

namespace webrtc {

namespace {

// Returns the list's own end() when nothing matches, so callers must compare against the same
// vector.
template <class Vector>
typename Vector::iterator FindById(Vector* tracks, const std::string& id) {
  for (auto it = tracks->begin(); it != tracks->end(); ++it) {
    if ((*it)->GetId() == id)
      return it;
  }
  return tracks->end();
}

}  // namespace

rtc::scoped_refptr<MediaStream> MediaStream::Create(const std::string& label) {
  return new rtc::RefCountedObject<MediaStream>(label);
}

rtc::scoped_refptr<AudioTrackInterface> MediaStream::FindAudioTrack(
    const std::string& track_id) {
  auto it = FindById(&audio_tracks_, track_id);
  return it == audio_tracks_.end() ? nullptr : *it;
}

rtc::scoped_refptr<VideoTrackInterface> MediaStream::FindVideoTrack(
    const std::string& track_id) {
  auto it = FindById(&video_tracks_, track_id);
  return it == video_tracks_.end() ? nullptr : *it;
}

bool MediaStream::AddTrack(VideoTrackInterface* track) {
  return AddTrackTo(&video_tracks_, track);
}

bool MediaStream::AddTrack(AudioTrackInterface* track) {
  return AddTrackTo(&audio_tracks_, track);
}

bool MediaStream::RemoveTrack(VideoTrackInterface* track) {
  return RemoveTrackFrom(&video_tracks_, track);
}

bool MediaStream::RemoveTrack(AudioTrackInterface* track) {
  return RemoveTrackFrom(&audio_tracks_, track);
}

template <class Vector, class Track>
bool MediaStream::AddTrackTo(Vector* tracks, Track* track) {
  // The null test comes first because the id is read from the track.
  if (!track || FindById(tracks, track->GetId()) != tracks->end())
    return false;
  tracks->emplace_back(track);
  FireOnChanged();
  return true;
}

template <class Vector, class Track>
bool MediaStream::RemoveTrackFrom(Vector* tracks, Track* track) {
  if (!track)
    return false;
  // By id, not by object: the signalling removes tracks it knows by id.
  auto it = FindById(tracks, track->GetId());
  if (it == tracks->end())
    return false;
  // The list changes before the notification, so an observer that reads the stream sees the track
  // gone. The erase may drop the last reference, so |track| isn't used after it.
  tracks->erase(it);
  FireOnChanged();
  return true;
}

}  // namespace webrtc
