/*
 * Holds one sample vector per channel and applies each edit to them in turn, converting between
 * interleaved and per-channel order on the way in and out. The first channel's length stands for
 * the whole object, so callers should keep the channels equally long. Operations that combine two
 * objects do nothing when their channel counts differ, except CopyTo, which copies the channels
 * both have.
 */
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"

#include <algorithm>

namespace webrtc {

// Zero channels becomes one, because Size() and Empty() read channels_[0] without a check.
ChannelVectors::ChannelVectors(size_t channels)
    : channels_(channels == 0 ? 1 : channels) {}

ChannelVectors::ChannelVectors(size_t channels, size_t initial_size)
    : channels_(channels == 0 ? 1 : channels, SampleVector(initial_size)) {}

ChannelVectors::~ChannelVectors() = default;

void ChannelVectors::Clear() {
  for (auto& c : channels_)
    c.Clear();
}

void ChannelVectors::Zeros(size_t length) {
  for (auto& c : channels_) {
    c.Clear();
    c.Extend(length);
  }
}

void ChannelVectors::CopyTo(ChannelVectors* other) const {
  if (!other || other == this)
    return;
  const size_t n = std::min(channels_.size(), other->channels_.size());
  for (size_t i = 0; i < n; ++i)
    channels_[i].CopyTo(&other->channels_[i]);
}

void ChannelVectors::PushBackInterleaved(const int16_t* samples, size_t length) {
  if (!samples || length == 0)
    return;
  const size_t n = channels_.size();
  if (n == 1) {
    channels_[0].PushBack(samples, length);
    return;
  }
  // The length counts samples over all channels, and a remainder is dropped: 7 samples for 2
  // channels append 3 to each and ignore the last.
  const size_t per_channel = length / n;
  std::vector<int16_t> temp(per_channel);
  for (size_t c = 0; c < n; ++c) {
    for (size_t i = 0; i < per_channel; ++i)
      temp[i] = samples[i * n + c];
    channels_[c].PushBack(temp.data(), per_channel);
  }
}

void ChannelVectors::PushBack(const ChannelVectors& other) {
  if (other.channels_.size() != channels_.size())
    return;
  for (size_t c = 0; c < channels_.size(); ++c)
    channels_[c].PushBack(other.channels_[c]);
}

void ChannelVectors::PushBackFromIndex(const ChannelVectors& other, size_t index) {
  if (other.channels_.size() != channels_.size() || other.Size() == 0)
    return;
  // An index past the end is pulled back to the last sample, so something is still appended: with
  // 10 samples, index 15 becomes 9 and one sample is taken. The empty case has returned above,
  // which keeps Size() - 1 from wrapping.
  index = std::min(index, other.Size() - 1);
  for (size_t c = 0; c < channels_.size(); ++c) {
    const SampleVector& o = other.channels_[c];
    if (index < o.Size())
      channels_[c].PushBack(o.data() + index, o.Size() - index);
  }
}

void ChannelVectors::PopFront(size_t length) {
  for (auto& c : channels_)
    c.PopFront(length);
}

void ChannelVectors::PopBack(size_t length) {
  for (auto& c : channels_)
    c.PopBack(length);
}

size_t ChannelVectors::ReadInterleaved(size_t length, int16_t* destination) const {
  return ReadInterleavedFromIndex(0, length, destination);
}

// The length is per channel, but the result counts all samples written: 3 from each of 2 channels
// returns 6, and the destination must have room for them.
size_t ChannelVectors::ReadInterleavedFromIndex(size_t start_index,
                                                size_t length,
                                                int16_t* destination) const {
  if (!destination)
    return 0;
  const size_t size = Size();
  // The start is clamped first so that size - start_index cannot wrap; a start at or past the end
  // reads nothing.
  start_index = std::min(start_index, size);
  length = std::min(length, size - start_index);
  const size_t n = channels_.size();
  if (n == 1) {
    std::copy(channels_[0].data() + start_index,
              channels_[0].data() + start_index + length, destination);
    return length;
  }
  size_t k = 0;
  for (size_t i = 0; i < length; ++i) {
    for (size_t c = 0; c < n; ++c)
      destination[k++] = channels_[c][start_index + i];
  }
  return k;
}

size_t ChannelVectors::ReadInterleavedFromEnd(size_t length, int16_t* destination) const {
  // Without this clamp, asking for more than is stored would make Size() - length wrap around.
  length = std::min(length, Size());
  return ReadInterleavedFromIndex(Size() - length, length, destination);
}

void ChannelVectors::OverwriteAt(const ChannelVectors& other,
                                 size_t length,
                                 size_t position) {
  if (other.channels_.size() != channels_.size())
    return;
  for (size_t c = 0; c < channels_.size(); ++c) {
    const SampleVector& o = other.channels_[c];
    // The length is capped per channel so that no more is read than the source channel holds.
    channels_[c].OverwriteAt(o.data(), std::min(length, o.Size()), position);
  }
}

void ChannelVectors::CrossFade(const ChannelVectors& other, size_t fade) {
  if (other.channels_.size() != channels_.size())
    return;
  for (size_t c = 0; c < channels_.size(); ++c)
    channels_[c].CrossFade(other.channels_[c], fade);
}

size_t ChannelVectors::Channels() const {
  return channels_.size();
}

size_t ChannelVectors::Size() const {
  return channels_[0].Size();
}

// Only ever lengthens. The first channel decides whether anything is done; after that, each
// channel is extended by just what it lacks.
void ChannelVectors::AssertSize(size_t required) {
  if (Size() >= required)
    return;
  for (auto& c : channels_) {
    if (c.Size() < required)
      c.Extend(required - c.Size());
  }
}

bool ChannelVectors::Empty() const {
  return channels_[0].Empty();
}

void ChannelVectors::CopyChannel(size_t from, size_t to) {
  if (from < channels_.size() && to < channels_.size() && from != to)
    channels_[from].CopyTo(&channels_[to]);
}

}  // namespace webrtc
