// The VP9 frame-buffer pool on its own, driven by a script of what libvpx
// and the renderer do to it: libvpx asks for buffers of a size and gives
// them back, frames take and drop references to them, the decoder clears
// the pool. Each buffer is filled with its own mark when handed out; a
// buffer handed out twice while held, one smaller than asked, a mark
// overwritten or a wrong count of buffers in use stops the run.
//
// Script bytes: an operation (low three bits), then its arguments:
//   0 get    two bytes little-endian: the size libvpx asks for (at least 1)
//   1 release  one byte: which of libvpx's buffers it gives back
//   2 hold     one byte: which of libvpx's buffers a frame takes
//   3 drop     one byte: which frame reference goes
//   4 clear    the decoder lets go of the pool
//   5-7 get with a size from one byte (small frames)

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vpx/vpx_frame_buffer.h>

#include <map>
#include <set>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9_frame_buffer_pool.h"

namespace {

using Buffer = webrtc::Vp9FrameBufferPool::Vp9FrameBuffer;

struct Mark {
  uint8_t value;
  size_t size;
};

void Check(bool ok) {
  if (!ok)
    abort();
}

void CheckMark(Buffer* buffer, const std::map<Buffer*, Mark>& marks) {
  const auto it = marks.find(buffer);
  Check(it != marks.end());
  const uint8_t* data = buffer->GetData();
  Check(data[0] == it->second.value);
  Check(data[it->second.size - 1] == it->second.value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::Vp9FrameBufferPool pool;
  std::vector<vpx_codec_frame_buffer> decoder;  // libvpx's references
  std::vector<rtc::scoped_refptr<Buffer>> frames;
  std::set<Buffer*> in_pool;
  std::map<Buffer*, Mark> marks;
  uint8_t next_mark = 1;
  size_t at = 0;
  auto held = [&](Buffer* buffer) {
    for (const auto& fb : decoder) {
      if (fb.priv == buffer)
        return true;
    }
    for (const auto& frame : frames) {
      if (frame.get() == buffer)
        return true;
    }
    return false;
  };
  while (at < size) {
    const int op = data[at++] & 7;
    if (op == 0 || op >= 5) {
      size_t wanted;
      if (op == 0) {
        if (at + 2 > size)
          break;
        wanted = data[at] | (data[at + 1] << 8);
        at += 2;
      } else {
        if (at + 1 > size)
          break;
        wanted = data[at++];
      }
      if (wanted == 0)
        wanted = 1;
      // libvpx holds a dozen at most; a bound keeps the run's memory small.
      if (decoder.size() + frames.size() >= 64)
        continue;
      vpx_codec_frame_buffer fb;
      memset(&fb, 0, sizeof fb);
      Check(webrtc::Vp9FrameBufferPool::VpxGetFrameBuffer(&pool, wanted, &fb) ==
            0);
      Buffer* buffer = static_cast<Buffer*>(fb.priv);
      Check(buffer && fb.data && fb.size >= wanted);
      // Never one somebody still reads.
      Check(!held(buffer));
      memset(fb.data, next_mark, fb.size);
      marks[buffer] = Mark{next_mark, fb.size};
      next_mark = static_cast<uint8_t>(next_mark % 255 + 1);
      in_pool.insert(buffer);
      decoder.push_back(fb);
    } else if (op == 1 || op == 2 || op == 3) {
      if (at + 1 > size)
        break;
      const size_t which = data[at++];
      if (op == 3) {
        if (frames.empty())
          continue;
        const size_t i = which % frames.size();
        CheckMark(frames[i].get(), marks);
        frames.erase(frames.begin() + i);
        continue;
      }
      if (decoder.empty())
        continue;
      const size_t i = which % decoder.size();
      Buffer* buffer = static_cast<Buffer*>(decoder[i].priv);
      CheckMark(buffer, marks);
      if (op == 2) {
        frames.push_back(buffer);
      } else {
        Check(webrtc::Vp9FrameBufferPool::VpxReleaseFrameBuffer(
                  &pool, &decoder[i]) == 0);
        Check(decoder[i].priv == nullptr);
        decoder.erase(decoder.begin() + i);
      }
    } else {
      // The pool forgets its buffers; the held ones live on in their holders.
      pool.ClearPool();
      in_pool.clear();
    }
    // A buffer counts as in use while it is in the pool and held outside.
    int expected = 0;
    for (Buffer* buffer : in_pool) {
      if (held(buffer))
        ++expected;
    }
    Check(pool.BuffersInUse() == expected);
    // Buffers nobody holds any more may be gone; forget their marks.
    for (auto it = marks.begin(); it != marks.end();) {
      if (!held(it->first) && !in_pool.count(it->first))
        it = marks.erase(it);
      else
        ++it;
    }
  }
  for (auto& fb : decoder)
    webrtc::Vp9FrameBufferPool::VpxReleaseFrameBuffer(&pool, &fb);
  return 0;
}
