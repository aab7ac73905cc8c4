#pragma once

// The uncompressed frame every video component passes around: a counted
// plane buffer and the times and rotation that go with it. Copies share the
// buffer; a frame belongs to one thread at a time.

#include <stdint.h>

#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/video_frame_buffer.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {

class VideoFrame {
 public:
  VideoFrame();
  VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
             uint32_t timestamp,
             int64_t render_time_ms,
             VideoRotation rotation);
  VideoFrame(const VideoFrame& other) = default;
  VideoFrame& operator=(const VideoFrame& other) = default;

  // Zeroes the times and the rotation. Keeps the buffer when this frame is
  // its only holder, it lives in memory and has exactly this geometry;
  // otherwise takes one from the global pool. Always 0.
  int CreateEmptyFrame(int width,
                       int height,
                       int stride_y,
                       int stride_u,
                       int stride_v);
  // CreateEmptyFrame, then copies the planes row by row including the
  // stride gap (stride * rows bytes each).
  int CreateFrame(const uint8_t* buffer_y,
                  const uint8_t* buffer_u,
                  const uint8_t* buffer_v,
                  int width,
                  int height,
                  int stride_y,
                  int stride_u,
                  int stride_v);
  int CreateFrame(const uint8_t* buffer_y,
                  const uint8_t* buffer_u,
                  const uint8_t* buffer_v,
                  int width,
                  int height,
                  int stride_y,
                  int stride_u,
                  int stride_v,
                  VideoRotation rotation);
  // A deep copy of memory planes; a native buffer is shared.
  int CopyFrame(const VideoFrame& videoFrame);
  // Shares the other frame's buffer.
  void ShallowCopy(const VideoFrame& videoFrame);
  // No buffer, every field zero.
  void Reset();

  uint8_t* buffer(PlaneType type);
  const uint8_t* buffer(PlaneType type) const;
  // Rows of the plane times its stride; 0 without a buffer.
  int allocated_size(PlaneType type) const;
  int stride(PlaneType type) const;
  int width() const;
  int height() const;
  bool IsZeroSize() const;
  void* native_handle() const;

  rtc::scoped_refptr<VideoFrameBuffer> video_frame_buffer() const {
    return video_frame_buffer_;
  }
  void set_video_frame_buffer(
      const rtc::scoped_refptr<VideoFrameBuffer>& buffer) {
    video_frame_buffer_ = buffer;
  }

  // A frame over the memory copy of a native buffer; empty when there is
  // none.
  VideoFrame ConvertNativeToI420Frame() const;

  uint32_t timestamp() const { return timestamp_; }
  void set_timestamp(uint32_t timestamp) { timestamp_ = timestamp; }
  int64_t ntp_time_ms() const { return ntp_time_ms_; }
  void set_ntp_time_ms(int64_t ntp_time_ms) { ntp_time_ms_ = ntp_time_ms; }
  int64_t render_time_ms() const { return render_time_ms_; }
  void set_render_time_ms(int64_t render_time_ms) {
    render_time_ms_ = render_time_ms;
  }
  VideoRotation rotation() const { return rotation_; }
  void set_rotation(VideoRotation rotation) { rotation_ = rotation; }

 private:
  rtc::scoped_refptr<VideoFrameBuffer> video_frame_buffer_;
  uint32_t timestamp_;
  int64_t ntp_time_ms_;
  int64_t render_time_ms_;
  VideoRotation rotation_;
};

}  // namespace webrtc
