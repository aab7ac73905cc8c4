#pragma once

// What the render objects of both render views share: the one-time notice
// of the first frame, posted to the SDK's main thread, and snapshots of the
// latest frame while capture is enabled.

#include <atomic>
#include <string>

#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

template <class T>
class CaptureImageImp : public T {
 public:
  // Result codes of CaptureImage.
  enum { kWrongStatus = 1015, kNoData = 1034 };

  CaptureImageImp() {}
  CaptureImageImp(const CaptureImageImp&) = delete;
  CaptureImageImp& operator=(const CaptureImageImp&) = delete;

  // A derived render object calls NotifyDestroy() first in its own
  // destructor; for those that do not, the proxies leave here, before the
  // held frame goes.
  ~CaptureImageImp() override {
    this->NotifyDestroy();
    rtcbase::RtAsyncInvoker* invoker;
    {
      rtc::CritScope scope(&crit_);
      delete held_frame_;
      held_frame_ = nullptr;
      invoker = invoker_;
      invoker_ = nullptr;
    }
    // Outside the lock: destroying the invoker drops a notice still queued
    // and waits for one running on the main thread, which takes the lock.
    delete invoker;
  }

  int EnableCapture(bool enable) override {
    rtc::CritScope scope(&crit_);
    capture_enabled_ = enable;
    if (!enable) {
      delete held_frame_;
      held_frame_ = nullptr;
    }
    return 0;
  }

  // 1015 while capture is off, 1034 before a frame arrived, else the
  // snapshot writer's result for the latest frame.
  int CaptureImage(const std::string& path, int quality) override {
    rtc::CritScope scope(&crit_);
    if (!capture_enabled_)
      return kWrongStatus;
    if (!held_frame_)
      return kNoData;
    return vexo::nyx::IVideoRender::Save2Image(held_frame_, path, quality);
  }

  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame)
      return;
    if (listener_set_.load(std::memory_order_acquire)) {
      rtc::CritScope scope(&crit_);
      // One notice per listener: frames that arrive while the main thread
      // is busy do not queue more.
      if (listener_ && invoker_ && !notice_posted_) {
        notice_posted_ = true;
        invoker_->InvokeAsync<void>(rtcbase::RtThread::mainThread(),
                                    [this] { NotifyFirstFrame(); });
      }
    }
    if (capture_enabled_.load(std::memory_order_acquire)) {
      rtc::CritScope scope(&crit_);
      if (capture_enabled_) {
        delete held_frame_;
        held_frame_ = frame->Copy();
      }
    }
  }

  // The listener is told once, on the main thread, with the next frame;
  // null clears it. Setting it again asks for another notice.
  int setFirstFrameListener(vexo::nyx::IFirstFrameListener* listener) override {
    rtc::CritScope scope(&crit_);
    listener_ = listener;
    notice_posted_ = false;
    if (listener && !invoker_)
      invoker_ = new rtcbase::RtAsyncInvoker;
    listener_set_.store(listener != nullptr, std::memory_order_release);
    return 0;
  }

  // The render object's lock: guards the held frame and what derived
  // classes add to it. Re-entrant.
  rtc::CriticalSection* GetLock() const { return &crit_; }
  // The copy of the latest frame while capture is enabled, or null. Read it
  // while holding GetLock().
  const vexo::nyx::IVideoFrame* GetHeldFrame() const { return held_frame_; }

 private:
  void NotifyFirstFrame() {
    vexo::nyx::IFirstFrameListener* listener;
    {
      rtc::CritScope scope(&crit_);
      listener = listener_;
      listener_ = nullptr;
      notice_posted_ = false;
      listener_set_.store(false, std::memory_order_release);
    }
    // Without the lock: a listener may call back into this render object
    // or into whoever feeds it frames.
    if (listener)
      listener->onFirstFrame(this);
  }

  std::atomic<bool> capture_enabled_{false};
  vexo::nyx::IVideoFrame* held_frame_ = nullptr;
  mutable rtc::CriticalSection crit_;
  vexo::nyx::IFirstFrameListener* listener_ = nullptr;
  rtcbase::RtAsyncInvoker* invoker_ = nullptr;
  bool notice_posted_ = false;
  std::atomic<bool> listener_set_{false};
};

}  // namespace rtcimp
