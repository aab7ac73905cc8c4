#pragma once

// A small recycling pool of I420 buffers of one geometry, and the buffer
// handle it gives out.

#include <stdint.h>

#include <list>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/video_frame_buffer.h"

namespace webrtc {

// The handle a pool gives out. While it lives the pooled buffer has at
// least two references (the pool's and this one's); when it goes the
// buffer is free for the next request.
class PooledI420Buffer : public VideoFrameBuffer {
 public:
  explicit PooledI420Buffer(const rtc::scoped_refptr<I420Buffer>& buffer)
      : buffer_(buffer) {}

  int width() const override { return buffer_->width(); }
  int height() const override { return buffer_->height(); }
  // The pooled buffer's memory is writable; its read pointer is handed out.
  uint8_t* MutableData(PlaneType type) override {
    return const_cast<uint8_t*>(buffer_->data(type));
  }
  const uint8_t* data(PlaneType type) const override {
    return buffer_->data(type);
  }
  int stride(PlaneType type) const override { return buffer_->stride(type); }
  void* native_handle() const override { return nullptr; }
  rtc::scoped_refptr<VideoFrameBuffer> NativeToI420Buffer() override {
    return nullptr;
  }

 protected:
  ~PooledI420Buffer() override {}

 private:
  rtc::scoped_refptr<I420Buffer> buffer_;
};

// Counted; create it with new rtc::RefCountedObject<I420BufferPool>(...).
// Holds buffers of the last requested geometry only: asking for another
// one drops the others (those still in use die with their last frame).
class I420BufferPool : public rtc::RefCountInterface {
 public:
  I420BufferPool();
  explicit I420BufferPool(uint32_t key);

  rtc::scoped_refptr<VideoFrameBuffer> CreateBuffer(int width, int height);
  rtc::scoped_refptr<VideoFrameBuffer> CreateBuffer(int width,
                                                    int height,
                                                    int stride_y,
                                                    int stride_u,
                                                    int stride_v);
  // Drops every pooled buffer and counts as a use.
  void ClearBuffers();

  uint32_t key() const { return key_; }
  // rtc::Time of the last CreateBuffer or ClearBuffers.
  uint32_t last_use_ms() const;
  // Buffers the pool holds, free or not.
  size_t size() const;

 protected:
  ~I420BufferPool() override;

 private:
  friend class GlobalI420BufferPool;

  // The two forms with the time of use given: the global pool has just
  // read the clock for its purge, and reading it is most of the cost of
  // handing out a buffer.
  rtc::scoped_refptr<VideoFrameBuffer> CreateBufferAt(uint32_t now_ms,
                                                      int width,
                                                      int height);
  rtc::scoped_refptr<VideoFrameBuffer> CreateBufferAt(uint32_t now_ms,
                                                      int width,
                                                      int height,
                                                      int stride_y,
                                                      int stride_u,
                                                      int stride_v);
  rtc::scoped_refptr<VideoFrameBuffer> TakeFreeOrNew(int width,
                                                     int height,
                                                     int stride_y,
                                                     int stride_u,
                                                     int stride_v,
                                                     bool log_growth);

  mutable rtc::CriticalSection crit_;
  std::list<rtc::scoped_refptr<I420Buffer>> buffers_;
  const uint32_t key_;
  uint32_t last_use_ms_;
};

}  // namespace webrtc
