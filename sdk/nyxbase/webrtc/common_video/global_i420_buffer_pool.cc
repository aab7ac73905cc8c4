/*
 * Hands out I420 buffers from a list of per-key pools, all guarded by one lock. A request reads
 * the clock, drops idle pools if a purge is due, finds or adds the pool for its key, and lets that
 * pool pick the buffer under the same time stamp. Nothing runs in the background, so an idle pool
 * stays until a later request or Clear.
 */
#include "webrtc/common_video/global_i420_buffer_pool.h"

#include "webrtc/base/timeutils.h"

namespace webrtc {

GlobalI420BufferPool* GlobalI420BufferPool::Instance() {
  // Thread-safe first construction; deliberately leaked so that frames
  // released during process exit still find their pools.
  static GlobalI420BufferPool* const instance = new GlobalI420BufferPool();
  return instance;
}

GlobalI420BufferPool::GlobalI420BufferPool()
    : pools_size_(0), last_purge_ms_(rtc::Time()) {}

uint32_t GlobalI420BufferPool::Key(int width, int height) {
  return (static_cast<uint32_t>(width) << 16) | static_cast<uint32_t>(height);
}

uint32_t GlobalI420BufferPool::Key(int width,
                                   int height,
                                   int stride_y,
                                   int stride_u,
                                   int stride_v) {
  // Strides of 640, 320 and 320 add 327680 + 10240 + 640 = 338560 to the plain 640x480 key, so the
  // two forms of that request use separate pools.
  return Key(width, height) + 512u * static_cast<uint32_t>(stride_y) +
         32u * static_cast<uint32_t>(stride_u) +
         2u * static_cast<uint32_t>(stride_v);
}

rtc::scoped_refptr<VideoFrameBuffer> GlobalI420BufferPool::CreateBuffer(
    int width,
    int height) {
  rtc::CritScope lock(&crit_);
  // Read under the lock: a time older than last_purge_ms_ would make the unsigned difference huge
  // and set off a purge.
  const uint32_t now = rtc::Time();
  return GetPool(Key(width, height), now)->CreateBufferAt(now, width, height);
}

rtc::scoped_refptr<VideoFrameBuffer> GlobalI420BufferPool::CreateBuffer(
    int width,
    int height,
    int stride_y,
    int stride_u,
    int stride_v) {
  rtc::CritScope lock(&crit_);
  const uint32_t now = rtc::Time();
  return GetPool(Key(width, height, stride_y, stride_u, stride_v), now)
      ->CreateBufferAt(now, width, height, stride_y, stride_u, stride_v);
}

void GlobalI420BufferPool::Clear() {
  rtc::CritScope lock(&crit_);
  pools_.clear();
  pools_size_ = 0;
  last_purge_ms_ = rtc::Time();
}

size_t GlobalI420BufferPool::pool_count() const {
  rtc::CritScope lock(&crit_);
  return pools_size_;
}

rtc::scoped_refptr<I420BufferPool> GlobalI420BufferPool::GetPool(
    uint32_t key,
    uint32_t now_ms) {
  // Purging comes first, so the pool asked for can itself be dropped and made anew below.
  PurgeIdlePools(now_ms);
  for (const rtc::scoped_refptr<I420BufferPool>& pool : pools_) {
    if (pool->key() == key)
      return pool;
  }
  pools_.push_front(new rtc::RefCountedObject<I420BufferPool>(key));
  ++pools_size_;
  return pools_.front();
}

void GlobalI420BufferPool::PurgeIdlePools(uint32_t now) {
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
  if (now - last_purge_ms_ < kPurgeIntervalMs)
    return;
  last_purge_ms_ = now;
  for (auto it = pools_.begin(); it != pools_.end();) {
    if (now - (*it)->last_use_ms() > kIdlePoolMs) {
      it = pools_.erase(it);
      --pools_size_;
    } else {
      ++it;
    }
  }
}

}  // namespace webrtc
