/*
 * Takes the place of a display and keeps only facts about what it was given, never the frames
 * themselves. The size from SetSize and the size of the last frame are stored separately and not
 * compared. One lock guards all the state, so a test can poll the getters while another thread
 * renders.
 */
#pragma once

// A renderer that records what it is told: sizes, frame count, the last
// frame's size and times and whether it was black. It can refuse sizes.

#include <stdint.h>

#include "talk/media/base/videoframe.h"
#include "talk/media/base/videorenderer.h"
#include "webrtc/base/criticalsection.h"

namespace cricket {

class FakeVideoRenderer : public VideoRenderer {
 public:
  bool SetSize(int width, int height, int /*reserved*/) override {
    rtc::CritScope cs(&crit_);
    // Refused sizes are counted as well, while width() and height() keep the last accepted one.
    ++set_size_calls_;
    if (!accept_sizes_)
      return false;
    width_ = width;
    height_ = height;
    return true;
  }

  bool RenderFrame(const VideoFrame* frame) override {
    rtc::CritScope cs(&crit_);
    // A null frame is counted too, but returns false and leaves the last frame's details
    // unchanged.
    ++num_rendered_frames_;
    if (!frame)
      return false;
    last_width_ = static_cast<int>(frame->GetWidth());
    last_height_ = static_cast<int>(frame->GetHeight());
    last_time_stamp_ = frame->GetTimeStamp();
    black_frame_ = IsBlack(frame);
    return true;
  }

  // Y 16, U and V 128 everywhere.
  static bool IsBlack(const VideoFrame* frame) {
    // The frame itself must not be null; one without a Y plane counts as not black.
    if (!frame->GetYPlane())
      return false;
    // Rows lie one pitch apart, which can exceed the width: with a pitch of 32, row 2, column 3 is
    // byte 67. Padding past the width is not looked at.
    for (size_t r = 0; r < frame->GetHeight(); ++r)
      for (size_t c = 0; c < frame->GetWidth(); ++c)
        if (frame->GetYPlane()[r * frame->GetYPitch() + c] != 16)
          return false;
    for (size_t r = 0; r < frame->GetChromaHeight(); ++r) {
      for (size_t c = 0; c < frame->GetChromaWidth(); ++c) {
        // U and V have pitches of their own, and one differing sample in either is enough to say
        // no.
        if (frame->GetUPlane()[r * frame->GetUPitch() + c] != 128 ||
            frame->GetVPlane()[r * frame->GetVPitch() + c] != 128)
          return false;
      }
    }
    return true;
  }

  void set_accept_sizes(bool accept) {
    rtc::CritScope cs(&crit_);
    accept_sizes_ = accept;
  }
  // Each getter takes the lock by itself, so values from two calls may belong to different frames.
  int num_rendered_frames() const {
    rtc::CritScope cs(&crit_);
    return num_rendered_frames_;
  }
  int set_size_calls() const {
    rtc::CritScope cs(&crit_);
    return set_size_calls_;
  }
  int width() const {
    rtc::CritScope cs(&crit_);
    return width_;
  }
  int height() const {
    rtc::CritScope cs(&crit_);
    return height_;
  }
  int last_width() const {
    rtc::CritScope cs(&crit_);
    return last_width_;
  }
  int last_height() const {
    rtc::CritScope cs(&crit_);
    return last_height_;
  }
  int64_t last_time_stamp() const {
    rtc::CritScope cs(&crit_);
    return last_time_stamp_;
  }
  bool black_frame() const {
    rtc::CritScope cs(&crit_);
    return black_frame_;
  }

 private:
  mutable rtc::CriticalSection crit_;
  bool accept_sizes_ = true;
  int set_size_calls_ = 0;
  int num_rendered_frames_ = 0;
  int width_ = 0;
  int height_ = 0;
  int last_width_ = 0;
  int last_height_ = 0;
  int64_t last_time_stamp_ = 0;
  // False until a frame has been rendered, so check the frame count before reading false as "not
  // black".
  bool black_frame_ = false;
};

}  // namespace cricket
