/*
 * Turns raw samples into I420 frames and hands out their planes, times and rotation. Data enters
 * through Init or Reset, which check the sample, take a pooled buffer through InitToEmptyBuffer
 * and have libyuv crop, convert and optionally turn the picture into it. Copies hold a reference
 * to the same buffer, so code about to write to a frame that may be shared calls MakeExclusive
 * first. A frame whose rotation was kept as a tag is turned only when GetCopyWithRotationApplied
 * asks for it, and the turned frame is kept for later calls.
 */
#include "talk/media/webrtc/webrtcvideoframe.h"

#include <stdlib.h>

#include "libyuv/convert.h"
#include "libyuv/rotate.h"
#include "talk/media/base/videocommon.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/common_video/global_i420_buffer_pool.h"

namespace cricket {

namespace {

// The bytes libyuv reads of a whole w x h sample of |format|, or -1 when
// it reads no fixed amount (compressed samples bring their own size).
int64_t BytesRead(uint32_t format, int64_t w, int64_t h) {
  // Subsampled chroma rounds up, so an odd size still has a chroma sample for its last column and
  // row. A 3x3 I420 image takes 9 + 2 * 2 * 2 = 17 bytes, not 9 * 3 / 2.
  const int64_t cw = (w + 1) / 2;
  const int64_t ch = (h + 1) / 2;
  switch (format) {
    case FOURCC_I420:
    case FOURCC_YU12:
    case FOURCC_YV12:
    case FOURCC_NV12:
    case FOURCC_NV21:
      return w * h + 2 * cw * ch;
    case FOURCC_M420:
      // Each pair of rows is stored as two luma rows and one interleaved chroma row, three rows of
      // w bytes, and a last odd row counts as a pair. For 640x480 that is 640 * 240 * 3 = 460800.
      return w * ch * 3;
    case FOURCC_I411:
      // Here chroma is a quarter of the width, rounded up, at full height: 4x2 gives 8 + 2 * 1 * 2
      // = 12 bytes.
      return w * h + 2 * ((w + 3) / 4) * h;
    case FOURCC_I422:
    case FOURCC_YV16:
      return w * h + 2 * cw * h;
    case FOURCC_I444:
    case FOURCC_YV24:
    case FOURCC_24BG:
    case FOURCC_RAW:
      return 3 * w * h;
    case FOURCC_YUY2:
    case FOURCC_UYVY:
      // Two pixels share four bytes, so an odd width still occupies a whole pair.
      return 4 * cw * h;
    case FOURCC_RGBP:
    case FOURCC_RGBO:
    case FOURCC_R444:
      return 2 * w * h;
    case FOURCC_ARGB:
    case FOURCC_BGRA:
    case FOURCC_ABGR:
    case FOURCC_RGBA:
      return 4 * w * h;
    case FOURCC_MJPG:
    case FOURCC_H264:
      // A negative count can never exceed the sample size, so compressed samples pass the size
      // check in Reset and are left for libyuv to accept or refuse.
      return -1;
    default:
      // One byte per pixel covers the remaining formats, such as the Bayer ones.
      return w * h;
  }
}

}  // namespace

// Leaves the buffer null. The size, plane and pitch getters test for that and answer 0 or nullptr,
// so an empty frame can be queried before any Init or Reset.
WebRtcVideoFrame::WebRtcVideoFrame()
    : pixel_width_(0),
      pixel_height_(0),
      elapsed_time_ns_(0),
      time_stamp_ns_(0),
      rotation_(webrtc::kVideoRotation_0) {}

// Shares the given buffer rather than copying its samples. Pixels are taken as square (1x1), so
// Copy has to set the real pixel sizes afterwards.
WebRtcVideoFrame::WebRtcVideoFrame(
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& buffer,
    int64_t elapsed_time_ns,
    int64_t time_stamp_ns,
    webrtc::VideoRotation rotation)
    : video_frame_buffer_(buffer),
      pixel_width_(1),
      pixel_height_(1),
      elapsed_time_ns_(elapsed_time_ns),
      time_stamp_ns_(time_stamp_ns),
      rotation_(rotation) {}

WebRtcVideoFrame::~WebRtcVideoFrame() {
  rotated_frame_.reset();
  video_frame_buffer_ = nullptr;
}

// Replaces the buffer instead of reusing the old one, so copies that still hold the old buffer
// keep their picture. Nothing here fills the planes: the caller must write them, as InitToBlack
// and Reset do.
void WebRtcVideoFrame::InitToEmptyBuffer(int w,
                                         int h,
                                         size_t pixel_width,
                                         size_t pixel_height,
                                         int64_t elapsed_time_ns,
                                         int64_t time_stamp_ns) {
  video_frame_buffer_ =
      webrtc::GlobalI420BufferPool::Instance()->CreateBuffer(w, h);
  pixel_width_ = pixel_width;
  pixel_height_ = pixel_height;
  elapsed_time_ns_ = elapsed_time_ns;
  time_stamp_ns_ = time_stamp_ns;
  rotation_ = webrtc::kVideoRotation_0;
}

// Unpacks the captured frame into Reset's arguments. The frame pointer is dereferenced unchecked,
// so it must not be null. A false result means what it means for Reset.
bool WebRtcVideoFrame::Init(const CapturedFrame* frame,
                            int dw,
                            int dh,
                            bool apply_rotation) {
  return Reset(frame->fourcc, frame->width, frame->height, dw, dh,
               static_cast<uint8_t*>(frame->data), frame->data_size,
               frame->pixel_width, frame->pixel_height, frame->elapsed_time,
               frame->time_stamp,
               static_cast<webrtc::VideoRotation>(frame->GetRotation()),
               apply_rotation);
}

bool WebRtcVideoFrame::InitToBlack(int w,
                                   int h,
                                   size_t pixel_width,
                                   size_t pixel_height,
                                   int64_t elapsed_time_ns,
                                   int64_t time_stamp_ns) {
  InitToEmptyBuffer(w, h, pixel_width, pixel_height, elapsed_time_ns,
                    time_stamp_ns);
  return SetToBlack();
}

// Checks run from cheap to specific: Validate, the display size, then the exact byte count. A
// refusal by one of them leaves the frame as it was. A conversion failure comes after the new
// buffer, times and rotation are in place, so after that false the frame no longer holds its
// former picture.
bool WebRtcVideoFrame::Reset(uint32_t format,
                             int w,
                             int h,
                             int dw,
                             int dh,
                             uint8_t* sample,
                             size_t sample_size,
                             size_t pixel_width,
                             size_t pixel_height,
                             int64_t elapsed_time_ns,
                             int64_t time_stamp_ns,
                             webrtc::VideoRotation rotation,
                             bool apply_rotation) {
  // Has to come before the negation of h below: it refuses the lowest int as a height, whose
  // negation would overflow.
  if (!Validate(format, w, h, sample, sample_size))
    return false;
  const uint32_t canonical = CanonicalFourCC(format);
  const int abs_h = h < 0 ? -h : h;
  // The direction of the image is the sample's height's to tell.
  if (dh < 0)
    dh = -dh;
  // Application-fed samples reach here: refuse a display size outside the
  // sample, and a sample shorter than what the conversion reads, before
  // touching a byte.
  if (dw < 1 || dh < 1 || dw > w || dh > abs_h) {
    LOG(LS_ERROR) << "Invalid display size: " << dw << "x" << dh << " of "
                  << w << "x" << abs_h;
    return false;
  }
  // Computed from the whole sample, not the display size, because the cropped-away rows and
  // columns are part of the sample's layout.
  const int64_t needed = BytesRead(canonical, w, abs_h);
  // The comparison is signed on purpose. Were the -1 for compressed formats converted to size_t,
  // it would become the largest value and every such sample would be refused.
  if (needed > static_cast<int64_t>(sample_size)) {
    LOG(LS_ERROR) << "Sample too small for " << GetFourccName(canonical)
                  << " " << w << "x" << abs_h << ": " << sample_size << " < "
                  << needed;
    return false;
  }

  int new_width = dw;
  int new_height = dh;
  // Only quarter turns swap the sides. A 640x360 display size turned by 90 needs a 360x640 buffer,
  // while a half turn keeps 640x360.
  const bool turn =
      rotation == webrtc::kVideoRotation_90 ||
      rotation == webrtc::kVideoRotation_270;
  if (apply_rotation && turn) {
    new_width = dh;
    new_height = dw;
  }
  InitToEmptyBuffer(new_width, new_height, pixel_width, pixel_height,
                    elapsed_time_ns, time_stamp_ns);
  // Must follow InitToEmptyBuffer, which sets rotation 0. When the pixels are turned the tag stays
  // 0, as otherwise the picture would be turned a second time by whoever honours the tag.
  rotation_ = apply_rotation ? webrtc::kVideoRotation_0 : rotation;

  // The crop is centred, then rounded down to an even offset so that it starts on a whole chroma
  // sample in 4:2:0. Cropping 20 columns to 14 gives (20 - 14) / 2 = 3, which becomes 2.
  const int horiz_crop = ((w - dw) / 2) & ~1;
  const int vert_crop = ((abs_h - dh) / 2) & ~1;
  // Carries the sign of h, so the crop height states the same direction as the sample height
  // passed beside it.
  const int crop_height = h < 0 ? -dh : dh;
  // Receives the full sample size with the crop offsets, and the display size before any turn. The
  // rotation is 0 when it is to be kept as a tag.
  int r = libyuv::ConvertToI420(
      sample, sample_size, video_frame_buffer_->MutableData(webrtc::kYPlane),
      video_frame_buffer_->stride(webrtc::kYPlane),
      video_frame_buffer_->MutableData(webrtc::kUPlane),
      video_frame_buffer_->stride(webrtc::kUPlane),
      video_frame_buffer_->MutableData(webrtc::kVPlane),
      video_frame_buffer_->stride(webrtc::kVPlane), horiz_crop, vert_crop, w,
      h, dw, crop_height,
      static_cast<libyuv::RotationMode>(apply_rotation ? rotation : 0),
      canonical);
  // Formats that libyuv does not convert end here, since BytesRead does not reject them.
  if (r) {
    LOG(LS_ERROR) << "Error parsing format: " << GetFourccName(canonical)
                  << " return code : " << r;
    return false;
  }
  return true;
}

size_t WebRtcVideoFrame::GetWidth() const {
  return video_frame_buffer_ ? video_frame_buffer_->width() : 0;
}

size_t WebRtcVideoFrame::GetHeight() const {
  return video_frame_buffer_ ? video_frame_buffer_->height() : 0;
}

const uint8_t* WebRtcVideoFrame::GetYPlane() const {
  return video_frame_buffer_ ? video_frame_buffer_->data(webrtc::kYPlane)
                             : nullptr;
}

const uint8_t* WebRtcVideoFrame::GetUPlane() const {
  return video_frame_buffer_ ? video_frame_buffer_->data(webrtc::kUPlane)
                             : nullptr;
}

const uint8_t* WebRtcVideoFrame::GetVPlane() const {
  return video_frame_buffer_ ? video_frame_buffer_->data(webrtc::kVPlane)
                             : nullptr;
}

// The writable getters do not separate shared frames: a write through them shows in every copy
// holding this buffer.
uint8_t* WebRtcVideoFrame::GetYPlane() {
  return video_frame_buffer_ ? video_frame_buffer_->MutableData(webrtc::kYPlane)
                             : nullptr;
}

uint8_t* WebRtcVideoFrame::GetUPlane() {
  return video_frame_buffer_ ? video_frame_buffer_->MutableData(webrtc::kUPlane)
                             : nullptr;
}

uint8_t* WebRtcVideoFrame::GetVPlane() {
  return video_frame_buffer_ ? video_frame_buffer_->MutableData(webrtc::kVPlane)
                             : nullptr;
}

int32_t WebRtcVideoFrame::GetYPitch() const {
  return video_frame_buffer_ ? video_frame_buffer_->stride(webrtc::kYPlane) : 0;
}

int32_t WebRtcVideoFrame::GetUPitch() const {
  return video_frame_buffer_ ? video_frame_buffer_->stride(webrtc::kUPlane) : 0;
}

int32_t WebRtcVideoFrame::GetVPitch() const {
  return video_frame_buffer_ ? video_frame_buffer_->stride(webrtc::kVPlane) : 0;
}

void* WebRtcVideoFrame::GetNativeHandle() const {
  return video_frame_buffer_ ? video_frame_buffer_->native_handle() : nullptr;
}

// Hands out a further reference, so IsExclusive turns false for as long as the caller keeps it.
rtc::scoped_refptr<webrtc::VideoFrameBuffer>
WebRtcVideoFrame::GetVideoFrameBuffer() const {
  return video_frame_buffer_;
}

// No samples are copied; only the reference count goes up. The caller owns the returned frame. The
// kept rotated frame is not passed on, so a copy makes its own when asked.
VideoFrame* WebRtcVideoFrame::Copy() const {
  WebRtcVideoFrame* new_frame = new WebRtcVideoFrame(
      video_frame_buffer_, elapsed_time_ns_, time_stamp_ns_, rotation_);
  new_frame->pixel_width_ = pixel_width_;
  new_frame->pixel_height_ = pixel_height_;
  return new_frame;
}

bool WebRtcVideoFrame::IsExclusive() const {
  return video_frame_buffer_ && video_frame_buffer_->HasOneRef();
}

// Gives this frame a private buffer if others share the current one. An empty frame returns false,
// and an already exclusive one keeps its buffer and plane pointers. After a real copy, pointers
// fetched earlier still lead to the shared buffer and must be fetched again.
bool WebRtcVideoFrame::MakeExclusive() {
  if (!video_frame_buffer_)
    return false;
  if (IsExclusive())
    return true;
  // The new buffer takes the current pitches, so the same three values describe both sides of the
  // plane copy below.
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> new_buffer(
      new rtc::RefCountedObject<webrtc::I420Buffer>(
          static_cast<int>(GetWidth()), static_cast<int>(GetHeight()),
          GetYPitch(), GetUPitch(), GetVPitch()));
  if (!CopyToPlanes(new_buffer->MutableData(webrtc::kYPlane),
                    new_buffer->MutableData(webrtc::kUPlane),
                    new_buffer->MutableData(webrtc::kVPlane), GetYPitch(),
                    GetUPitch(), GetVPitch())) {
    return false;
  }
  // Switched only after the copy succeeded, so a failure leaves the frame on its shared buffer.
  video_frame_buffer_ = new_buffer;
  return true;
}

// Returns this very frame when there is nothing to turn, otherwise a frame owned by this one, or
// nullptr if the turn fails. The caller must not delete the result or use it after this frame is
// gone.
const VideoFrame* WebRtcVideoFrame::GetCopyWithRotationApplied() const {
  if (rotation_ == webrtc::kVideoRotation_0)
    return this;
  if (rotated_frame_)
    return rotated_frame_.get();
  int width = static_cast<int>(GetWidth());
  int height = static_cast<int>(GetHeight());
  if (rotation_ == webrtc::kVideoRotation_90 ||
      rotation_ == webrtc::kVideoRotation_270) {
    std::swap(width, height);
  }
  // The new frame carries rotation 0, so asking it for an upright copy returns itself.
  rotated_frame_.reset(CreateEmptyFrame(width, height, pixel_width_,
                                        pixel_height_, elapsed_time_ns_,
                                        time_stamp_ns_));
  // The size given is that of the source; only the destination was created with swapped sides.
  int r = libyuv::I420Rotate(
      GetYPlane(), GetYPitch(), GetUPlane(), GetUPitch(), GetVPlane(),
      GetVPitch(), rotated_frame_->GetYPlane(), rotated_frame_->GetYPitch(),
      rotated_frame_->GetUPlane(), rotated_frame_->GetUPitch(),
      rotated_frame_->GetVPlane(), rotated_frame_->GetVPitch(),
      static_cast<int>(GetWidth()), static_cast<int>(GetHeight()),
      static_cast<libyuv::RotationMode>(rotation_));
  if (r != 0) {
    // Not kept: the next call tries again.
    rotated_frame_.reset();
    return nullptr;
  }
  return rotated_frame_.get();
}

// The base conversion reads the planes from memory, so an empty frame or one backed by a native
// handle is a caller's error and stops the process.
size_t WebRtcVideoFrame::ConvertToRgbBuffer(uint32_t to_fourcc,
                                            uint8_t* buffer,
                                            size_t size,
                                            int stride_rgb) const {
  RTC_CHECK(video_frame_buffer_);
  RTC_CHECK(video_frame_buffer_->native_handle() == nullptr);
  return VideoFrame::ConvertToRgbBuffer(to_fourcc, buffer, size, stride_rgb);
}

// The caller owns the result, whose samples are still unwritten.
VideoFrame* WebRtcVideoFrame::CreateEmptyFrame(int w,
                                               int h,
                                               size_t pixel_width,
                                               size_t pixel_height,
                                               int64_t elapsed_time_ns,
                                               int64_t time_stamp_ns) const {
  WebRtcVideoFrame* frame = new WebRtcVideoFrame();
  frame->InitToEmptyBuffer(w, h, pixel_width, pixel_height, elapsed_time_ns,
                           time_stamp_ns);
  return frame;
}

}  // namespace cricket
