/*
 * Recycles I420 buffers by reference count. A request records the time of use, erases buffers of
 * another geometry, then takes one that only the list references or allocates another, all in one
 * hold of crit_. The caller gets a wrapper with a second reference; destroying it frees the buffer
 * for reuse without a call back into the pool.
 */
#include "webrtc/common_video/i420_buffer_pool.h"

#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"

namespace webrtc {

// The pool never acts on its own key, so one used alone can take 0.
I420BufferPool::I420BufferPool() : I420BufferPool(0) {}

I420BufferPool::I420BufferPool(uint32_t key)
    : key_(key), last_use_ms_(rtc::Time()) {}

I420BufferPool::~I420BufferPool() {}

// The global pool calls this while holding its own lock, so the order is global lock first, then
// pool lock.
uint32_t I420BufferPool::last_use_ms() const {
  rtc::CritScope lock(&crit_);
  return last_use_ms_;
}

size_t I420BufferPool::size() const {
  rtc::CritScope lock(&crit_);
  return buffers_.size();
}

void I420BufferPool::ClearBuffers() {
  rtc::CritScope lock(&crit_);
  buffers_.clear();
  last_use_ms_ = rtc::Time();
}

rtc::scoped_refptr<VideoFrameBuffer> I420BufferPool::CreateBuffer(int width,
                                                                  int height) {
  return CreateBufferAt(rtc::Time(), width, height);
}

rtc::scoped_refptr<VideoFrameBuffer> I420BufferPool::CreateBuffer(
    int width,
    int height,
    int stride_y,
    int stride_u,
    int stride_v) {
  return CreateBufferAt(rtc::Time(), width, height, stride_y, stride_u,
                        stride_v);
}

rtc::scoped_refptr<VideoFrameBuffer>
I420BufferPool::CreateBufferAt(uint32_t now_ms, int width, int height) {
  rtc::CritScope lock(&crit_);
  last_use_ms_ = now_ms;
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if ((*it)->width() != width || (*it)->height() != height)
      it = buffers_.erase(it);
    else
      ++it;
  }
  // Chroma strides round up for odd widths: 641 gives 321.
  return TakeFreeOrNew(width, height, width, (width + 1) / 2, (width + 1) / 2,
                       true);
}

rtc::scoped_refptr<VideoFrameBuffer> I420BufferPool::CreateBufferAt(
    uint32_t now_ms,
    int width,
    int height,
    int stride_y,
    int stride_u,
    int stride_v) {
  rtc::CritScope lock(&crit_);
  last_use_ms_ = now_ms;
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    const I420Buffer* b = it->get();
    if (b->width() != width || b->height() != height ||
        b->stride(kYPlane) != stride_y || b->stride(kUPlane) != stride_u ||
        b->stride(kVPlane) != stride_v)
      it = buffers_.erase(it);
    else
      ++it;
  }
  return TakeFreeOrNew(width, height, stride_y, stride_u, stride_v, false);
}

// Callers hold crit_ and have already erased mismatched buffers, so the scan looks at reference
// counts alone. The list has no upper limit and grows with the number of buffers held at once.
rtc::scoped_refptr<VideoFrameBuffer> I420BufferPool::TakeFreeOrNew(
    int width,
    int height,
    int stride_y,
    int stride_u,
    int stride_v,
    bool log_growth) {
  // A buffer only the pool references is no longer in any frame.
  for (const rtc::scoped_refptr<I420Buffer>& buffer : buffers_) {
    // The lock keeps two threads from both seeing a count of one, since the wrapper takes its
    // reference before the lock is released. The old pixels are left in place.
    if (buffer->HasOneRef())
      return new rtc::RefCountedObject<PooledI420Buffer>(buffer);
  }
  buffers_.push_back(new rtc::RefCountedObject<I420Buffer>(
      width, height, stride_y, stride_u, stride_v));
  if (log_growth) {
    LOG(LS_INFO) << this << ": webrtc::I420BufferPool::CreateBuffer: "
                 << "1 buffers_:" << buffers_.size() << " " << width << "x"
                 << height;
  }
  return new rtc::RefCountedObject<PooledI420Buffer>(buffers_.back());
}

}  // namespace webrtc
