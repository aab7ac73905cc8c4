#pragma once

// The counted plane buffers behind a video frame: memory buffers of our own
// (I420Buffer) and views on planes that someone else owns
// (WrappedI420Buffer).

#include <stdint.h>

#include <atomic>

#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {

class VideoFrameBuffer : public rtc::RefCountInterface {
 public:
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Writable plane; null for buffers that may not be written.
  virtual uint8_t* MutableData(PlaneType type);
  virtual const uint8_t* data(PlaneType type) const = 0;
  virtual int stride(PlaneType type) const = 0;
  // The platform handle of a buffer that does not live in memory; null for
  // memory buffers.
  virtual void* native_handle() const = 0;
  // A memory copy of a native buffer; null for memory buffers.
  virtual rtc::scoped_refptr<VideoFrameBuffer> NativeToI420Buffer() = 0;

 protected:
  ~VideoFrameBuffer() override {}
};

// Three planes in one block, 64-byte aligned for the SIMD kernels. Create it
// with new rtc::RefCountedObject<I420Buffer>(...).
class I420Buffer : public VideoFrameBuffer {
 public:
  // Packed strides: width for Y, (width + 1) / 2 for U and V.
  I420Buffer(int width, int height);
  I420Buffer(int width, int height, int stride_y, int stride_u, int stride_v);

  int width() const override { return width_; }
  int height() const override { return height_; }
  uint8_t* MutableData(PlaneType type) override;
  const uint8_t* data(PlaneType type) const override;
  int stride(PlaneType type) const override;
  void* native_handle() const override { return nullptr; }
  rtc::scoped_refptr<VideoFrameBuffer> NativeToI420Buffer() override {
    return nullptr;
  }

  // Buffers constructed and destroyed in this process; they only grow. The
  // room-leave cleanup logs them around clearing the global pool.
  static std::atomic<int32_t> num_created;
  static std::atomic<int32_t> num_destroyed;

 protected:
  ~I420Buffer() override;

 private:
  const int width_;
  const int height_;
  const int stride_y_;
  const int stride_u_;
  const int stride_v_;
  uint8_t* data_;
};

// Told when a WrappedI420Buffer lets go of the planes it showed.
class BufferReleaseCallback : public rtc::RefCountInterface {
 public:
  virtual void OnBufferReleased() = 0;

 protected:
  ~BufferReleaseCallback() override {}
};

// A read-only, centred view of desired_width x desired_height on planes of
// width x height owned elsewhere (a decoder's output image). Offsets are
// even so that the chroma planes stay aligned with luma.
class WrappedI420Buffer : public VideoFrameBuffer {
 public:
  WrappedI420Buffer(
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
      const rtc::scoped_refptr<BufferReleaseCallback>& no_longer_used);

  int width() const override { return width_; }
  int height() const override { return height_; }
  const uint8_t* data(PlaneType type) const override;
  int stride(PlaneType type) const override;
  void* native_handle() const override { return nullptr; }
  rtc::scoped_refptr<VideoFrameBuffer> NativeToI420Buffer() override {
    return nullptr;
  }

 protected:
  ~WrappedI420Buffer() override;

 private:
  const int width_;
  const int height_;
  const uint8_t* y_plane_;
  const uint8_t* u_plane_;
  const uint8_t* v_plane_;
  const int y_stride_;
  const int u_stride_;
  const int v_stride_;
  rtc::scoped_refptr<BufferReleaseCallback> no_longer_used_cb_;
};

}  // namespace webrtc
