#include "webrtc/common_video/scaler.h"

#include <algorithm>

#include "libyuv.h"

namespace webrtc {

namespace {
bool SupportedType(VideoType type) {
  return type == kI420 || type == kIYUV || type == kYV12;
}
}  // namespace

Scaler::Scaler()
    : method_(kScaleBilinearBoth),
      src_width_(0),
      src_height_(0),
      dst_width_(0),
      dst_height_(0),
      set_(false),
      buffer_pool_(new rtc::RefCountedObject<I420BufferPool>()) {}

Scaler::~Scaler() {}

int Scaler::Set(int src_width,
                int src_height,
                int dst_width,
                int dst_height,
                VideoType src_type,
                VideoType dst_type,
                ScaleMethod method) {
  set_ = false;
  if (src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1)
    return -1;
  if (src_type != dst_type || !SupportedType(src_type))
    return -1;
  method_ = method;
  src_width_ = src_width;
  src_height_ = src_height;
  dst_width_ = dst_width;
  dst_height_ = dst_height;
  set_ = true;
  return 0;
}

int Scaler::Scale(const VideoFrame& src_frame, VideoFrame* dst_frame) {
  if (src_frame.IsZeroSize() || !dst_frame)
    return -1;
  if (!set_)
    return -2;
  // The crop below is computed from the configured size; a source of
  // another size would be read outside its planes.
  if (src_frame.width() != src_width_ || src_frame.height() != src_height_)
    return -1;

  // Let go of the destination's old buffer first, so that the pool can
  // hand the same one back instead of alternating between two.
  dst_frame->set_video_frame_buffer(nullptr);
  dst_frame->set_video_frame_buffer(
      buffer_pool_->CreateBuffer(dst_width_, dst_height_));

  // The largest centred region with the destination's aspect ratio; even
  // offsets keep chroma on luma.
  const int cropped_width = static_cast<int>(std::min<int64_t>(
      src_width_,
      static_cast<int64_t>(dst_width_) * src_height_ / dst_height_));
  const int cropped_height = static_cast<int>(std::min<int64_t>(
      src_height_,
      static_cast<int64_t>(dst_height_) * src_width_ / dst_width_));
  const int offset_x = ((src_width_ - cropped_width) / 2) & ~1;
  const int offset_y = ((src_height_ - cropped_height) / 2) & ~1;

  const int stride_y = src_frame.stride(kYPlane);
  const int stride_u = src_frame.stride(kUPlane);
  const int stride_v = src_frame.stride(kVPlane);
  const uint8_t* y_ptr = src_frame.buffer(kYPlane) +
                         static_cast<ptrdiff_t>(offset_y) * stride_y + offset_x;
  const uint8_t* u_ptr = src_frame.buffer(kUPlane) +
                         static_cast<ptrdiff_t>(offset_y / 2) * stride_u +
                         offset_x / 2;
  const uint8_t* v_ptr = src_frame.buffer(kVPlane) +
                         static_cast<ptrdiff_t>(offset_y / 2) * stride_v +
                         offset_x / 2;

  return libyuv::I420Scale(
      y_ptr, stride_y, u_ptr, stride_u, v_ptr, stride_v, cropped_width,
      cropped_height, dst_frame->buffer(kYPlane), dst_frame->stride(kYPlane),
      dst_frame->buffer(kUPlane), dst_frame->stride(kUPlane),
      dst_frame->buffer(kVPlane), dst_frame->stride(kVPlane), dst_width_,
      dst_height_, static_cast<libyuv::FilterMode>(method_));
}

}  // namespace webrtc
