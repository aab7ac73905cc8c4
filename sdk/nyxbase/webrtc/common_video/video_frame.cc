/*
 * Implements the frame as a thin handle: geometry and plane pointers come from the counted buffer,
 * while times and rotation are stored in the frame itself. CreateEmptyFrame decides whether the
 * current buffer can be kept or a pooled one is needed; CreateFrame fills that buffer, and
 * CopyFrame builds on CreateFrame for memory planes. Without a buffer the accessors return null or
 * 0 instead of failing.
 */
#include "webrtc/common_video/video_frame.h"

#include <string.h>

#include "webrtc/common_video/global_i420_buffer_pool.h"

namespace webrtc {

VideoFrame::VideoFrame()
    : timestamp_(0),
      ntp_time_ms_(0),
      render_time_ms_(0),
      rotation_(kVideoRotation_0) {}

// The NTP time is not a parameter and starts at 0; a caller that has one must set it afterwards,
// as ConvertNativeToI420Frame does.
VideoFrame::VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
                       uint32_t timestamp,
                       int64_t render_time_ms,
                       VideoRotation rotation)
    : video_frame_buffer_(buffer),
      timestamp_(timestamp),
      ntp_time_ms_(0),
      render_time_ms_(render_time_ms),
      rotation_(rotation) {}

int VideoFrame::CreateEmptyFrame(int width,
                                 int height,
                                 int stride_y,
                                 int stride_u,
                                 int stride_v) {
  timestamp_ = 0;
  ntp_time_ms_ = 0;
  render_time_ms_ = 0;
  rotation_ = kVideoRotation_0;

  // Reuse only a buffer no other frame can be reading.
  if (video_frame_buffer_ && video_frame_buffer_->HasOneRef() &&
      !video_frame_buffer_->native_handle() &&
      width == video_frame_buffer_->width() &&
      height == video_frame_buffer_->height() && stride_y == stride(kYPlane) &&
      stride_u == stride(kUPlane) && stride_v == stride(kVPlane)) {
    // The planes are not cleared, so a kept buffer still shows the previous picture until the
    // caller writes it.
    return 0;
  }
  // Assigning drops this frame's reference to the old buffer; other frames that share it keep
  // their picture.
  video_frame_buffer_ = GlobalI420BufferPool::Instance()->CreateBuffer(
      width, height, stride_y, stride_u, stride_v);
  return 0;
}

int VideoFrame::CreateFrame(const uint8_t* buffer_y,
                            const uint8_t* buffer_u,
                            const uint8_t* buffer_v,
                            int width,
                            int height,
                            int stride_y,
                            int stride_u,
                            int stride_v) {
  return CreateFrame(buffer_y, buffer_u, buffer_v, width, height, stride_y,
                     stride_u, stride_v, kVideoRotation_0);
}

int VideoFrame::CreateFrame(const uint8_t* buffer_y,
                            const uint8_t* buffer_u,
                            const uint8_t* buffer_v,
                            int width,
                            int height,
                            int stride_y,
                            int stride_u,
                            int stride_v,
                            VideoRotation rotation) {
  // Chroma rows round up: a height of 7 has 4 rows in U and V.
  const int half_height = (height + 1) / 2;
  CreateEmptyFrame(width, height, stride_y, stride_u, stride_v);
  uint8_t* y = buffer(kYPlane);
  uint8_t* u = buffer(kUPlane);
  uint8_t* v = buffer(kVPlane);
  // A plane without a source is skipped and keeps whatever the buffer held. The size covers whole
  // strides, so the source must be readable for stride * rows bytes: 704 * 480 = 337920 for a
  // 640x480 plane with stride 704.
  if (y && buffer_y)
    memcpy(y, buffer_y, static_cast<size_t>(stride_y) * height);
  if (u && buffer_u)
    memcpy(u, buffer_u, static_cast<size_t>(stride_u) * half_height);
  if (v && buffer_v)
    memcpy(v, buffer_v, static_cast<size_t>(stride_v) * half_height);
  // Has to follow CreateEmptyFrame, which resets the rotation.
  rotation_ = rotation;
  return 0;
}

