#pragma once

// An audio-tap listener that keeps what each call handed it (the tap's
// name, the block's size in bytes and its samples), from any thread, and
// lets a test wait for a number of blocks.
//
//   RecordingAudioListener listener;
//   session->startLocalAudioFrameCallback(mic, "me", &listener, format);
//   ... frames reach the tap ...
//   ASSERT_TRUE(listener.WaitFor(3));
//   EXPECT_EQ(320u, listener.blocks()[0].bytes);

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

namespace rtcimp {
namespace testing {

class RecordingAudioListener : public IAudioDataListener {
 public:
  struct Block {
    std::string name;
    int64_t timestampNs;
    unsigned bytes;
    std::vector<int16_t> samples;
  };
  ~RecordingAudioListener() override {}

  int onAudioData(const std::string& name,
                  int64_t timestampNs,
                  const char* data,
                  unsigned length) override {
    Block block{name, timestampNs, length, {}};
    const int16_t* samples = reinterpret_cast<const int16_t*>(data);
    block.samples.assign(samples, samples + length / sizeof(int16_t));
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(std::move(block));
    changed_.notify_all();
    return 0;
  }

  std::vector<Block> blocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.clear();
  }
  // False when fewer than |count| blocks came within five seconds.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return blocks_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> blocks_;
};

}  // namespace testing
}  // namespace rtcimp
