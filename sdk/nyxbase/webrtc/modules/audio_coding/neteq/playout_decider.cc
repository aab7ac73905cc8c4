/*
 * Picks one operation per output block. GetDecision first brings the noise timeline and
 * comfort-noise state up to date from the previous block's mode, then feeds the buffer level to
 * the smoother, and only then asks the mode's subclass for a choice. The normal decider compares
 * the next packet's timestamp with the end of the played audio and branches into expected, future
 * or absent packet. The fax decider uses the same timeline but ignores buffer levels. Callers
 * report the resulting operation through ExpandDecision, because GetDecision does not count
 * expands itself.
 */
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"

#include <algorithm>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/packet_queue.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"

namespace webrtc {

PlayoutDecider* PlayoutDecider::Create(int sample_rate_hz,
                                       int block_size,
                                       NetEqPlayoutMode playout_mode,
                                       DecoderRegistry* registry,
                                       const PacketQueue* packet_queue,
                                       DelayManager* delay_manager,
                                       BufferLevelSmoother* smoother) {
  // The caller owns the returned object. A mode outside these four falls through to the null
  // return.
  switch (playout_mode) {
    case kPlayoutOn:
    case kPlayoutStreaming:
      return new NormalPlayoutDecider(sample_rate_hz, block_size, playout_mode,
                                      registry, packet_queue, delay_manager,
                                      smoother);
    case kPlayoutOff:
    case kPlayoutFax:
      return new FaxPlayoutDecider(sample_rate_hz, block_size, playout_mode,
                                   registry, packet_queue, delay_manager,
                                   smoother);
  }
  return nullptr;
}

PlayoutDecider::PlayoutDecider(int sample_rate_hz,
                               int block_size,
                               NetEqPlayoutMode playout_mode,
                               DecoderRegistry* registry,
                               const PacketQueue* packet_queue,
                               DelayManager* delay_manager,
                               BufferLevelSmoother* smoother)
    : registry_(registry),
      packet_queue_(packet_queue),
      delay_manager_(delay_manager),
      smoother_(smoother),
      fs_mult_(static_cast<float>(sample_rate_hz) / 8000.0f),
      block_size_(block_size),
      playout_mode_(playout_mode) {
  // The delay manager is used already here, so it must exist before the decider does.
  delay_manager_->SetStreamingMode(playout_mode_ == kPlayoutStreaming);
}

void PlayoutDecider::SoftReset() {
  // Only packet length and time-stretch state are cleared; the comfort-noise state, the noise
  // timeline and the run of expands survive.
  packet_length_samples_ = 0;
  sample_memory_ = 0;
  prev_time_scale_ = false;
  timescale_hold_off_ = kMinTimescaleInterval;
}

void PlayoutDecider::SetSampleRate(int sample_rate_hz, int block_size) {
  // Rate and block size have to change together, since FilterBufferLevel derives the elapsed
  // milliseconds from both.
  fs_mult_ = static_cast<float>(sample_rate_hz) / 8000.0f;
  block_size_ = block_size;
}

void PlayoutDecider::ExpandDecision(PlayoutOperation operation) {
  // Any operation other than kOpExpand, a DTMF tone included, ends the run.
  if (operation == kOpExpand)
    ++num_consecutive_expands_;
  else
    num_consecutive_expands_ = 0;
}

PlayoutOperation PlayoutDecider::GetDecision(const PlayoutBuffer& playout_buffer,
                                             const Expander& expander,
                                             int decoder_frame_length,
                                             const RTPHeader* packet_header,
                                             LastMode last_mode,
                                             bool play_dtmf,
                                             bool* reset_decoder) {
  if (last_mode == kLastExpand || last_mode == kLastCngPacket ||
      last_mode == kLastCodecInternalCng) {
    // The previous block produced sound without advancing through packets, so the timeline moves
    // one block further past the end timestamp.
    generated_noise_samples_ += block_size_;
    if (last_mode == kLastCngPacket)
      cng_state_ = kCngRfc3389On;
    else if (last_mode == kLastCodecInternalCng)
      cng_state_ = kCngInternalOn;
  }
  // Signed arithmetic matters here: the overlap may be longer than the audio left, which makes
  // this negative.
  const int samples_left = static_cast<int>(playout_buffer.FutureLength()) -
                           static_cast<int>(expander.OverlapLength());
  const int current_size =
      samples_left +
      packet_queue_->NumSamplesInBuffer(registry_, decoder_frame_length);
  // The stretch flag survives only if the last block really was a stretch that succeeded or met
  // low energy. After a failed one, sample_memory_ must not reach the smoother.
  prev_time_scale_ =
      prev_time_scale_ &&
      (last_mode == kLastAccelerateSuccess ||
       last_mode == kLastAccelerateLowEnergy ||
       last_mode == kLastPreemptiveSuccess ||
       last_mode == kLastPreemptiveLowEnergy);
  FilterBufferLevel(current_size, last_mode);
  return GetDecisionSpecialized(playout_buffer, expander, decoder_frame_length,
                                packet_header, last_mode, play_dtmf,
                                reset_decoder);
}

void PlayoutDecider::FilterBufferLevel(int buffer_size_samples,
                                       LastMode last_mode) {
  // For 80 samples at 8 kHz this is 80 / (1 * 8) = 10 ms.
  const int elapsed_ms = static_cast<int>(block_size_ / (fs_mult_ * 8));
  delay_manager_->UpdateCounters(elapsed_ms);
  // During comfort noise the smoothed level is frozen, while the delay counters above and the
  // hold-off below still run.
  if (last_mode != kLastCngPacket && last_mode != kLastCodecInternalCng) {
    smoother_->SetTargetBufferLevel(delay_manager_->BaseTargetLevel());
    // Until a packet length is known the level is reported as 0 packets, which also avoids
    // dividing by zero.
    const int buffer_size_packets =
        packet_length_samples_ > 0 ? buffer_size_samples / packet_length_samples_
                                   : 0;
    int stretched = 0;
    if (prev_time_scale_) {
      stretched = sample_memory_;
      // Restarting at 6 and then falling through the decrement below leaves 5 after this block, so
      // five more blocks must pass before ordinary stretching is allowed again.
      timescale_hold_off_ = kMinTimescaleInterval;
    }
    smoother_->Update(buffer_size_packets, stretched, packet_length_samples_);
    prev_time_scale_ = false;
  }
  timescale_hold_off_ = std::max(timescale_hold_off_ - 1, 0);
}

PlayoutOperation NormalPlayoutDecider::GetDecisionSpecialized(
    const PlayoutBuffer& playout_buffer,
    const Expander& expander,
    int decoder_frame_length,
    const RTPHeader* packet_header,
    LastMode last_mode,
    bool play_dtmf,
    bool* reset_decoder) {
  // After an error no timestamp comparison is made: a waiting packet yields kUndefined, and
  // without one the gap is concealed.
  if (last_mode == kLastError)
    return packet_header ? kUndefined : kOpExpand;
  const uint32_t target_timestamp = playout_buffer.end_timestamp();
  if (!packet_header)
    return NoPacket(play_dtmf);
  const uint32_t available_timestamp = packet_header->timestamp;

  if (registry_->IsComfortNoise(packet_header->payloadType)) {
    // Negative while the packet still lies ahead of the noise timeline. Computing unsigned and
    // converting afterwards keeps the difference right when timestamps wrap.
    int32_t diff = static_cast<int32_t>(
        static_cast<uint32_t>(generated_noise_samples_) + target_timestamp -
        available_timestamp);
    // The target level is in 1/256 packets: 1024 * 160 >> 8 = 640 samples, or four packets of 160.
    const int32_t optimal =
        (delay_manager_->TargetLevel() * packet_length_samples_) >> 8;
    // With 80 samples generated and a packet 8000 ahead, diff is -7920 and excess is 7280, above
    // 320. The timeline becomes 7360 and diff becomes -640.
    const int32_t excess = -diff - optimal;
    if (excess > optimal / 2) {
      // The packet would wait too long: jump the noise timeline so that it
      // waits the optimal level only.
      generated_noise_samples_ += excess;
      diff += excess;
    }
    // An early packet is held back only if comfort noise is already running; otherwise it is taken
    // at once to start the noise.
    if (diff < 0 && last_mode == kLastCngPacket)
      return kOpCngNoPacket;
    return kOpCngPacket;
  }

  // Tested before the timestamps, so after more than 100 expands in a row whatever packet is
  // waiting gets played, however far its timestamp is off. The flag is only ever set here, so the
  // caller must clear it beforehand.
  if (num_consecutive_expands_ > 100) {
    if (reset_decoder)
      *reset_decoder = true;
    return kOpNormal;
  }
  if (target_timestamp == available_timestamp)
    return ExpectedPacketAvailable(last_mode, play_dtmf);
  // Five seconds in samples, 40000 at 8 kHz. A packet behind the target by less than this is
  // refused; one further behind is handled like a future packet, so that a stream with restarted
  // timestamps can go on.
  const uint32_t five_seconds = static_cast<uint32_t>(fs_mult_ * 40000);
  if (PacketQueue::IsObsoleteTimestamp(available_timestamp, target_timestamp,
                                       five_seconds))
    return kUndefined;
  return FuturePacketAvailable(playout_buffer, expander, decoder_frame_length,
                               last_mode, target_timestamp, available_timestamp,
                               play_dtmf);
}

PlayoutOperation NormalPlayoutDecider::ExpectedPacketAvailable(
    LastMode last_mode,
    bool play_dtmf) {
  if (last_mode == kLastExpand || play_dtmf)
    return kOpNormal;
  int low = 0, high = 0;
  delay_manager_->BufferLimits(&low, &high);
  const int level = smoother_->FilteredLevel();
  // This check stands before the hold-off on purpose of order: at four times the upper limit, 4096
  // for a limit of 1024, speeding up does not wait.
  if (level >= high * 4)
    return kOpFastAccelerate;
  if (timescale_hold_off_ != 0)
    return kOpNormal;
  if (level >= high)
    return kOpAccelerate;
  if (level < low)
    return kOpPreemptiveExpand;
  return kOpNormal;
}

PlayoutOperation NormalPlayoutDecider::FuturePacketAvailable(
    const PlayoutBuffer& playout_buffer,
    const Expander& expander,
    int decoder_frame_length,
    LastMode last_mode,
    uint32_t target_timestamp,
    uint32_t available_timestamp,
    bool play_dtmf) {
  // Modular distance, so a packet from far behind appears as a huge leap and fails the 100-block
  // test below.
  const uint32_t leap = available_timestamp - target_timestamp;
  // Concealment goes on only while the gap is moderate, the run is short, the expands so far have
  // not covered the gap, and the level is not above target. One expand of 80 samples against a
  // leap of 400 passes: 80 < 400 < 8000.
  if (last_mode == kLastExpand &&
      leap < static_cast<uint32_t>(block_size_) * 100 &&
      num_consecutive_expands_ < 10 &&
      leap > static_cast<uint32_t>(block_size_ * num_consecutive_expands_) &&
      smoother_->FilteredLevel() <= delay_manager_->TargetLevel()) {
    return play_dtmf ? kOpDtmf : kOpExpand;
  }
  const int current_size =
      static_cast<int>(playout_buffer.FutureLength()) -
      static_cast<int>(expander.OverlapLength()) +
      packet_queue_->NumPacketsInBuffer() * decoder_frame_length;
  if (last_mode == kLastCngPacket || last_mode == kLastCodecInternalCng) {
    // Noise continues until its timeline reaches the packet, unless more than four times the
    // target is buffered, 2560 samples for a target of 640. Then the packet is played early to
    // limit the delay.
    if (static_cast<uint32_t>(generated_noise_samples_) + target_timestamp <
            available_timestamp &&
        current_size <=
            4 * ((delay_manager_->TargetLevel() * packet_length_samples_) >> 8)) {
      return last_mode == kLastCngPacket ? kOpCngNoPacket : kOpCodecInternalCng;
    }
    return kOpNormal;
  }
  if (last_mode == kLastExpand)
    return kOpMerge;
  // With frames shorter than a block, more than 20 ms of buffered audio (160 samples at 8 kHz) is
  // enough to merge without expanding first.
  if (decoder_frame_length < block_size_ && current_size > fs_mult_ * 160)
    return kOpMerge;
  return play_dtmf ? kOpDtmf : kOpExpand;
}

PlayoutOperation NormalPlayoutDecider::NoPacket(bool play_dtmf) {
  // The state outlives the block that set it, so noise carries on through missing packets until
  // the owner turns it off.
  if (cng_state_ == kCngRfc3389On)
    return kOpCngNoPacket;
  if (cng_state_ == kCngInternalOn)
    return kOpCodecInternalCng;
  return play_dtmf ? kOpDtmf : kOpExpand;
}

PlayoutOperation FaxPlayoutDecider::GetDecisionSpecialized(
    const PlayoutBuffer& playout_buffer,
    const Expander& /*expander*/,
    int /*decoder_frame_length*/,
    const RTPHeader* packet_header,
    LastMode /*last_mode*/,
    bool /*play_dtmf*/,
    bool* /*reset_decoder*/) {
  const uint32_t target_timestamp = playout_buffer.end_timestamp();
  if (packet_header) {
    const uint32_t available_timestamp = packet_header->timestamp;
    const int32_t diff = static_cast<int32_t>(
        static_cast<uint32_t>(generated_noise_samples_) + target_timestamp -
        available_timestamp);
    if (registry_->IsComfortNoise(packet_header->payloadType))
      return diff >= 0 ? kOpCngPacket : kOpCngNoPacket;
    // Late packets are played too, with no check on their age.
    if (target_timestamp == available_timestamp || diff >= 0)
      return kOpNormal;
    if (cng_state_ == kCngRfc3389On)
      return kOpCngNoPacket;
    if (cng_state_ == kCngInternalOn)
      return kOpCodecInternalCng;
    // A packet is waiting further ahead, so these are the advancing variants; the branch without a
    // packet picks the plain ones.
    if (playout_mode_ == kPlayoutOff)
      return kOpAlternativePlcAdvance;
    if (playout_mode_ == kPlayoutFax)
      return kOpRepeatAudioAdvance;
    return kUndefined;
  }
  if (cng_state_ == kCngRfc3389On)
    return kOpCngNoPacket;
  if (cng_state_ == kCngInternalOn)
    return kOpCodecInternalCng;
  if (playout_mode_ == kPlayoutOff)
    return kOpAlternativePlc;
  if (playout_mode_ == kPlayoutFax)
    return kOpRepeatAudio;
  return kUndefined;
}

}  // namespace webrtc
