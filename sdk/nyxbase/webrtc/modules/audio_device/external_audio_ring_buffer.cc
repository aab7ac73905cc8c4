/*
 * Copies bytes into and out of a fixed ring in at most two pieces; used_ tells a full ring from an
 * empty one when both indices are equal.
 */
#include "webrtc/modules/audio_device/external_audio_ring_buffer.h"

#include <string.h>

#include <algorithm>

namespace webrtc {

ExternalAudioRingBuffer::ExternalAudioRingBuffer(size_t capacity)
    : read_index_(0), write_index_(0), used_(0), storage_(capacity) {}

size_t ExternalAudioRingBuffer::Write(const uint8_t* data, size_t length) {
  const size_t count = std::min(length, storage_.size() - used_);
  // What fits before the end of the storage; the rest goes to the front. With capacity 10,
  // write_index_ 6 and count 8, 4 bytes go to each side and the index runs 14, then 4.
  const size_t first = std::min(count, storage_.size() - write_index_);
  memcpy(storage_.data() + write_index_, data, first);
  memcpy(storage_.data(), data + first, count - first);
  write_index_ += count;
  if (write_index_ >= storage_.size())
    write_index_ -= storage_.size();
  used_ += count;
  return count;
}

size_t ExternalAudioRingBuffer::Read(uint8_t* data, size_t length) {
  const size_t count = std::min(length, used_);
  const size_t first = std::min(count, storage_.size() - read_index_);
  memcpy(data, storage_.data() + read_index_, first);
  memcpy(data + first, storage_.data(), count - first);
  read_index_ += count;
  // count is at most the capacity, so one subtraction brings the index back into range.
  if (read_index_ >= storage_.size())
    read_index_ -= storage_.size();
  used_ -= count;
  return count;
}

// The bytes stay in storage_, but with used_ at 0 Read cannot return them.
void ExternalAudioRingBuffer::Clear() {
  read_index_ = 0;
  write_index_ = 0;
  used_ = 0;
}

}  // namespace webrtc
