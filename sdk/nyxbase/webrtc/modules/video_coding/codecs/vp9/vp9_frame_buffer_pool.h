#pragma once

// Frame buffers libvpx's VP9 decoder decodes into, so that a decoded
// picture goes to the renderer without a copy. A buffer is reused once
// nobody but the pool refers to it; buffers are released on whatever
// thread drops the last frame that uses them, so the list is locked.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/video_frame_buffer.h"

struct vpx_codec_ctx;
struct vpx_codec_frame_buffer;

namespace webrtc {

class Vp9FrameBufferPool {
 public:
  // Counted; a frame that shows its planes holds a reference (as the
  // release callback of its wrapping buffer).
  class Vp9FrameBuffer : public BufferReleaseCallback {
   public:
    uint8_t* GetData() { return data_.get(); }
    size_t GetDataSize() const { return length_; }
    void SetSize(size_t size);
    void OnBufferReleased() override {}

   private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
    size_t length_ = 0;
  };

  static constexpr size_t kMaxNumBuffers = 10;

  bool AttachToDecoder(vpx_codec_ctx* decoder);
  rtc::scoped_refptr<Vp9FrameBuffer> GetFrameBuffer(size_t min_size);
  int BuffersInUse() const;
  void ClearPool();

  // libvpx's callbacks; |user_priv| is the pool.
  static int32_t VpxGetFrameBuffer(void* user_priv,
                                   size_t min_size,
                                   vpx_codec_frame_buffer* fb);
  static int32_t VpxReleaseFrameBuffer(void* user_priv,
                                       vpx_codec_frame_buffer* fb);

 private:
  mutable rtc::CriticalSection buffers_lock_;
  std::vector<rtc::scoped_refptr<Vp9FrameBuffer>> allocated_buffers_;
};

}  // namespace webrtc
