/*
 * Connects to a capturer's signals on construction and appends what each emission brings to lists,
 * which the test reads through accessors that lock the same mutex_. Decoded frames are kept twice,
 * as an owned copy to look into and as the emitted address to compare. Encoded frames are reduced
 * to their header values, buffer address and fragment layout. The lists only grow, so counts and
 * indexes stay valid for the life of the sink.
 */
#pragma once

// For tests: what a capturer emits on its frame and encoded-frame signals,
// kept as copies so that the test may look at them after the call.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace rtcimp {
namespace testing {

// Single-threaded slots: connections change only on the test thread, and the
// records have a lock of their own.
class FrameSink : public sigslot::has_slots<> {
 public:
  struct Encoded {
    uint8_t payload_type = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rtp_timestamp = 0;
    int64_t ntp_time_ms = 0;
    bool key = false;
    int codec = 0;
    // The address as emitted, kept for comparison; the bytes are not copied, so do not read
    // through it after the emission.
    const uint8_t* buffer = nullptr;
    size_t length = 0;
    std::vector<size_t> offsets;
    std::vector<size_t> lengths;
  };

  explicit FrameSink(cricket::VideoCapturer* capturer, bool second = false) {
    capturer->SignalVideoFrame.connect(this, &FrameSink::OnFrame);
    // SignalRenderFrame is connected only on request; otherwise second() stays empty.
    if (second)
      capturer->SignalRenderFrame.connect(this, &FrameSink::OnSecondFrame);
    capturer->SignalEncodedFrame.connect(this, &FrameSink::OnEncoded);
  }

  void OnFrame(cricket::VideoCapturer*, const cricket::VideoFrame* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copy hands over a new frame object, which the list owns. The three lists grow under one
    // lock, so the same index in each means the same emission.
    frames_.emplace_back(frame->Copy());
    sources_.push_back(frame);
    threads_.push_back(rtc::Thread::Current());
  }
  void OnSecondFrame(cricket::VideoCapturer*,
                     const cricket::VideoFrame* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Just the address, so that a test can check it against sources() to see whether both signals
    // carried the same frame object.
    second_.push_back(frame);
  }
  void OnEncoded(cricket::VideoCapturer*,
                 uint8_t payload_type,
                 const webrtc::EncodedImage* image,
                 const webrtc::RTPFragmentationHeader* fragmentation,
                 const webrtc::RtpVideoHeader* header) {
    // Built without the lock, which is needed only for the append at the end.
    Encoded e;
    e.payload_type = payload_type;
    e.width = image->_encodedWidth;
    e.height = image->_encodedHeight;
    e.rtp_timestamp = image->_timeStamp;
    e.ntp_time_ms = image->ntp_time_ms_;
    e.key = image->_frameType == webrtc::kKeyFrame;
    e.codec = header->codec;
    e.buffer = image->_buffer;
    e.length = image->_length;
    // Each fragment adds one offset and one length, so both vectors keep the same size and index i
    // describes fragment i.
    for (size_t i = 0; i < fragmentation->fragmentationVectorSize; ++i) {
      e.offsets.push_back(fragmentation->fragmentationOffset[i]);
      e.lengths.push_back(fragmentation->fragmentationLength[i]);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    encoded_.push_back(e);
  }

  size_t frame_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
  }
  // The copy of the last frame; null before the first.
  const cricket::VideoFrame* last() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The pointer stays good after the lock is released and as more frames arrive: growing the
    // vector moves the owners, not the frames, and no frame is dropped before the sink goes.
    return frames_.empty() ? nullptr : frames_.back().get();
  }
  // The frame objects as emitted (valid only during the emission).
  std::vector<const cricket::VideoFrame*> sources() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_;
  }
  std::vector<const cricket::VideoFrame*> second() {
    std::lock_guard<std::mutex> lock(mutex_);
    return second_;
  }
  std::vector<rtc::Thread*> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  std::vector<Encoded> encoded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return encoded_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<cricket::VideoFrame>> frames_;
  std::vector<const cricket::VideoFrame*> sources_;
  std::vector<const cricket::VideoFrame*> second_;
  std::vector<rtc::Thread*> threads_;
  std::vector<Encoded> encoded_;
};

}  // namespace testing
}  // namespace rtcimp
