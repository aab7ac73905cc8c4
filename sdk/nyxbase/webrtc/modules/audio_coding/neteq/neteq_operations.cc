// The playout operations the jitter buffer dispatches once per 10 ms block.

#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/accelerator.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/comfort_noise_generator.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_synth.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/merger.h"
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/modules/audio_coding/neteq/normal_mixer.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expander.h"

namespace webrtc {

// normal_ works from the previous last_mode_, so the mode is written after Process has run. The
// result stays in algorithm_buffer_ for GetAudioInternal to append.
void NetEqImpl::DoNormal(const int16_t* decoded,
                         size_t length,
                         AudioDecoder::SpeechType speech_type,
                         bool play_dtmf) {
  normal_->Process(decoded, length, last_mode_, mute_factors_.data(),
                   algorithm_buffer_.get());
  if (length != 0)
    last_mode_ = kLastNormal;
  if (speech_type == AudioDecoder::kComfortNoise ||
      (last_mode_ == kLastCodecInternalCng && length == 0)) {
    last_mode_ = kLastCodecInternalCng;
  }
  if (!play_dtmf)
    tone_synth_->Reset();
}

void NetEqImpl::DoMerge(int16_t* decoded,
                        size_t length,
                        AudioDecoder::SpeechType speech_type,
                        bool play_dtmf) {
  const size_t channels = NumChannels();
  const int new_length = merger_->Process(decoded, length, mute_factors_.data(),
                                          algorithm_buffer_.get());
  // length counts the samples of all channels while new_length is per channel: 960 stereo samples
  // merged into 500 give 500 - 480 = 20 extra. The cast to int lets a shorter result count as
  // negative.
  const int correction = new_length - static_cast<int>(length / channels);
  // The mute factor has to be read before the Reset below; a factor of 0 books the extra samples
  // as noise instead of voice.
  if (expander_->MuteFactor(0) == 0)
    stats_.ExpandedNoiseSamples(correction);
  else
    stats_.ExpandedVoiceSamples(correction);
  last_mode_ = kLastMerge;
  if (speech_type == AudioDecoder::kComfortNoise)
    last_mode_ = kLastCodecInternalCng;
  expander_->Reset();
  if (!play_dtmf)
    tone_synth_->Reset();
}

// Pushes concealment straight into the playout buffer, chunk by chunk, until the unplayed samples
// less the expander's overlap cover one output block. A negative result from the expander ends it
// at once and goes back to the caller.
int NetEqImpl::DoExpand(bool play_dtmf) {
  // Both lengths become int because the overlap can exceed the unplayed part: 10 - 30 must be -20,
  // not a huge unsigned number that would end the loop.
  while (static_cast<int>(playout_buffer_->FutureLength()) -
             static_cast<int>(expander_->OverlapLength()) <
         output_size_samples_) {
    algorithm_buffer_->Clear();
    const int return_value = expander_->Process(algorithm_buffer_.get());
    const int length = static_cast<int>(algorithm_buffer_->Size());
    if (expander_->MuteFactor(0) == 0)
      stats_.ExpandedNoiseSamples(length);
    else
      stats_.ExpandedVoiceSamples(length);
    last_mode_ = kLastExpand;
    if (return_value < 0)
      return return_value;
    if (length == 0)
      break;  // an expander that produces nothing would loop for ever
    playout_buffer_->PushBack(*algorithm_buffer_);
    // GetAudioInternal appends algorithm_buffer_ after this operation, so a chunk left here would
    // be played twice.
    algorithm_buffer_->Clear();
  }
  if (!play_dtmf)
    tone_synth_->Reset();
  return 0;
}

// Shortens the audio by time stretching, on a window of at least 240 * fs_mult_ samples per
// channel, which is 30 ms. Missing input is borrowed from the end of the playout buffer, and the
// result is written back over the borrowed part.
int NetEqImpl::DoAccelerate(int16_t* decoded,
                            size_t length,
                            AudioDecoder::SpeechType speech_type,
                            bool play_dtmf,
                            bool fast_accelerate) {
  const size_t channels = NumChannels();
  const size_t required = static_cast<size_t>(240 * fs_mult_);
  size_t borrowed = 0;
  const size_t decoded_per_channel = length / channels;
  if (decoded_per_channel < required) {
    // Too little new audio: borrow the end of the playout buffer.
    borrowed = required - decoded_per_channel;
    // The regions may overlap, hence memmove. With 960 new mono samples and 1440 required,
    // borrowed is 480: the new samples move to index 480 and the buffer's last 480 go in front.
    // decoded must have room for required * channels samples.
    memmove(decoded + borrowed * channels, decoded, length * sizeof(int16_t));
    playout_buffer_->ReadInterleavedFromEnd(borrowed, decoded);
    length = required * channels;
  }
  size_t removed = 0;
  const TimeStretcher::ReturnCodes result = accelerator_->Process(
      decoded, length, fast_accelerate, algorithm_buffer_.get(), &removed);
  stats_.AcceleratedSamples(static_cast<int>(removed));
  int return_value = 0;
  switch (result) {
    case TimeStretcher::kSuccess:
      last_mode_ = kLastAccelerateSuccess;
      break;
    case TimeStretcher::kSuccessLowEnergy:
      last_mode_ = kLastAccelerateLowEnergy;
      break;
    case TimeStretcher::kNoStretch:
      last_mode_ = kLastAccelerateFail;
      break;
    case TimeStretcher::kError:
      last_mode_ = kLastAccelerateFail;
      return_value = kErrAccelerate;
      break;
  }
  // The borrowed samples are still in the playout buffer, so the head of the result replaces them
  // and the rest stays for GetAudioInternal to append: a result of 1040 samples with 480 borrowed
  // leaves 560.
  if (borrowed > 0) {
    const size_t size = playout_buffer_->Size();
    if (algorithm_buffer_->Size() < borrowed) {
      // More was removed than was new: the buffer keeps its length with
      // zeros at its front.
      const size_t got = algorithm_buffer_->Size();
      // With 1000 borrowed and 900 returned, 900 samples go in at size - 1000 and the last 100 are
      // stale; the 100 zeros at the front shift those out.
      playout_buffer_->ReplaceAtIndex(*algorithm_buffer_, got, size - borrowed);
      playout_buffer_->PushFrontZeros(borrowed - got);
      algorithm_buffer_->Clear();
    } else {
      playout_buffer_->ReplaceAtIndex(*algorithm_buffer_, borrowed,
                                      size - borrowed);
      algorithm_buffer_->PopFront(borrowed);
    }
  }
  // Comfort noise overrides the stretch result, so the next GetDecision does not take this block
  // for a stretched one when it corrects its sample memory.
  if (speech_type == AudioDecoder::kComfortNoise)
    last_mode_ = kLastCodecInternalCng;
  if (!play_dtmf)
    tone_synth_->Reset();
  expander_->Reset();
  return return_value;
}

// Lengthens the audio with the same borrowing as DoAccelerate, but also tells the expander how
// much of the borrowed audio has been played already.
int NetEqImpl::DoPreemptiveExpand(int16_t* decoded,
                                  size_t length,
                                  AudioDecoder::SpeechType speech_type,
                                  bool play_dtmf) {
  const size_t channels = NumChannels();
  const size_t required = static_cast<size_t>(240 * fs_mult_);
  size_t borrowed = 0;
  size_t old_borrowed = 0;
  const size_t decoded_per_channel = length / channels;
  if (decoded_per_channel < required) {
    borrowed = required - decoded_per_channel;
    const size_t future = playout_buffer_->FutureLength();
    // Borrowing 960 samples with 300 still unplayed gives old_borrowed 660. When the unplayed part
    // covers the loan it is 0, and the test keeps the unsigned subtraction from wrapping.
    old_borrowed = borrowed > future ? borrowed - future : 0;
    memmove(decoded + borrowed * channels, decoded, length * sizeof(int16_t));
    playout_buffer_->ReadInterleavedFromEnd(borrowed, decoded);
    length = required * channels;
  }
  size_t added = 0;
  const TimeStretcher::ReturnCodes result = preemptive_expander_->Process(
      decoded, length, old_borrowed, algorithm_buffer_.get(), &added);
  stats_.PreemptiveExpandedSamples(static_cast<int>(added));
  int return_value = 0;
  switch (result) {
    case TimeStretcher::kSuccess:
      last_mode_ = kLastPreemptiveSuccess;
      break;
    case TimeStretcher::kSuccessLowEnergy:
      last_mode_ = kLastPreemptiveLowEnergy;
      break;
    case TimeStretcher::kNoStretch:
      last_mode_ = kLastPreemptiveFail;
      break;
    case TimeStretcher::kError:
      last_mode_ = kLastPreemptiveFail;
      return_value = kErrPreemptiveExpand;
      break;
  }
  if (borrowed > 0) {
    const size_t size = playout_buffer_->Size();
    const size_t n = std::min(borrowed, algorithm_buffer_->Size());
    playout_buffer_->ReplaceAtIndex(*algorithm_buffer_, n, size - borrowed);
    algorithm_buffer_->PopFront(n);
  }
  if (speech_type == AudioDecoder::kComfortNoise)
    last_mode_ = kLastCodecInternalCng;
  if (!play_dtmf)
    tone_synth_->Reset();
  expander_->Reset();
  return return_value;
}

// Takes the front packet, if there is one, to update the noise parameters, then generates one
// block; without a packet (kOpCngNoPacket) it goes straight to generating.
int NetEqImpl::DoRfc3389Cng(NetEqPacketList* packet_list, bool play_dtmf) {
  if (!packet_list->empty()) {
    NetEqPacket* packet = packet_list->front();
    packet_list->pop_front();
    uint8_t payload_type = packet->header.payloadType;
    // A packet whose type is not registered as comfort noise is treated as the noise type for the
    // current rate; at a rate outside the four cases its own type is kept.
    if (!registry_->IsComfortNoise(payload_type)) {
      int type = -1;
      switch (fs_hz_) {
        case 8000: type = kDecoderCNGnb; break;
        case 16000: type = kDecoderCNGwb; break;
        case 32000: type = kDecoderCNGswb32kHz; break;
        case 48000: type = kDecoderCNGswb48kHz; break;
      }
      if (type >= 0)
        payload_type =
            registry_->GetRtpPayloadType(static_cast<NetEqDecoder>(type));
    }
    const int ret = comfort_noise_->UpdateParameters(
        payload_type, packet->payload.data(), packet->payload.size());
    delete packet;
    if (ret == ComfortNoiseGenerator::kInternalError) {
      LOG(LS_WARNING) << "UpdateParameters failed";
      algorithm_buffer_->Zeros(output_size_samples_);
      return -comfort_noise_->internal_error_code();
    }
  }
  const int cn_return =
      comfort_noise_->Generate(output_size_samples_, algorithm_buffer_.get());
  expander_->Reset();
  // Set before the error checks; this mode keeps GetAudioInternal from resetting comfort_noise_
  // between noise blocks.
  last_mode_ = kLastCngPacket;
  if (!play_dtmf)
    tone_synth_->Reset();
  if (cn_return == ComfortNoiseGenerator::kInternalError) {
    LOG(LS_WARNING) << "comfort_noise_->Generate failed: cn_return=" << cn_return;
    decoder_error_code_ = comfort_noise_->internal_error_code();
    return kErrComfortNoise;
  }
  if (cn_return == ComfortNoiseGenerator::kUnknownPayloadType) {
    LOG(LS_WARNING) << "comfort_noise_->Generate failed: cn_return=" << cn_return;
    return kErrUnknownPayloadType;
  }
  return 0;
}

// Lets the active decoder produce its own noise by decoding an empty payload. With no decoder, or
// after a failed call, normal_ gets a length of 0.
void NetEqImpl::DoCodecInternalCng() {
  int length = 0;
  std::vector<int16_t> decoded(kMaxFrameSize);
  AudioDecoder::SpeechType speech_type = AudioDecoder::kSpeech;
  if (AudioDecoder* decoder = registry_->GetActiveDecoder()) {
    // The capacity goes down with the buffer, so no decoder writes past it.
    length = decoder->Decode(nullptr, 0, fs_hz_,
                             kMaxFrameSize * sizeof(int16_t), decoded.data(),
                             &speech_type);
    if (length < 0)
      length = 0;
  }
  normal_->Process(decoded.data(), static_cast<size_t>(length), last_mode_,
                   mute_factors_.data(), algorithm_buffer_.get());
  last_mode_ = kLastCodecInternalCng;
  expander_->Reset();
}

// Fills the block with tone alone and clears play_dtmf, so GetAudioInternal does not overdub the
// same tone again.
int NetEqImpl::DoDtmf(const DtmfEvent& dtmf_event, bool* play_dtmf) {
  int result = 0;
  if (!tone_synth_->initialized())
    result = tone_synth_->Init(fs_hz_, dtmf_event.event_no, dtmf_event.volume);
  if (result == 0)
    result = tone_synth_->Generate(output_size_samples_, algorithm_buffer_.get());
  if (result < 0) {
    algorithm_buffer_->Zeros(output_size_samples_);
    return result;
  }
  // No packet stands behind the tone, so the end timestamp is moved by hand.
  playout_buffer_->IncreaseEndTimestamp(output_size_samples_);
  expander_->Reset();
  last_mode_ = kLastDtmf;
  *play_dtmf = false;
  return 0;
}

int NetEqImpl::DtmfOverdub(const DtmfEvent& dtmf_event,
                           size_t num_channels,
                           int16_t* output) const {
  size_t out_index = 0;
  size_t overdub_length = static_cast<size_t>(output_size_samples_);
  // Samples before dtmf_index already carry the tone from DoDtmf. With dtmf_index 1000, next_index
  // 900 and a 480-sample block, writing starts at 100 and covers 380; a distance of 480 or more
  // leaves nothing to write.
  if (playout_buffer_->dtmf_index() > playout_buffer_->next_index()) {
    out_index = std::min(playout_buffer_->dtmf_index() -
                             playout_buffer_->next_index(),
                         overdub_length);
    overdub_length -= out_index;
  }
  ChannelVectors tone(num_channels);
  int result = 0;
  if (!tone_synth_->initialized())
    result = tone_synth_->Init(fs_hz_, dtmf_event.event_no, dtmf_event.volume);
  if (result == 0)
    result = tone_synth_->Generate(static_cast<int>(overdub_length), &tone);
  if (result < 0)
    return result;
  if (output && overdub_length > 0)
    tone.ReadInterleaved(overdub_length, &output[out_index * num_channels]);
  return 0;
}

void NetEqImpl::DoAlternativePlc(bool increase_timestamp) {
  AudioDecoder* decoder = registry_->GetActiveDecoder();
  size_t length;
  if (decoder && decoder->HasDecodePlc()) {
    std::vector<int16_t> concealed(kMaxFrameSize);
    const int n = decoder->DecodePlc(1, concealed.data());
    length = n > 0 ? static_cast<size_t>(n) : 0;
    algorithm_buffer_->PushBackInterleaved(concealed.data(), length);
    // The decoder's count covers all channels, while the timestamp runs per channel: 960 stereo
    // samples advance it by 480.
    length /= std::max<size_t>(NumChannels(), 1);
  } else {
    length = static_cast<size_t>(output_size_samples_);
    algorithm_buffer_->Zeros(length);
    stats_.AddZeros(static_cast<int>(length));
  }
  if (increase_timestamp)
    playout_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(length));
  expander_->Reset();
}

}  // namespace webrtc
