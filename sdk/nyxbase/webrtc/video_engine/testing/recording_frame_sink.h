#pragma once

// For tests: a frame sink of the capture input that keeps what it is
// given, and can hold the capture thread inside a delivery until the test
// lets it go.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "webrtc/video_engine/vie_frame_sink.h"

namespace webrtc {
namespace test {

class RecordingFrameSink : public ViEFrameSink {
 public:
  void DeliverFrame(VideoFrame frame) override {
    std::unique_lock<std::mutex> lock(mutex_);
    frames_.push_back(frame);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold_; });
  }

  int32_t SendData(uint8_t payload_type,
                   const EncodedImage& image,
                   const RTPFragmentationHeader&,
                   const RtpVideoHeader*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    encoded_payload_types_.push_back(payload_type);
    encoded_lengths_.push_back(image._length);
    return send_data_result_;
  }

  // Deliveries block until Release while held.
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }

  // Waits (bounded) until |count| frames have arrived.
  bool WaitForFrames(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return frames_.size() >= count; });
  }

  std::vector<VideoFrame> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::vector<uint8_t> encoded_payload_types() {
    std::lock_guard<std::mutex> lock(mutex_);
    return encoded_payload_types_;
  }
  void set_send_data_result(int32_t result) { send_data_result_ = result; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  std::vector<VideoFrame> frames_;
  std::vector<uint8_t> encoded_payload_types_;
  std::vector<size_t> encoded_lengths_;
  int32_t send_data_result_ = 0;
};

}  // namespace test
}  // namespace webrtc
