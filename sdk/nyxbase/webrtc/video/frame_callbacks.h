#pragma once

// The callback faces a call's streams hand frames to: the encoded-frame
// observer (before decoding, after encoding), the renderer of received
// frames, and the load observer of the send streams' CPU use.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"

namespace webrtc {

class VideoFrame;

struct EncodedFrame {
  EncodedFrame(const uint8_t* data, size_t length, uint32_t width,
               uint32_t height, int64_t ntp_time_ms, FrameType frame_type,
               VideoCodecType codec_type)
      : data_(data),
        length_(length),
        encoded_width_(width),
        encoded_height_(height),
        ntp_time_ms_(ntp_time_ms),
        frame_type_(frame_type),
        codec_type_(codec_type) {}

  const uint8_t* data_;
  size_t length_;
  uint32_t encoded_width_;
  uint32_t encoded_height_;
  int64_t ntp_time_ms_;
  FrameType frame_type_;
  VideoCodecType codec_type_;
};

class EncodedFrameObserver {
 public:
  virtual void EncodedFrameCallback(const EncodedFrame& encoded_frame) = 0;

 protected:
  virtual ~EncodedFrameObserver() {}
};

class VideoRenderer {
 public:
  // |time_to_render_ms|: how long until the frame is due (may be negative).
  virtual void RenderFrame(const VideoFrame& video_frame,
                           int time_to_render_ms) = 0;

 protected:
  virtual ~VideoRenderer() {}
};

class LoadObserver {
 public:
  enum Load { kOveruse = 0, kUnderuse = 1 };
  virtual void OnLoadUpdate(Load load) = 0;

 protected:
  virtual ~LoadObserver() {}
};

}  // namespace webrtc
