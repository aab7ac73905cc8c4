#pragma once

// The process-wide buffer pool every empty frame draws from: one small pool
// per frame geometry, dropped after a minute without use.

#include <stdint.h>

#include <list>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/i420_buffer_pool.h"

namespace webrtc {

class GlobalI420BufferPool {
 public:
  // Pools idle for longer than this are dropped by a purge...
  static constexpr uint32_t kIdlePoolMs = 60000;
  // ...which runs at most this often.
  static constexpr uint32_t kPurgeIntervalMs = 120000;

  // Created on first use, never destroyed.
  static GlobalI420BufferPool* Instance();

  rtc::scoped_refptr<VideoFrameBuffer> CreateBuffer(int width, int height);
  rtc::scoped_refptr<VideoFrameBuffer> CreateBuffer(int width,
                                                    int height,
                                                    int stride_y,
                                                    int stride_u,
                                                    int stride_v);
  // Drops every pool; buffers in frames live on until their frames let go.
  // The SDK calls it when the client leaves a room.
  void Clear();

  // Pools held now.
  size_t pool_count() const;

  // The pool keys of a geometry. Different geometries may share a key; the
  // pool's own geometry check keeps the frames right.
  static uint32_t Key(int width, int height);
  static uint32_t Key(int width,
                      int height,
                      int stride_y,
                      int stride_u,
                      int stride_v);

 private:
  GlobalI420BufferPool();
  ~GlobalI420BufferPool() = delete;

  // Both under crit_.
  rtc::scoped_refptr<I420BufferPool> GetPool(uint32_t key, uint32_t now_ms);
  void PurgeIdlePools(uint32_t now_ms);

  std::list<rtc::scoped_refptr<I420BufferPool>> pools_;
  size_t pools_size_;
  mutable rtc::CriticalSection crit_;
  uint32_t last_purge_ms_;
};

}  // namespace webrtc
