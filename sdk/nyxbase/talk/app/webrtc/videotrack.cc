#include "talk/app/webrtc/videotrack.h"

namespace webrtc {

const char VideoTrack::kVideoKind[] = "video";

rtc::scoped_refptr<VideoTrack> VideoTrack::Create(
    const std::string& id,
    VideoSourceInterface* source) {
  return new rtc::RefCountedObject<VideoTrack>(id, source);
}

VideoTrack::VideoTrack(const std::string& id, VideoSourceInterface* source)
    : id_(id), source_(source) {
  if (source_)
    source_->AddSink(&renderers_);
}

VideoTrack::~VideoTrack() {
  if (source_)
    source_->RemoveSink(&renderers_);
}

bool VideoTrack::SetEnabled(bool enabled) {
  renderers_.SetActive(enabled);
  const bool changed = enabled_ != enabled;
  enabled_ = enabled;
  if (changed)
    FireOnChanged();
  return changed;
}

bool VideoTrack::SetState(TrackState state) {
  const bool changed = state_ != state;
  state_ = state;
  if (changed)
    FireOnChanged();
  return true;
}

void VideoTrack::AddRenderer(VideoRendererInterface* renderer) {
  renderers_.AttachRenderer(renderer);
}

void VideoTrack::RemoveRenderer(VideoRendererInterface* renderer) {
  renderers_.DetachRenderer(renderer);
}

}  // namespace webrtc
