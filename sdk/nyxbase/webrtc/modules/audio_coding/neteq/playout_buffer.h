#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"

namespace webrtc {

// The fixed-length history of output audio: samples before the next index
// have been played, samples from it on are still to be played. Its length
// never changes; appending pushes the oldest samples out at the front.
class PlayoutBuffer : public ChannelVectors {
 public:
  PlayoutBuffer(size_t channels, size_t length);
  ~PlayoutBuffer() override;

  // The per-channel length at a rate: 720 ms, computed with the
  // single-precision rate multiple so that 44.1 kHz gives 31751.
  static size_t LengthForRate(int sample_rate_hz);

  // Appends |append| and drops as many samples at the front; the next and
  // DTMF indices move back with the samples they point at.
  void PushBack(const ChannelVectors& append) override;
  // Drops |length| samples at the end and inserts as many zeros at
  // |position|; indices at or after the position move with their samples.
  virtual void InsertZerosAtIndex(size_t length, size_t position);
  // Overwrites without ever extending.
  virtual void ReplaceAtIndex(const ChannelVectors& insert, size_t position);
  virtual void ReplaceAtIndex(const ChannelVectors& insert,
                              size_t length,
                              size_t position);

  size_t FutureLength() const;
  void PushFrontZeros(size_t length);
  // Reads up to |requested| samples per channel from the next index,
  // interleaved, and advances it; answers the samples per channel read.
  size_t GetNextAudioInterleaved(size_t requested, int16_t* output);
  void IncreaseEndTimestamp(uint32_t increment);
  // All zeros, nothing to play, timestamps and DTMF index reset.
  void Flush();

  size_t next_index() const { return next_index_; }
  void set_next_index(size_t index);
  uint32_t end_timestamp() const { return end_timestamp_; }
  void set_end_timestamp(uint32_t timestamp) { end_timestamp_ = timestamp; }
  size_t dtmf_index() const { return dtmf_index_; }
  void set_dtmf_index(size_t index);

 private:
  size_t next_index_;
  uint32_t end_timestamp_;
  size_t dtmf_index_;
};

}  // namespace webrtc
