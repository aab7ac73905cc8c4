#pragma once

// A renderer that keeps what reaches it, from any thread: the sizes and
// frames in the order they came, and deep copies of the last frames (a
// frame handed to a renderer belongs to the caller and may be overwritten
// once the call returns). Tests read pixels of the kept frames and may
// wait, bounded, for frames another thread delivers.

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/videorender/videoframeimp.h"

namespace rtcimp {
namespace testing {

class FrameKeepingRender : public vexo::nyx::IVideoRender {
 public:
  // One call: a size (is_size) or a frame with its size and time stamp.
  struct Event {
    bool is_size;
    int width;
    int height;
    int64_t time_stamp;
  };
  struct Yuv {
    int y;
    int u;
    int v;
    bool operator==(const Yuv& o) const {
      return y == o.y && u == o.u && v == o.v;
    }
  };

  // Keeps the last |keep| frames (at least one).
  explicit FrameKeepingRender(size_t keep = 4) : keep_(keep ? keep : 1) {}
  ~FrameKeepingRender() override { NotifyDestroy(); }

  void SetSize(int width, int height) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(Event{true, width, height, 0});
    changed_.notify_all();
  }

  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame)
      return;
    const int width = static_cast<int>(frame->GetWidth());
    const int height = static_cast<int>(frame->GetHeight());
    std::unique_ptr<VideoFrameImp> copy(
        new VideoFrameImp(width, height, frame->GetElapsedTime(),
                          frame->GetTimeStamp()));
    frame->CopyToPlanes(copy->GetYPlane(), copy->GetUPlane(),
                        copy->GetVPlane(), copy->GetYPitch(),
                        copy->GetUPitch(), copy->GetVPitch());
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(Event{false, width, height, frame->GetTimeStamp()});
    kept_.push_back(std::move(copy));
    while (kept_.size() > keep_)
      kept_.pop_front();
    ++frames_;
    changed_.notify_all();
  }

  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  size_t frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  // A copy of the |back|-th last kept frame (0: the last); null when it was
  // not kept.
  std::unique_ptr<vexo::nyx::IVideoFrame> frame(size_t back = 0) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (back >= kept_.size())
      return nullptr;
    const VideoFrameImp& kept = *kept_[kept_.size() - 1 - back];
    std::unique_ptr<VideoFrameImp> copy(
        new VideoFrameImp(static_cast<int>(kept.GetWidth()),
                          static_cast<int>(kept.GetHeight()),
                          kept.GetElapsedTime(), kept.GetTimeStamp()));
    kept.CopyToPlanes(copy->GetYPlane(), copy->GetUPlane(), copy->GetVPlane(),
                      copy->GetYPitch(), copy->GetUPitch(), copy->GetVPitch());
    return std::unique_ptr<vexo::nyx::IVideoFrame>(copy.release());
  }
  // The samples at luma position (x, y) of the last frame; -1s without one
  // or outside it.
  Yuv last_pixel(int x, int y) const {
    std::unique_ptr<vexo::nyx::IVideoFrame> last = frame();
    return last ? PixelOf(*last, x, y) : Yuv{-1, -1, -1};
  }

  // Waits until |count| frames came in all, at most |timeout|.
  bool WaitForFrames(size_t count,
                     std::chrono::milliseconds timeout =
                         std::chrono::milliseconds(10000)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return frames_ >= count; });
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    kept_.clear();
    frames_ = 0;
  }

  static Yuv PixelOf(const vexo::nyx::IVideoFrame& f, int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(f.GetWidth()) ||
        y >= static_cast<int>(f.GetHeight())) {
      return Yuv{-1, -1, -1};
    }
    return Yuv{f.GetYPlane()[y * f.GetYPitch() + x],
               f.GetUPlane()[(y / 2) * f.GetUPitch() + x / 2],
               f.GetVPlane()[(y / 2) * f.GetVPitch() + x / 2]};
  }

 private:
  const size_t keep_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  std::deque<std::unique_ptr<VideoFrameImp>> kept_;
  size_t frames_ = 0;
};

}  // namespace testing
}  // namespace rtcimp
