/*
 * Declares the per-block decision logic as a base class with shared bookkeeping and two subclasses
 * that supply the choice. The owner calls GetDecision once per block and passes in the mode of the
 * block before. Between calls it writes back what only it knows, such as the packet length, the
 * stretched samples and the end of comfort noise, through the setters. The collaborators are held
 * by plain pointer and are not deleted here, so they must outlive the decider.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/last_mode.h"
#include "webrtc/modules/audio_coding/neteq/playout_mode.h"
#include "webrtc/modules/audio_coding/neteq/playout_operation.h"

namespace webrtc {

struct RTPHeader;
class BufferLevelSmoother;
class DecoderRegistry;
class DelayManager;
class Expander;
class PacketQueue;
class PlayoutBuffer;

// Chooses the playout operation of each 10 ms block from the buffer level,
// the next packet and what the previous block did; keeps the comfort-noise
// timeline. Runs under the jitter buffer's lock.
class PlayoutDecider {
 public:
  // GetDecision only switches between the two active states; going back to kCngOff takes
  // set_cng_state.
  enum CngState { kCngOff, kCngRfc3389On, kCngInternalOn };

  // None for an unknown playout mode.
  static PlayoutDecider* Create(int sample_rate_hz,
                                int block_size,
                                NetEqPlayoutMode playout_mode,
                                DecoderRegistry* registry,
                                const PacketQueue* packet_queue,
                                DelayManager* delay_manager,
                                BufferLevelSmoother* smoother);

  PlayoutDecider(int sample_rate_hz,
                 int block_size,
                 NetEqPlayoutMode playout_mode,
                 DecoderRegistry* registry,
                 const PacketQueue* packet_queue,
                 DelayManager* delay_manager,
                 BufferLevelSmoother* smoother);
  virtual ~PlayoutDecider() {}

  void SoftReset();
  void SetSampleRate(int sample_rate_hz, int block_size);
  // A null header means that no packet is waiting. The reset flag is written only to become true,
  // and only by the normal decider, so clear it before the call.
  PlayoutOperation GetDecision(const PlayoutBuffer& playout_buffer,
                               const Expander& expander,
                               int decoder_frame_length,
                               const RTPHeader* packet_header,
                               LastMode last_mode,
                               bool play_dtmf,
                               bool* reset_decoder);
  // Must be told each block's operation, or the expand limits work on a stale count.
  virtual void ExpandDecision(PlayoutOperation operation);

  CngState cng_state() const { return cng_state_; }
  void set_cng_state(CngState state) { cng_state_ = state; }
  int generated_noise_samples() const { return generated_noise_samples_; }
  void set_generated_noise_samples(int n) { generated_noise_samples_ = n; }
  int packet_length_samples() const { return packet_length_samples_; }
  void set_packet_length_samples(int n) { packet_length_samples_ = n; }
  void set_sample_memory(int n) { sample_memory_ = n; }
  // Adds to the stretch total, which reaches the smoother only if prev_time_scale is set as well.
  void AddSampleMemory(int n) { sample_memory_ += n; }
  int sample_memory() const { return sample_memory_; }
  void set_prev_time_scale(bool v) { prev_time_scale_ = v; }
  bool prev_time_scale() const { return prev_time_scale_; }
  int timescale_hold_off() const { return timescale_hold_off_; }
  NetEqPlayoutMode playout_mode() const { return playout_mode_; }

 protected:
  // Counted in blocks: 60 ms at 10 ms each.
  static constexpr int kMinTimescaleInterval = 6;

  // Runs after the noise timeline and the smoothed level have been updated for this block, so
  // implementations can read both as current.
  virtual PlayoutOperation GetDecisionSpecialized(
      const PlayoutBuffer& playout_buffer,
      const Expander& expander,
      int decoder_frame_length,
      const RTPHeader* packet_header,
      LastMode last_mode,
      bool play_dtmf,
      bool* reset_decoder) = 0;

  // Call it once per block, since it advances the delay counters and the hold-off.
  void FilterBufferLevel(int buffer_size_samples, LastMode last_mode);

  DecoderRegistry* registry_;
  const PacketQueue* packet_queue_;
  DelayManager* delay_manager_;
  BufferLevelSmoother* smoother_;
  // The sample rate as a multiple of 8 kHz; a float, because 44.1 kHz gives 5.5125.
  float fs_mult_;
  int block_size_;
  CngState cng_state_ = kCngOff;
  // Samples by which generated sound has run past the playout buffer's end timestamp. It grows by
  // a block at a time or jumps for an early noise packet, and goes back to zero only through its
  // setter.
  int generated_noise_samples_ = 0;
  // Zero means not yet known; levels in packets are then reported as 0.
  int packet_length_samples_ = 0;
  int sample_memory_ = 0;
  bool prev_time_scale_ = false;
  int timescale_hold_off_ = kMinTimescaleInterval;
  // Above 100 the normal decider asks for a decoder reset; from 10 on it no longer extends
  // concealment for a packet that is close ahead.
  int num_consecutive_expands_ = 0;
  const NetEqPlayoutMode playout_mode_;

 private:
  PlayoutDecider(const PlayoutDecider&) = delete;
  PlayoutDecider& operator=(const PlayoutDecider&) = delete;
};

// The decider of the playout modes on and streaming: time stretching toward
// the target level, concealment, merge and comfort noise.
class NormalPlayoutDecider : public PlayoutDecider {
 public:
  using PlayoutDecider::PlayoutDecider;

 protected:
  PlayoutOperation GetDecisionSpecialized(const PlayoutBuffer& playout_buffer,
                                          const Expander& expander,
                                          int decoder_frame_length,
                                          const RTPHeader* packet_header,
                                          LastMode last_mode,
                                          bool play_dtmf,
                                          bool* reset_decoder) override;
  // Expects differing timestamps; equal ones go to ExpectedPacketAvailable.
  virtual PlayoutOperation FuturePacketAvailable(
      const PlayoutBuffer& playout_buffer,
      const Expander& expander,
      int decoder_frame_length,
      LastMode last_mode,
      uint32_t target_timestamp,
      uint32_t available_timestamp,
      bool play_dtmf);
  // Returns a stretching operation only if the last block was no expand and no tone is playing.
  virtual PlayoutOperation ExpectedPacketAvailable(LastMode last_mode,
                                                   bool play_dtmf);
  virtual PlayoutOperation NoPacket(bool play_dtmf);
};

// The decider of the playout modes fax and off: no time stretching; gaps
// are repeated audio or the decoder's own concealment.
class FaxPlayoutDecider : public PlayoutDecider {
 public:
  using PlayoutDecider::PlayoutDecider;

 protected:
  // Leaves the expander, frame length, last mode, DTMF flag and reset flag unused; the last mode
  // still counts through the state the base class updated.
  PlayoutOperation GetDecisionSpecialized(const PlayoutBuffer& playout_buffer,
                                          const Expander& expander,
                                          int decoder_frame_length,
                                          const RTPHeader* packet_header,
                                          LastMode last_mode,
                                          bool play_dtmf,
                                          bool* reset_decoder) override;
};

}  // namespace webrtc
