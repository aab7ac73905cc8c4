#pragma once

// A track renderer for tests: counts frames, keeps the last frame's size
// and rotation, says whether it rotates itself, and may run a hook inside
// its frame call.

#include <stdint.h>

#include <functional>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/criticalsection.h"

namespace webrtc {

class FakeVideoTrackRenderer : public VideoRendererInterface {
 public:
  explicit FakeVideoTrackRenderer(bool can_apply_rotation = false)
      : can_apply_rotation_(can_apply_rotation) {}

  bool SetSize(int /*width*/, int /*height*/, int /*reserved*/) override {
    return true;
  }
  bool RenderFrame(const cricket::VideoFrame* frame) override {
    std::function<void()> hook;
    {
      rtc::CritScope cs(&crit_);
      ++frames_;
      last_frame_ = frame;
      width_ = static_cast<int>(frame->GetWidth());
      height_ = static_cast<int>(frame->GetHeight());
      rotation_ = frame->GetVideoRotation();
      hook = on_frame_;
    }
    if (hook)
      hook();
    return true;
  }
  bool CanApplyRotation() override { return can_apply_rotation_; }

  void set_on_frame(std::function<void()> hook) {
    rtc::CritScope cs(&crit_);
    on_frame_ = std::move(hook);
  }
  int frames() const {
    rtc::CritScope cs(&crit_);
    return frames_;
  }
  int width() const {
    rtc::CritScope cs(&crit_);
    return width_;
  }
  int height() const {
    rtc::CritScope cs(&crit_);
    return height_;
  }
  webrtc::VideoRotation rotation() const {
    rtc::CritScope cs(&crit_);
    return rotation_;
  }
  // Only for comparing identity; may dangle.
  const cricket::VideoFrame* last_frame() const {
    rtc::CritScope cs(&crit_);
    return last_frame_;
  }

 private:
  const bool can_apply_rotation_;
  mutable rtc::CriticalSection crit_;
  std::function<void()> on_frame_;
  int frames_ = 0;
  int width_ = 0;
  int height_ = 0;
  webrtc::VideoRotation rotation_ = webrtc::kVideoRotation_0;
  const cricket::VideoFrame* last_frame_ = nullptr;
};

}  // namespace webrtc
