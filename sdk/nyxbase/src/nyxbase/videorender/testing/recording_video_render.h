#pragma once

// A renderer that records what reaches it, from any thread: sizes, and for
// each frame its size and the first luma sample (which the fan-out tests
// use as a frame number). Several renderers may share one event list to
// show the order in which they were called.

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"

namespace rtcimp {
namespace testing {

class RecordingVideoRender : public vexo::nyx::IVideoRender {
 public:
  struct Event {
    const RecordingVideoRender* render;
    bool is_size;  // SetSize, else RenderFrame
    int width;
    int height;
    int mark;  // the frame's first luma sample; -1 for a size
  };

  class Log {
   public:
    void Add(const Event& e) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(e);
    }
    std::vector<Event> events() const {
      std::lock_guard<std::mutex> lock(mutex_);
      return events_;
    }
    void Clear() {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.clear();
    }

   private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
  };

  explicit RecordingVideoRender(Log* shared = nullptr)
      : log_(shared ? shared : &own_) {}
  // Leaves whoever feeds it before its log goes.
  ~RecordingVideoRender() override { NotifyDestroy(); }

  void SetSize(int width, int height) override {
    log_->Add(Event{this, true, width, height, -1});
  }
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame)
      return;
    log_->Add(Event{this, false, static_cast<int>(frame->GetWidth()),
                    static_cast<int>(frame->GetHeight()),
                    frame->GetYPlane()[0]});
  }

  // This renderer's own events.
  std::vector<Event> events() const {
    std::vector<Event> mine;
    for (const Event& e : log_->events()) {
      if (e.render == this)
        mine.push_back(e);
    }
    return mine;
  }
  size_t frames() const {
    size_t n = 0;
    for (const Event& e : events())
      n += e.is_size ? 0 : 1;
    return n;
  }
  // The last frame's event; a size event with mark -1 when none came.
  Event last_frame() const {
    Event last{this, true, 0, 0, -1};
    for (const Event& e : events()) {
      if (!e.is_size)
        last = e;
    }
    return last;
  }

 private:
  Log own_;
  Log* log_;
};

}  // namespace testing
}  // namespace rtcimp
