#pragma once

// Scales I420 frames to one configured size, cutting the largest centred
// region of the destination's aspect ratio out of the source first.

#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/i420_buffer_pool.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {

// libyuv's filter modes.
enum ScaleMethod {
  kScalePoint = 0,
  kScaleBilinear = 1,  // horizontal only
  kScaleBilinearBoth = 2,
  kScaleBox = 3,
};

class Scaler {
 public:
  Scaler();
  ~Scaler();

  // Only I420, IYUV and YV12 of one type on both sides, and positive
  // sizes. 0, or -1 leaving the scaler unset.
  int Set(int src_width,
          int src_height,
          int dst_width,
          int dst_height,
          VideoType src_type,
          VideoType dst_type,
          ScaleMethod method);

  // Gives |dst_frame| a buffer of the destination size from the scaler's
  // own pool and scales into it. The frame's times are left alone. 0; -1
  // for a source without buffer or of another size than Set was given; -2
  // before a successful Set; else libyuv's result.
  int Scale(const VideoFrame& src_frame, VideoFrame* dst_frame);

 private:
  ScaleMethod method_;
  int src_width_;
  int src_height_;
  int dst_width_;
  int dst_height_;
  bool set_;
  rtc::scoped_refptr<I420BufferPool> buffer_pool_;
};

}  // namespace webrtc
