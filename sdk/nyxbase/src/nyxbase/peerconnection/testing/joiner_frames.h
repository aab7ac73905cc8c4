#pragma once

// Frames for the video joiner's tests and benchmark: solid colours,
// coloured rectangles and rotated frames, as the media stack delivers
// them (an SDK frame over a media-engine frame).

#include <stdint.h>

#include <memory>

#include "libyuv/planar_functions.h"
#include "src/nyxbase/videorender/testing/frame_keeping_render.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/webrtc/webrtcvideoframe.h"

namespace rtcimp {
namespace testing {

typedef FrameKeepingRender::Yuv Yuv;

// BT.601 studio range.
constexpr Yuv kBlack{16, 128, 128};
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};
constexpr Yuv kGreen{145, 54, 34};
constexpr Yuv kWhite{235, 128, 128};

inline void FillRect(vexo::nyx::IVideoFrame* frame,
                     int x,
                     int y,
                     int w,
                     int h,
                     const Yuv& c) {
  libyuv::I420Rect(frame->GetYPlane(), frame->GetYPitch(), frame->GetUPlane(),
                   frame->GetUPitch(), frame->GetVPlane(), frame->GetVPitch(),
                   x, y, w, h, c.y, c.u, c.v);
}

// A media-engine frame of one colour; |rotation| in degrees.
inline std::unique_ptr<cricket::WebRtcVideoFrame> EngineFrame(
    int width,
    int height,
    const Yuv& colour,
    int64_t time_stamp = 0,
    int rotation = 0) {
  std::unique_ptr<cricket::WebRtcVideoFrame> frame(
      new cricket::WebRtcVideoFrame());
  frame->InitToBlack(width, height, 1, 1, 0, time_stamp);
  libyuv::I420Rect(frame->GetYPlane(), frame->GetYPitch(), frame->GetUPlane(),
                   frame->GetUPitch(), frame->GetVPlane(), frame->GetVPitch(),
                   0, 0, width, height, colour.y, colour.u, colour.v);
  frame->SetRotation(static_cast<webrtc::VideoRotation>(rotation));
  return frame;
}

// The same as an SDK frame.
inline std::unique_ptr<VideoFrameImp> Frame(int width,
                                            int height,
                                            const Yuv& colour,
                                            int64_t time_stamp = 0,
                                            int rotation = 0) {
  return std::unique_ptr<VideoFrameImp>(new VideoFrameImp(
      EngineFrame(width, height, colour, time_stamp, rotation).release()));
}

inline Yuv PixelOf(const vexo::nyx::IVideoFrame& frame, int x, int y) {
  return FrameKeepingRender::PixelOf(frame, x, y);
}

}  // namespace testing
}  // namespace rtcimp
