// The 10 ms playout cycle of the jitter buffer: decision, packet
// extraction, decoding and the hand-over through the playout buffer.

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/comfort_noise_generator.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/merger.h"
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/modules/audio_coding/neteq/packet_queue.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"

namespace webrtc {

// Runs one 10 ms cycle: GetDecision picks the operation and moves its packets into packet_list,
// Decode turns them into samples in decoded_buffer_, the chosen operation leaves its result in
// algorithm_buffer_, and the playout buffer takes that and hands out one block. packet_list owns
// its packets, so they are freed on the error exits too. A decoding error does not end the cycle
// by itself; it is returned at the end.
int NetEqImpl::GetAudioInternal(size_t max_length,
                                int16_t* output,
                                int* samples_per_channel,
                                int* num_channels) {
  static const char kPrefix[] = "webrtc::NetEqImpl::GetAudioInternal: ";
  PlayoutOperation operation;
  bool play_dtmf = false;
  DtmfEvent dtmf_event;
  NetEqPacketList packet_list;
  int return_value = GetDecision(&operation, &packet_list, &dtmf_event, &play_dtmf);
  if (return_value != 0) {
    LOG(LS_WARNING) << "GetDecision failed: return_value=" << return_value;
    last_mode_ = kLastError;
    DeletePacketList(&packet_list);
    return return_value;
  }

  AudioDecoder::SpeechType speech_type = AudioDecoder::kSpeech;
  int decoded_length = 0;
  const int decode_return_value =
      Decode(&packet_list, &operation, &decoded_length, &speech_type);
  last_operation_ = operation;  // after a failed decode: the expand

  // Decode leaves the packet of kOpCngPacket in the list, so a non-empty list here means a new
  // noise packet has arrived. DoRfc3389Cng takes that packet later, which is why the test comes
  // first.
  vad_->Update(decoded_buffer_.data(), static_cast<size_t>(decoded_length),
               speech_type, operation == kOpCngPacket && !packet_list.empty(),
               fs_hz_);

  algorithm_buffer_->Clear();
  switch (operation) {
    case kOpNormal:
      DoNormal(decoded_buffer_.data(), decoded_length, speech_type, play_dtmf);
      break;
    case kOpMerge:
      DoMerge(decoded_buffer_.data(), decoded_length, speech_type, play_dtmf);
      break;
    case kOpExpand:
      return_value = DoExpand(play_dtmf);
      break;
    case kOpAccelerate:
    case kOpFastAccelerate:
      return_value = DoAccelerate(
          decoded_buffer_.data(), decoded_length, speech_type, play_dtmf,
          enable_fast_accelerate_ && operation == kOpFastAccelerate);
      break;
    case kOpPreemptiveExpand:
      return_value = DoPreemptiveExpand(decoded_buffer_.data(), decoded_length,
                                        speech_type, play_dtmf);
      break;
    case kOpCngPacket:
    case kOpCngNoPacket:
      return_value = DoRfc3389Cng(&packet_list, play_dtmf);
      break;
    case kOpCodecInternalCng:
      DoCodecInternalCng();
      break;
    case kOpDtmf:
      return_value = DoDtmf(dtmf_event, &play_dtmf);
      break;
    case kOpAlternativePlc:
      DoAlternativePlc(false);
      break;
    case kOpAlternativePlcAdvance:
      DoAlternativePlc(true);
      break;
    case kOpRepeatAudioAdvance:
    case kOpRepeatAudio:
      if (operation == kOpRepeatAudioAdvance)
        playout_buffer_->IncreaseEndTimestamp(output_size_samples_);
      algorithm_buffer_->PushBackFromIndex(
          *playout_buffer_, playout_buffer_->Size() - output_size_samples_);
      expander_->Reset();
      break;
    case kUndefined:
      LOG(LS_ERROR) << kPrefix << "Invalid operation kUndefined.";
      last_mode_ = kLastError;
      DeletePacketList(&packet_list);
      return kErrInvalidOperation;
  }
  DeletePacketList(&packet_list);
  if (return_value < 0)
    return return_value;

  // A block other than RFC 3389 noise resets the generator, so the next noise period starts
  // afresh.
  if (last_mode_ != kLastCngPacket)
    comfort_noise_->Reset();

  // Adds nothing after DoExpand, which has filled the playout buffer itself and left
  // algorithm_buffer_ empty.
  playout_buffer_->PushBack(*algorithm_buffer_);

  const size_t channels = NumChannels();
  size_t output_size = static_cast<size_t>(output_size_samples_) * channels;
  // Clipping also bounds the fill below. With 2 channels of 480 and max_length 900, 450 samples
  // per channel are asked for, which is not 480, so the caller gets 900 zeros and
  // kErrSampleUnderrun.
  if (output_size > max_length) {
    LOG(LS_WARNING) << "Output array is too short. " << max_length << " < "
                    << output_size_samples_ << " * " << channels;
    output_size = max_length;
  }
  const size_t samples_from_sync =
      playout_buffer_->GetNextAudioInterleaved(output_size / channels, output);
  *num_channels = static_cast<int>(channels);
  if (samples_from_sync != static_cast<size_t>(output_size_samples_)) {
    LOG(LS_ERROR) << kPrefix << "samples_from_sync != output_size_samples_";
    if (output)
      std::fill(output, output + output_size, 0);
    *samples_per_channel = output_size_samples_;
    return kErrSampleUnderrun;
  }
  *samples_per_channel = output_size_samples_;

  if (play_dtmf)
    return_value = DtmfOverdub(dtmf_event, channels, output);

  // The noise model learns from blocks whose audio was not merged, stretched or concealed.
  if (last_mode_ == kLastNormal || last_mode_ == kLastAccelerateFail ||
      last_mode_ == kLastPreemptiveFail || last_mode_ == kLastCngPacket ||
      last_mode_ == kLastCodecInternalCng) {
    background_noise_->Update(*playout_buffer_, *vad_);
  }

  // Marks the end of the tone just written; DtmfOverdub starts behind it.
  if (operation == kOpDtmf)
    playout_buffer_->set_dtmf_index(playout_buffer_->Size());

  // DoExpand does not move the end timestamp, so playout time is advanced here by one block per
  // expand.
  if (last_mode_ == kLastExpand) {
    playout_timestamp_ += output_size_samples_;
  } else {
    // This is the time of the next unplayed sample: an end of 10000 with 320 unplayed gives 9680.
    // The signed difference works across the wrap and keeps the timestamp from going back when
    // expands have run ahead, say to 9800.
    const uint32_t candidate =
        playout_buffer_->end_timestamp() -
        static_cast<uint32_t>(playout_buffer_->FutureLength());
    if (static_cast<int32_t>(candidate - playout_timestamp_) > 0)
      playout_timestamp_ = candidate;
  }
  return decode_return_value ? decode_return_value : return_value;
}

// Starts from the decider's proposal, adapts it to the audio still buffered and to a codec change,
// then extracts the packets the operation needs. Packets taken before an error stay in packet_list
// for the caller to free.
int NetEqImpl::GetDecision(PlayoutOperation* operation,
                           NetEqPacketList* packet_list,
                           DtmfEvent* dtmf_event,
                           bool* play_dtmf) {
  static const char kPrefix[] = "webrtc::NetEqImpl::GetDecision: ";
  *play_dtmf = false;
  *operation = kUndefined;
  packet_queue_->IncrementWaitingTimes();
  stats_.IncreaseCounter(output_size_samples_, fs_hz_);

  uint32_t end_timestamp = playout_buffer_->end_timestamp();
  const uint32_t five_seconds = static_cast<uint32_t>(5 * fs_hz_);
  // While new_codec_ is set, end_timestamp has not yet been moved to the new stream, so comparing
  // the queue with it could drop packets still to be played.
  if (!new_codec_)
    packet_queue_->DiscardOldPackets(end_timestamp, five_seconds);
  const RTPHeader* header = packet_queue_->NextRtpHeader();

  if (decider_->cng_state() == PlayoutDecider::kCngRfc3389On ||
      last_mode_ == kLastCngPacket) {
    // Old SID packets are of no use once noise covers their time.
    while (header && registry_->IsComfortNoise(header->payloadType) &&
           (header->timestamp <= end_timestamp ||
            header->timestamp <
                end_timestamp + static_cast<uint32_t>(
                                    decider_->generated_noise_samples()))) {
      packet_queue_->DiscardNextPacket();
      if (!new_codec_)
        packet_queue_->DiscardOldPackets(end_timestamp, five_seconds);
      // The old header belonged to the discarded packet, so it is fetched again; null ends the
      // loop.
      header = packet_queue_->NextRtpHeader();
    }
  }

  const int samples_left = static_cast<int>(playout_buffer_->FutureLength()) -
                           static_cast<int>(expander_->OverlapLength());
  if (last_mode_ == kLastAccelerateSuccess ||
      last_mode_ == kLastAccelerateLowEnergy ||
      last_mode_ == kLastPreemptiveSuccess ||
      last_mode_ == kLastPreemptiveLowEnergy) {
    // The last stretch noted the samples it started with; taking off what is left plus the block
    // played leaves the samples it removed. With 1920 noted, 480 played and 1040 left, 400 remain;
    // after a preemptive expand the result is negative.
    decider_->AddSampleMemory(-(samples_left + output_size_samples_));
  }

  // Generated noise passes time without moving the end timestamp, so it is added to find the event
  // due now.
  if (dtmf_queue_->GetEvent(
          end_timestamp +
              static_cast<uint32_t>(decider_->generated_noise_samples()),
          dtmf_event)) {
    *play_dtmf = true;
  }

  *operation = decider_->GetDecision(*playout_buffer_, *expander_,
                                     decoder_frame_length_, header, last_mode_,
                                     *play_dtmf, &reset_decoder_);

  // Enough audio is buffered for the block, so it is played without a packet. Merging and
  // stretching are excepted because they work on more than this block. A pending codec change also
  // waits behind this return while the buffer lasts.
  if (samples_left >= output_size_samples_ && *operation != kOpMerge &&
      *operation != kOpAccelerate && *operation != kOpFastAccelerate &&
      *operation != kOpPreemptiveExpand) {
    *operation = kOpNormal;
    return 0;
  }

  decider_->ExpandDecision(*operation);

  if (new_codec_ || *operation == kUndefined) {
    if (!header && !*play_dtmf) {
      LOG(LS_ERROR) << kPrefix << "Packet missing where it shouldn't.";
      return -1;
    }
    if (header) {
      timestamp_ = header->timestamp;
      // Packets of a new stream have nothing to merge or stretch with, so operations other than
      // the two RFC 3389 noise ones become kOpNormal.
      if (*operation == kOpCngNoPacket)
        *operation = kOpCngPacket;
      else if (*operation != kOpCngPacket)
        *operation = kOpNormal;
    } else {
      timestamp_ = dtmf_event->timestamp;
    }
    // The unsigned difference lands on the new timestamp even if that is lower: from 9000 to 5000
    // it wraps, and the addition wraps back.
    playout_buffer_->IncreaseEndTimestamp(timestamp_ - end_timestamp);
    end_timestamp = timestamp_;
    new_codec_ = false;
    decider_->SoftReset();
    smoother_->Reset();
    delay_manager_->Reset();
    stats_.ResetLossCounters();
  }

  int required_samples = output_size_samples_;
  // 80 * fs_mult_ samples are 10 ms; with fs_mult_ at 6 the three limits are 480, 960 and 1440.
  const int samples_10_ms = static_cast<int>(80 * fs_mult_);
  const int samples_20_ms = 2 * samples_10_ms;
  const int samples_30_ms = 3 * samples_10_ms;

  switch (*operation) {
    case kOpExpand:
      timestamp_ = end_timestamp;
      return 0;
    case kOpCngNoPacket:
    case kOpCodecInternalCng:
      return 0;
    case kOpDtmf:
      timestamp_ = end_timestamp;
      // The first tone block after noise catches up the time the noise covered, which the end
      // timestamp has not seen yet.
      if (decider_->generated_noise_samples() > 0 && last_mode_ != kLastDtmf) {
        const uint32_t n =
            static_cast<uint32_t>(decider_->generated_noise_samples());
        playout_buffer_->IncreaseEndTimestamp(n);
        timestamp_ += n;
      }
      decider_->set_generated_noise_samples(0);
      return 0;
    case kOpAccelerate:
    case kOpFastAccelerate:
      // With 30 ms buffered nothing is decoded; DoAccelerate borrows its whole input from the
      // playout buffer.
      if (samples_left >= samples_30_ms) {
        decider_->set_sample_memory(samples_left);
        decider_->set_prev_time_scale(true);
        return 0;
      } else if (samples_left >= samples_10_ms &&
                 decoder_frame_length_ >= samples_30_ms) {
        *operation = kOpNormal;
        // The buffered 10 ms suffice for this block, so another long frame is left in the queue.
        return 0;
      } else if (samples_left < samples_20_ms &&
                 decoder_frame_length_ < samples_30_ms) {
        // Short frames and little buffered audio: two blocks are asked for to build a reserve, and
        // stretching waits.
        required_samples = 2 * output_size_samples_;
        *operation = kOpNormal;
      }
      break;
    case kOpPreemptiveExpand:
      if (samples_left >= samples_30_ms ||
          (samples_left >= samples_10_ms &&
           decoder_frame_length_ >= samples_30_ms)) {
        decider_->set_sample_memory(samples_left);
        decider_->set_prev_time_scale(true);
        return 0;
      }
      if (samples_left < samples_20_ms && decoder_frame_length_ < samples_30_ms)
        required_samples = 2 * output_size_samples_;
      break;
    case kOpMerge:
      required_samples = std::max(static_cast<int>(merger_->RequiredFutureSamples()),
                                  required_samples);
      break;
    default:
      break;
  }

  int extracted_samples = 0;
  // The excluded operations conceal without a packet; they, and a missing header, leave the queue
  // untouched.
  if (header && *operation != kOpAlternativePlc &&
      *operation != kOpAlternativePlcAdvance && *operation != kOpRepeatAudio &&
      *operation != kOpRepeatAudioAdvance) {
    const uint32_t diff = header->timestamp - end_timestamp;
    playout_buffer_->IncreaseEndTimestamp(diff);
    // The gap between the buffered end and the packet counts as loss: end 48000 and packet 48960
    // give 960 samples. During comfort noise such a gap is expected. The test must come before the
    // noise state is switched off below.
    if (decider_->cng_state() == PlayoutDecider::kCngOff)
      stats_.LostSamples(static_cast<int>(diff));
    if (*operation != kOpCngPacket)
      decider_->set_cng_state(PlayoutDecider::kCngOff);
    decider_->set_generated_noise_samples(0);
    extracted_samples = ExtractPackets(required_samples, packet_list);
    if (extracted_samples < 0) {
      LOG(LS_WARNING) << kPrefix << "Failed to extract packets from buffer.";
      return kErrPacketBufferCorruption;
    }
  }

  if (*operation == kOpAccelerate || *operation == kOpFastAccelerate ||
      *operation == kOpPreemptiveExpand) {
    // Noted for the correction at the start of the next GetDecision.
    decider_->set_sample_memory(samples_left + extracted_samples);
    decider_->set_prev_time_scale(true);
  }
  // Accelerating takes 30 ms. At a limit of 1440, 970 left plus a lone 240-sample packet make
  // 1210, so the block is played unstretched.
  if ((*operation == kOpAccelerate || *operation == kOpFastAccelerate) &&
      extracted_samples + samples_left < samples_30_ms) {
    *operation = kOpNormal;
  }
  timestamp_ = playout_buffer_->end_timestamp();
  return 0;
}

// Moves packets from the queue to packet_list until their span covers required_samples or the next
// one does not follow directly. Returns the span in samples per channel, or -1 when the queue
// yields no packet; packets already moved then still belong to packet_list.
int NetEqImpl::ExtractPackets(int required_samples,
                              NetEqPacketList* packet_list) {
  const RTPHeader* header = packet_queue_->NextRtpHeader();
  if (!header)
    return -1;
  const uint32_t first_timestamp = header->timestamp;
  uint8_t prev_payload_type = 0;
  uint16_t prev_sequence_number = 0;
  int extracted_samples = 0;
  bool first = true;
  bool next_packet_available = false;
  do {
    timestamp_ = header->timestamp;
    int discard_count = 0;
    NetEqPacket* packet = packet_queue_->GetNextPacket(&discard_count);
    header = nullptr;
    if (!packet) {
      LOG(LS_ERROR) << "GetNextPacket failed: discard_count=" << discard_count
                    << "Should always be able to extract a packet here";
      return -1;
    }
    stats_.PacketsDiscarded(discard_count);
    stats_.StoreWaitingTime(packet->waiting_time * kOutputSizeMs);
    packet_list->push_back(packet);
    if (first) {
      prev_sequence_number = packet->header.sequenceNumber;
      prev_payload_type = packet->header.payloadType;
      decoded_packet_sequence_number_ = packet->header.sequenceNumber;
      decoded_packet_timestamp_ = packet->header.timestamp;
      first = false;
    }

    int packet_duration = 0;
    AudioDecoder* decoder = registry_->GetDecoder(packet->header.payloadType);
    if (decoder) {
      if (packet->sync) {
        packet_duration = decoder_frame_length_;
      } else if (packet->primary) {
        packet_duration =
            decoder->PacketDuration(packet->payload.data(), packet->payload.size());
      } else {
        packet_duration = decoder->PacketDurationRedundant(
            packet->payload.data(), packet->payload.size());
        if (packet_duration > 0)
          stats_.SecondaryDecodedSamples(packet_duration);
      }
    } else {
      LOG(LS_WARNING) << "GetDecoder failed: "
                      << "static_cast<int>(packet->header.payloadType)="
                      << static_cast<int>(packet->header.payloadType)
                      << "Could not find a decoder for a packet about to be "
                         "extracted.";
    }
    // A duration the decoder cannot tell, or a missing decoder, falls back on the last frame
    // length.
    if (packet_duration <= 0)
      packet_duration = decoder_frame_length_;
    // The span is recomputed from the first timestamp, not summed: a first packet at 1000 and a
    // second at 1960 lasting 960 give 1920.
    extracted_samples = static_cast<int>(packet->header.timestamp -
                                         first_timestamp) +
                        packet_duration;

    header = packet_queue_->NextRtpHeader();
    next_packet_available = false;
    if (header && prev_payload_type == header->payloadType) {
      const uint16_t seq_diff =
          static_cast<uint16_t>(header->sequenceNumber - prev_sequence_number);
      const uint32_t ts_diff = header->timestamp - packet->header.timestamp;
      // A packet follows directly if it has the next sequence number, where the 16-bit cast makes
      // 65535 to 0 a step of 1, or the same number one frame later, as for frames split from one
      // packet.
      if (seq_diff == 1 ||
          (seq_diff == 0 &&
           ts_diff == static_cast<uint32_t>(decoder_frame_length_))) {
        next_packet_available = true;
      }
      if (next_packet_available)
        prev_sequence_number = header->sequenceNumber;
    }
  } while (extracted_samples < required_samples && next_packet_available);

  if (extracted_samples > 0)
    packet_queue_->DiscardAllOldPackets(timestamp_);
  return extracted_samples;
}

// Selects the decoder by the first packet, lets DecodeLoop fill decoded_buffer_ and moves the end
// timestamp by the result. When a packet fails to decode, operation becomes kOpExpand so that
// GetAudioInternal still produces a block.
int NetEqImpl::Decode(NetEqPacketList* packet_list,
                      PlayoutOperation* operation,
                      int* decoded_length,
                      AudioDecoder::SpeechType* speech_type) {
  *speech_type = AudioDecoder::kSpeech;
  AudioDecoder* decoder = nullptr;
  if (!packet_list->empty()) {
    const NetEqPacket* packet = packet_list->front();
    const uint8_t payload_type = packet->header.payloadType;
    if (!registry_->IsComfortNoise(payload_type)) {
      decoder = registry_->GetDecoder(payload_type);
      if (!decoder) {
        LOG(LS_WARNING) << "GetDecoder failed: static_cast<int>(payload_type)="
                        << static_cast<int>(payload_type);
        DeletePacketList(packet_list);
        return kErrDecoderNotFound;
      }
      bool decoder_changed = false;
      registry_->SetActiveDecoder(payload_type, &decoder_changed);
      if (decoder_changed) {
        // The previous decoder is gone; the new one was made on demand.
        decoder = registry_->GetDecoder(payload_type);
        const DecoderEntry* info = registry_->GetDecoderInfo(payload_type);
        if (!info || !decoder) {
          LOG(LS_WARNING) << "GetDecoderInfo failed: static_cast<int>(payload_type)="
                          << static_cast<int>(payload_type);
          DeletePacketList(packet_list);
          return kErrDecoderNotFound;
        }
        if (info->sample_rate_hz > 0 &&
            (info->sample_rate_hz != fs_hz_ ||
             decoder->Channels() != NumChannels())) {
          SetSampleRateAndChannels(info->sample_rate_hz, decoder->Channels());
        }
        // Nothing from the new decoder is buffered yet, so both timestamps start at timestamp_,
        // which GetDecision set to the end timestamp.
        playout_buffer_->set_end_timestamp(timestamp_);
        playout_timestamp_ = timestamp_;
      }
    }
  }

  // Done after the decoder was chosen, so the request reaches the one about to be used, and
  // cleared so that it acts once.
  if (reset_decoder_) {
    if (decoder)
      decoder->Init();
    if (AudioDecoder* cng = registry_->GetActiveCngDecoder())
      cng->Init();
    reset_decoder_ = false;
  }

  // The packet stays in the list for DoRfc3389Cng.
  if (*operation == kOpCngPacket)
    return 0;

  *decoded_length = 0;
  if (*operation == kOpMerge && decoder && decoder->HasDecodePlc()) {
    // Brings the decoder's state across the loss; the output is overwritten.
    decoder->DecodePlc(1, decoded_buffer_.data());
  }

  const int return_value =
      DecodeLoop(packet_list, operation, decoder, decoded_length, speech_type);
  if (return_value != 0)
    return return_value;

  if (*decoded_length < 0) {
    *decoded_length = 0;
    // The failed packet's time is passed over by one frame length, so that the following packet
    // does not look like a gap of lost samples.
    playout_buffer_->IncreaseEndTimestamp(decoder_frame_length_);
    int error_code = 0;
    if (decoder)
      error_code = decoder->ErrorCode();
    int result;
    if (error_code != 0) {
      decoder_error_code_ = error_code;
      result = kErrDecoderCode;
    } else {
      result = kErrOtherDecoder;
    }
    if (g_audio_decoding_enabled)
      LOG(LS_WARNING) << "DecodeLoop failed: error_code=" << error_code
                      << ", packet_list->size()=" << packet_list->size();
    *operation = kOpExpand;
    return result;
  }

  // decoded_length counts all channels, while the timestamp runs per channel: 1920 stereo samples
  // move it by 960. Codec-internal noise leaves it where it is.
  if (*speech_type != AudioDecoder::kComfortNoise) {
    playout_buffer_->IncreaseEndTimestamp(
        static_cast<uint32_t>(*decoded_length / static_cast<int>(NumChannels())));
  }
  return 0;
}

// Decodes the packets one after another behind the samples already in decoded_buffer_ and frees
// them. It stops at a comfort noise packet, which stays in the list. A failed packet is reported
// as a decoded_length of -1 with a return of 0; Decode turns that into an error code.
int NetEqImpl::DecodeLoop(NetEqPacketList* packet_list,
                          PlayoutOperation* /*operation*/,
                          AudioDecoder* decoder,
                          int* decoded_length,
                          AudioDecoder::SpeechType* speech_type) {
  while (!packet_list->empty() &&
         !registry_->IsComfortNoise(packet_list->front()->header.payloadType)) {
    NetEqPacket* packet = packet_list->front();
    packet_list->pop_front();
    const size_t position = static_cast<size_t>(*decoded_length);
    const size_t free_samples =
        decoded_buffer_.size() > position ? decoded_buffer_.size() - position : 0;
    int decode_length;
    if (packet->sync) {
      // A sync packet is not decoded; zeros as long as the last decoded frame stand in for it.
      const size_t n = static_cast<size_t>(decoder_frame_length_) * NumChannels();
      if (n > free_samples) {
        decode_length = -1;
      } else {
        std::fill(decoded_buffer_.begin() + position,
                  decoded_buffer_.begin() + position + n, 0);
        decode_length = static_cast<int>(n);
      }
    } else if (!decoder) {
      decode_length = -1;
    } else if (!packet->primary) {
      decode_length = decoder->DecodeRedundant(
          packet->payload.data(), packet->payload.size(), fs_hz_,
          free_samples * sizeof(int16_t), decoded_buffer_.data() + position,
          speech_type);
    } else {
      decode_length = decoder->Decode(
          packet->payload.data(), packet->payload.size(), fs_hz_,
          free_samples * sizeof(int16_t), decoded_buffer_.data() + position,
          speech_type);
    }
    const size_t payload_length = packet->payload.size();
    delete packet;
    if (decode_length > 0) {
      *decoded_length += decode_length;
      const int channels = decoder ? static_cast<int>(decoder->Channels())
                                   : static_cast<int>(NumChannels());
      // Per channel: 1920 samples from a stereo decoder give 960. max keeps a channel count of 0
      // from being a divisor.
      decoder_frame_length_ = decode_length / std::max(channels, 1);
    } else if (decode_length < 0) {
      if (g_audio_decoding_enabled)
        LOG(LS_WARNING) << "Decode failed: decode_length=" << decode_length
                        << ", payload_length=" << payload_length;
      *decoded_length = -1;
      // The error also discards the samples of packets decoded earlier in this call.
      DeletePacketList(packet_list);
      break;
    }
    if (*decoded_length > static_cast<int>(decoded_buffer_.size())) {
      LOG(LS_WARNING) << "webrtc::NetEqImpl::DecodeLoop: Decoded too much.";
      DeletePacketList(packet_list);
      return kErrDecodedTooMuch;
    }
  }
  return 0;
}

// The noise modes are tested before the VAD, so their blocks are not reported as VAD-passive. An
// expand that has faded to a mute factor of 0 is reported as having turned into noise.
NetEqOutputType NetEqImpl::LastOutputType() {
  if (last_mode_ == kLastCodecInternalCng || last_mode_ == kLastCngPacket)
    return kOutputCng;
  if (last_mode_ == kLastExpand)
    return expander_->MuteFactor(0) == 0 ? kOutputPlcToCng : kOutputPlc;
  if (vad_->Running() && !vad_->ActiveSpeech())
    return kOutputVadPassive;
  return kOutputNormal;
}

}  // namespace webrtc
