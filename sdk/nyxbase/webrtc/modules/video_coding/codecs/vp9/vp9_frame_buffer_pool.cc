/*
 * Lends reference-counted buffers to libvpx's VP9 decoder and takes them back through two static
 * callbacks. The pool keeps one reference to each buffer in its list, so a buffer whose only
 * reference is the pool's is free for reuse. The reference given to libvpx travels in fb->priv
 * until the release callback drops it. The lock guards the list, not the buffers' contents.
 */
#include "webrtc/modules/video_coding/codecs/vp9/vp9_frame_buffer_pool.h"

#include <string.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_frame_buffer.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/refcount.h"

namespace webrtc {

// Storage only grows: going from 100 to 60 and back to 100 bytes allocates nothing. Growth keeps
// the first length_ bytes but moves the data, so pointers from GetData become stale.
void Vp9FrameBufferPool::Vp9FrameBuffer::SetSize(size_t size) {
  if (size > capacity_) {
    std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
    if (length_)
      memcpy(grown.get(), data_.get(), length_);
    data_ = std::move(grown);
    capacity_ = size;
  }
  length_ = size;
}

// The decoder gets a raw pointer to this pool, which must outlive its use of the callbacks.
bool Vp9FrameBufferPool::AttachToDecoder(vpx_codec_ctx* decoder) {
  return vpx_codec_set_frame_buffer_functions(
             decoder, &Vp9FrameBufferPool::VpxGetFrameBuffer,
             &Vp9FrameBufferPool::VpxReleaseFrameBuffer, this) == VPX_CODEC_OK;
}

rtc::scoped_refptr<Vp9FrameBufferPool::Vp9FrameBuffer>
Vp9FrameBufferPool::GetFrameBuffer(size_t min_size) {
  rtc::scoped_refptr<Vp9FrameBuffer> available;
  {
    rtc::CritScope lock(&buffers_lock_);
    for (const auto& buffer : allocated_buffers_) {
      if (buffer->HasOneRef()) {
        // Taking the second reference under the lock stops another caller from picking the same
        // buffer, so SetSize can run after unlocking.
        available = buffer;
        break;
      }
    }
    if (!available) {
      available = new rtc::RefCountedObject<Vp9FrameBuffer>();
      allocated_buffers_.push_back(available);
      // The limit only warns; the eleventh buffer is still handed out.
      if (allocated_buffers_.size() > kMaxNumBuffers) {
        LOG(LS_WARNING) << allocated_buffers_.size()
                        << " Vp9FrameBuffers have been "
                        << "allocated by a Vp9FrameBufferPool (exceeding what is "
                        << "considered reasonable, " << kMaxNumBuffers << ").";
      }
    }
  }
  available->SetSize(min_size);
  return available;
}

int Vp9FrameBufferPool::BuffersInUse() const {
  rtc::CritScope lock(&buffers_lock_);
  int used = 0;
  for (const auto& buffer : allocated_buffers_) {
    if (!buffer->HasOneRef())
      ++used;
  }
  return used;
}

void Vp9FrameBufferPool::ClearPool() {
  rtc::CritScope lock(&buffers_lock_);
  // Drops only the pool's references; buffers held elsewhere live on but are no longer counted or
  // reused.
  allocated_buffers_.clear();
}

int32_t Vp9FrameBufferPool::VpxGetFrameBuffer(void* user_priv,
                                              size_t min_size,
                                              vpx_codec_frame_buffer* fb) {
  Vp9FrameBufferPool* pool = static_cast<Vp9FrameBufferPool*>(user_priv);
  rtc::scoped_refptr<Vp9FrameBuffer> buffer = pool->GetFrameBuffer(min_size);
  fb->data = buffer->GetData();
  fb->size = buffer->GetDataSize();
  // libvpx's reference, dropped by the release function.
  fb->priv = buffer.release();
  return 0;
}

int32_t Vp9FrameBufferPool::VpxReleaseFrameBuffer(void* /*user_priv*/,
                                                  vpx_codec_frame_buffer* fb) {
  Vp9FrameBuffer* buffer = static_cast<Vp9FrameBuffer*>(fb->priv);
  if (buffer) {
    buffer->Release();
    // Makes a second release of the same fb do nothing.
    fb->priv = nullptr;
  }
  return 0;
}

}  // namespace webrtc
