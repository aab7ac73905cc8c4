#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// A byte ring for PCM pushed by the application: writes keep what fits,
// reads return what is there. Not locked; its owner locks.
class ExternalAudioRingBuffer {
 public:
  explicit ExternalAudioRingBuffer(size_t capacity);

  // Copies min(length, free space) bytes in; returns the count.
  size_t Write(const uint8_t* data, size_t length);
  // Copies min(length, used) bytes out; returns the count.
  size_t Read(uint8_t* data, size_t length);
  // Forgets everything buffered.
  void Clear();

  size_t used() const { return used_; }
  size_t capacity() const { return storage_.size(); }

 private:
  size_t read_index_;
  size_t write_index_;
  size_t used_;
  std::vector<uint8_t> storage_;
};

}  // namespace webrtc
