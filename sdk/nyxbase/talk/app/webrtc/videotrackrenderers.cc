#include "talk/app/webrtc/videotrackrenderers.h"

#include "talk/media/base/videoframe.h"

namespace webrtc {

void TrackRendererSet::AttachRenderer(VideoRendererInterface* renderer) {
  if (!renderer)
    return;
  rtc::CritScope cs(&crit_);
  for (const RendererEntry& entry : renderers_) {
    if (entry.renderer == renderer)
      return;
  }
  renderers_.push_back({renderer, renderer->CanApplyRotation()});
}

void TrackRendererSet::DetachRenderer(VideoRendererInterface* renderer) {
  rtc::CritScope cs(&crit_);
  for (size_t i = 0; i < renderers_.size(); ++i) {
    if (renderers_[i].renderer != renderer)
      continue;
    renderers_.erase(renderers_.begin() + i);
    if (walk_ && i < *walk_)
      --*walk_;
    return;
  }
}

void TrackRendererSet::SetActive(bool enabled) {
  rtc::CritScope cs(&crit_);
  enabled_ = enabled;
}

bool TrackRendererSet::SetSize(int /*width*/,
                                  int /*height*/,
                                  int /*reserved*/) {
  return true;
}

bool TrackRendererSet::RenderFrame(const cricket::VideoFrame* frame) {
  rtc::CritScope cs(&crit_);
  if (!enabled_ || !frame)
    return true;
  size_t next = 0;
  size_t* const outer_walk = walk_;
  walk_ = &next;
  while (next < renderers_.size()) {
    const RendererEntry entry = renderers_[next++];
    if (entry.can_apply_rotation) {
      entry.renderer->RenderFrame(frame);
      continue;
    }
    // The frame keeps its upright copy, so several renderers share one.
    const cricket::VideoFrame* upright = frame->GetCopyWithRotationApplied();
    if (upright)
      entry.renderer->RenderFrame(upright);
  }
  walk_ = outer_walk;
  return true;
}

}  // namespace webrtc
