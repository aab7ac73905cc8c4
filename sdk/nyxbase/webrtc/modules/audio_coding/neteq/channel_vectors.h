#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/sample_vector.h"

namespace webrtc {

// One SampleVector per channel, with the interleaving operations between
// the codecs' interleaved blocks and the per-channel signal operations. A
// channel count of 0 is treated as 1. Operations between two objects act
// only when their channel counts agree.
class ChannelVectors {
 public:
  explicit ChannelVectors(size_t channels);
  ChannelVectors(size_t channels, size_t initial_size);
  virtual ~ChannelVectors();

  ChannelVectors(const ChannelVectors&) = delete;
  ChannelVectors& operator=(const ChannelVectors&) = delete;

  virtual void Clear();
  // Every channel becomes |length| zeros.
  virtual void Zeros(size_t length);
  virtual void CopyTo(ChannelVectors* other) const;
  // |length| is the total over all channels.
  virtual void PushBackInterleaved(const int16_t* samples, size_t length);
  virtual void PushBack(const ChannelVectors& other);
  // Appends other's samples from |index| (capped at its last sample) on.
  virtual void PushBackFromIndex(const ChannelVectors& other, size_t index);
  virtual void PopFront(size_t length);
  virtual void PopBack(size_t length);
  // Interleaved reads; answer the samples written over all channels.
  virtual size_t ReadInterleaved(size_t length, int16_t* destination) const;
  virtual size_t ReadInterleavedFromIndex(size_t start_index,
                                          size_t length,
                                          int16_t* destination) const;
  virtual size_t ReadInterleavedFromEnd(size_t length, int16_t* destination) const;
  virtual void OverwriteAt(const ChannelVectors& other, size_t length, size_t position);
  virtual void CrossFade(const ChannelVectors& other, size_t fade);
  virtual size_t Channels() const;
  // Size of channel 0.
  virtual size_t Size() const;
  // Extends every channel shorter than |required| to that size.
  virtual void AssertSize(size_t required);
  virtual bool Empty() const;
  virtual void CopyChannel(size_t from, size_t to);

  SampleVector& operator[](size_t channel) { return channels_[channel]; }
  const SampleVector& operator[](size_t channel) const { return channels_[channel]; }

 protected:
  std::vector<SampleVector> channels_;
};

}  // namespace webrtc