int VideoFrame::CopyFrame(const VideoFrame& videoFrame) {
  // Copying onto itself would otherwise zero the times and rotation in CreateEmptyFrame before
  // they are read below.
  if (&videoFrame == this)
    return 0;
  if (videoFrame.IsZeroSize()) {
    video_frame_buffer_ = nullptr;
  } else if (videoFrame.native_handle()) {
    // The picture sits behind a handle rather than in planes that memcpy could read, so only the
    // reference is taken.
    video_frame_buffer_ = videoFrame.video_frame_buffer();
  } else {
    // The source strides are kept. If both frames share one buffer, it has more than one
    // reference, so CreateEmptyFrame takes another and the source stays intact.
    CreateFrame(videoFrame.buffer(kYPlane), videoFrame.buffer(kUPlane),
                videoFrame.buffer(kVPlane), videoFrame.width(),
                videoFrame.height(), videoFrame.stride(kYPlane),
                videoFrame.stride(kUPlane), videoFrame.stride(kVPlane));
  }
  // These come last because CreateFrame has zeroed the times and set rotation 0.
  timestamp_ = videoFrame.timestamp_;
  ntp_time_ms_ = videoFrame.ntp_time_ms_;
  render_time_ms_ = videoFrame.render_time_ms_;
  rotation_ = videoFrame.rotation_;
  return 0;
}

// Both frames then point to the same planes, so writing through one shows in the other until one
// of them changes its buffer.
void VideoFrame::ShallowCopy(const VideoFrame& videoFrame) {
  *this = videoFrame;
}

void VideoFrame::Reset() {
  video_frame_buffer_ = nullptr;
  timestamp_ = 0;
  ntp_time_ms_ = 0;
  render_time_ms_ = 0;
  rotation_ = kVideoRotation_0;
}

// Can be null even when the frame has a buffer: MutableData returns null for buffers that may not
// be written, while the const overload still gives their planes.
uint8_t* VideoFrame::buffer(PlaneType type) {
  return video_frame_buffer_ ? video_frame_buffer_->MutableData(type) : nullptr;
}

const uint8_t* VideoFrame::buffer(PlaneType type) const {
  return video_frame_buffer_ ? video_frame_buffer_->data(type) : nullptr;
}

// For a packed 5x3 frame this gives 15 for Y and 2 * 3 = 6 for U and for V.
int VideoFrame::allocated_size(PlaneType type) const {
  if (!video_frame_buffer_)
    return 0;
  const int plane_height = type == kYPlane ? height() : (height() + 1) / 2;
  return plane_height * stride(type);
}

int VideoFrame::stride(PlaneType type) const {
  return video_frame_buffer_ ? video_frame_buffer_->stride(type) : 0;
}

int VideoFrame::width() const {
  return video_frame_buffer_ ? video_frame_buffer_->width() : 0;
}

int VideoFrame::height() const {
  return video_frame_buffer_ ? video_frame_buffer_->height() : 0;
}

// Tests for a missing buffer, not for the dimensions: a frame whose buffer is 0 wide is not zero
// size here.
bool VideoFrame::IsZeroSize() const {
  return !video_frame_buffer_;
}

void* VideoFrame::native_handle() const {
  return video_frame_buffer_ ? video_frame_buffer_->native_handle() : nullptr;
}

// This frame keeps its native buffer; the result is a separate frame with the same times and
// rotation.
VideoFrame VideoFrame::ConvertNativeToI420Frame() const {
  if (!video_frame_buffer_)
    return VideoFrame();
  rtc::scoped_refptr<VideoFrameBuffer> buffer =
      video_frame_buffer_->NativeToI420Buffer();
  // I420Buffer and WrappedI420Buffer return null here, so converting a frame that is already in
  // memory gives an empty frame, not a copy.
  if (!buffer)
    return VideoFrame();
  VideoFrame frame(buffer, timestamp_, render_time_ms_, rotation_);
  frame.set_ntp_time_ms(ntp_time_ms_);
  return frame;
}

}  // namespace webrtc
