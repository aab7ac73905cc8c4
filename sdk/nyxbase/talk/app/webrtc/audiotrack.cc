/*
 * Creates reference-counted audio tracks and calls FireOnChanged only when the enabled flag or the
 * state really changes.
 */
#include "talk/app/webrtc/audiotrack.h"

namespace webrtc {

const char AudioTrack::kAudioKind[] = "audio";

rtc::scoped_refptr<AudioTrack> AudioTrack::Create(
    const std::string& id,
    AudioSourceInterface* source) {
  return new rtc::RefCountedObject<AudioTrack>(id, source);
}

bool AudioTrack::SetEnabled(bool enabled) {
  const bool changed = enabled_ != enabled;
  enabled_ = enabled;
  if (changed)
    FireOnChanged();
  return changed;
}

bool AudioTrack::SetState(TrackState state) {
  const bool changed = state_ != state;
  state_ = state;
  if (changed)
    FireOnChanged();
  // True even when nothing changed, unlike SetEnabled, which reports the change.
  return true;
}

}  // namespace webrtc
