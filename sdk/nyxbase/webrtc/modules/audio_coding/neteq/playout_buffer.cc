/*
 * Keeps a fixed number of output samples and moves the play and DTMF positions along with them.
 * Growth at one end is matched by removal at the other, and writes are clamped to the present
 * size. The end timestamp is separate: appending leaves it alone, and callers advance it
 * themselves.
 */
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"

#include <algorithm>

namespace webrtc {

PlayoutBuffer::PlayoutBuffer(size_t channels, size_t length)
    : ChannelVectors(channels, length),
      next_index_(length),
      end_timestamp_(0),
      dtmf_index_(0) {}

PlayoutBuffer::~PlayoutBuffer() = default;

size_t PlayoutBuffer::LengthForRate(int sample_rate_hz) {
  // 16000 Hz gives a multiple of 2 and a length of 11520; a rate of zero or less gives 0.
  const float multiple = static_cast<float>(sample_rate_hz) / 8000.0f;
  const float length = multiple * 5760.0f;
  return length > 0 ? static_cast<size_t>(length) : 0;
}

void PlayoutBuffer::PushBack(const ChannelVectors& append) {
  if (append.Channels() != Channels())
    return;
  ChannelVectors::PushBack(append);
  const size_t removed = append.Size();
  PopFront(removed);
  // An index whose sample has just been dropped stops at 0 instead of wrapping around.
  next_index_ = next_index_ > removed ? next_index_ - removed : 0;
  dtmf_index_ = dtmf_index_ > removed ? dtmf_index_ - removed : 0;
}

void PlayoutBuffer::InsertZerosAtIndex(size_t length, size_t position) {
  const size_t size = Size();
  position = std::min(position, size);
  length = std::min(length, size - position);
  if (length == 0)
    return;
  // The clamps come first: with 5760 samples, 100 zeros at 5700 become 60, so exactly the tail
  // after the position is replaced.
  PopBack(length);
  for (auto& c : channels_)
    c.InsertZerosAt(length, position);
  if (next_index_ >= position)
    next_index_ = std::min(next_index_ + length, size);
  // A DTMF index of 0 stays at 0 even when zeros go in at the front, unlike the next index.
  if (dtmf_index_ > 0 && dtmf_index_ >= position)
    dtmf_index_ = std::min(dtmf_index_ + length, size);
}

void PlayoutBuffer::ReplaceAtIndex(const ChannelVectors& insert, size_t position) {
  ReplaceAtIndex(insert, insert.Size(), position);
}

void PlayoutBuffer::ReplaceAtIndex(const ChannelVectors& insert,
                                   size_t length,
                                   size_t position) {
  const size_t size = Size();
  position = std::min(position, size);
  length = std::min(length, size - position);
  OverwriteAt(insert, length, position);
}

size_t PlayoutBuffer::FutureLength() const {
  return Size() - next_index_;
}

void PlayoutBuffer::PushFrontZeros(size_t length) {
  InsertZerosAtIndex(length, 0);
}

size_t PlayoutBuffer::GetNextAudioInterleaved(size_t requested, int16_t* output) {
  if (!output)
    return 0;
  const size_t n = std::min(FutureLength(), requested);
  ReadInterleavedFromIndex(next_index_, n, output);
  next_index_ += n;
  return n;
}

void PlayoutBuffer::IncreaseEndTimestamp(uint32_t increment) {
  end_timestamp_ += increment;
}

void PlayoutBuffer::Flush() {
  const size_t size = Size();
  Zeros(size);
  // With the next index at the end, FutureLength is 0.
  next_index_ = size;
  end_timestamp_ = 0;
  dtmf_index_ = 0;
}

void PlayoutBuffer::set_next_index(size_t index) {
  next_index_ = std::min(index, Size());
}

void PlayoutBuffer::set_dtmf_index(size_t index) {
  dtmf_index_ = std::min(index, Size());
}

}  // namespace webrtc
