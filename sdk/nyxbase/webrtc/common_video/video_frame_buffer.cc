/*
 * Provides the storage behind frames in two forms. I420Buffer allocates one block and computes the
 * start of each plane from strides and height; WrappedI420Buffer moves borrowed plane pointers to
 * a centred view once, in its constructor, and reports through a callback when it is destroyed.
 * Geometry is fixed at construction in both.
 */
#include "webrtc/common_video/video_frame_buffer.h"

#include "webrtc/base/checks.h"
#include "webrtc/system_wrappers/include/aligned_malloc.h"

namespace webrtc {

namespace {
// The SIMD kernels of libyuv and the codecs read whole cache lines.
const size_t kBufferAlignment = 64;
}  // namespace

std::atomic<int32_t> I420Buffer::num_created(0);
std::atomic<int32_t> I420Buffer::num_destroyed(0);

// Read-only is the default: a buffer type becomes writable by overriding this, as I420Buffer does
// and WrappedI420Buffer does not.
uint8_t* VideoFrameBuffer::MutableData(PlaneType /*type*/) {
  return nullptr;
}

I420Buffer::I420Buffer(int width, int height)
    : I420Buffer(width, height, width, (width + 1) / 2, (width + 1) / 2) {}

I420Buffer::I420Buffer(int width,
                       int height,
                       int stride_y,
                       int stride_u,
                       int stride_v)
    : width_(width),
      height_(height),
      stride_y_(stride_y),
      stride_u_(stride_u),
      stride_v_(stride_v),
      data_(nullptr) {
  // Counted even when nothing is allocated below, so that it pairs with the destructor. Relaxed
  // order is enough for a plain tally that guards no other data.
  num_created.fetch_add(1, std::memory_order_relaxed);
  // With a size or stride of 0 or less data_ stays null, and data() then returns null for every
  // plane.
  if (width > 0 && height > 0 && stride_y > 0 && stride_u > 0 && stride_v > 0) {
    // Widening to size_t before multiplying keeps large frames from overflowing int. A packed 5x3
    // buffer needs 5 * 3 + (3 + 3) * 2 = 27 bytes.
    size_t size = static_cast<size_t>(stride_y) * height +
                  (static_cast<size_t>(stride_u) + stride_v) *
                      ((static_cast<size_t>(height) + 1) / 2);
    data_ = static_cast<uint8_t*>(AlignedMalloc(size, kBufferAlignment));
  }
}

I420Buffer::~I420Buffer() {
  AlignedFree(data_);
  num_destroyed.fetch_add(1, std::memory_order_relaxed);
}

const uint8_t* I420Buffer::data(PlaneType type) const {
  if (!data_)
    return nullptr;
  switch (type) {
    case kYPlane:
      return data_;
    case kUPlane:
      // Must match the layout the constructor sized. For packed 640x480, U starts at byte 307200
      // and V at 307200 + 320 * 240 = 384000.
      return data_ + static_cast<size_t>(stride_y_) * height_;
    case kVPlane:
      return data_ + static_cast<size_t>(stride_y_) * height_ +
             static_cast<size_t>(stride_u_) * ((height_ + 1) / 2);
    default:
      return nullptr;
  }
}

uint8_t* I420Buffer::MutableData(PlaneType type) {
  // Casting const away is valid because the block was allocated as writable memory by this object.
  return const_cast<uint8_t*>(static_cast<const I420Buffer*>(this)->data(type));
}

int I420Buffer::stride(PlaneType type) const {
  switch (type) {
    case kYPlane:
      return stride_y_;
    case kUPlane:
      return stride_u_;
    case kVPlane:
      return stride_v_;
    default:
      return 0;
  }
}

WrappedI420Buffer::WrappedI420Buffer(
    int desired_width,
    int desired_height,
    int width,
    int height,
    const uint8_t* y_plane,
    int y_stride,
    const uint8_t* u_plane,
    int u_stride,
    const uint8_t* v_plane,
    int v_stride,
    const rtc::scoped_refptr<BufferReleaseCallback>& no_longer_used)
    : width_(desired_width),
      height_(desired_height),
      y_plane_(y_plane),
      u_plane_(u_plane),
      v_plane_(v_plane),
      y_stride_(y_stride),
      u_stride_(u_stride),
      v_stride_(v_stride),
      no_longer_used_cb_(no_longer_used) {
  // Must hold before the offsets are computed: a larger view would give negative margins and read
  // outside the planes.
  RTC_CHECK(width >= desired_width && height >= desired_height);
  // Centre the view; even offsets keep the half-size chroma rows and columns
  // on the luma ones.
  const int offset_x = ((width - desired_width) / 2) & ~1;
  // 1088 rows shown as 1080 leave 8 spare, so luma starts 4 rows down and chroma 2.
  const int offset_y = ((height - desired_height) / 2) & ~1;
  // The strides stay those of the full planes, so stepping one stride from the moved pointer lands
  // in the same column of the next row.
  y_plane_ += static_cast<ptrdiff_t>(y_stride_) * offset_y + offset_x;
  u_plane_ += static_cast<ptrdiff_t>(u_stride_) * (offset_y / 2) + offset_x / 2;
  v_plane_ += static_cast<ptrdiff_t>(v_stride_) * (offset_y / 2) + offset_x / 2;
}

WrappedI420Buffer::~WrappedI420Buffer() {
  // Runs when the last reference goes; until then the owner must keep the planes valid. The
  // callback may be null when nobody needs to know.
  if (no_longer_used_cb_)
    no_longer_used_cb_->OnBufferReleased();
}

const uint8_t* WrappedI420Buffer::data(PlaneType type) const {
  switch (type) {
    case kYPlane:
      return y_plane_;
    case kUPlane:
      return u_plane_;
    case kVPlane:
      return v_plane_;
    default:
      return nullptr;
  }
}

int WrappedI420Buffer::stride(PlaneType type) const {
  switch (type) {
    case kYPlane:
      return y_stride_;
    case kUPlane:
      return u_stride_;
    case kVPlane:
      return v_stride_;
    default:
      return 0;
  }
}

}  // namespace webrtc
