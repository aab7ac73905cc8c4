/*
 * Turns received RTP payloads into 10 ms blocks of playout, with NetEq doing the buffering and
 * decoding. InsertPacket looks up the codec in decoders_, updates the NACK and initial-delay state
 * under crit_sect_, then releases the lock before handing the packet to NetEq. GetAudio pulls a
 * block back out, resamples it if asked and labels it, or returns silence while an initial delay
 * is still filling. Codecs have to be added before their packets arrive, since an unknown payload
 * type is rejected. The last audio decoder links both directions: it marks codec changes on insert
 * and gives the format of the silence on playout.
 */
#include "webrtc/modules/audio_coding/main/acm2/acm_receiver.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace acm2 {
namespace {

constexpr int kNackThresholdPackets = 2;
constexpr int kLatePacketThreshold = 5;
// SetInitialDelay refuses anything above this, so 10000 ms is the longest accepted delay.
constexpr int kMaxInitialDelayMs = 10000;

// The speech type and VAD activity of a block from the jitter buffer's
// output type; |activity| keeps its value where the type says nothing.
void SetAudioFrameActivityAndType(bool vad_enabled,
                                  NetEqOutputType type,
                                  AudioFrame* frame) {
  if (vad_enabled) {
    switch (type) {
      case kOutputNormal:
        frame->speech_type_ = AudioFrame::kNormalSpeech;
        frame->vad_activity_ = AudioFrame::kVadActive;
        break;
      case kOutputVadPassive:
        frame->speech_type_ = AudioFrame::kNormalSpeech;
        frame->vad_activity_ = AudioFrame::kVadPassive;
        break;
      case kOutputCng:
        frame->speech_type_ = AudioFrame::kCNG;
        frame->vad_activity_ = AudioFrame::kVadPassive;
        break;
      // Concealment says nothing about activity, so vad_activity_ stays as GetAudio preset it,
      // which is the activity of the previous block.
      case kOutputPlc:
        frame->speech_type_ = AudioFrame::kPLC;
        break;
      case kOutputPlcToCng:
        frame->speech_type_ = AudioFrame::kPLCCNG;
        frame->vad_activity_ = AudioFrame::kVadPassive;
        break;
    }
    return;
  }
  // Without VAD the activity is unknown for every output type; only the speech type is still
  // derived.
  frame->vad_activity_ = AudioFrame::kVadUnknown;
  switch (type) {
    case kOutputNormal:
      frame->speech_type_ = AudioFrame::kNormalSpeech;
      break;
    case kOutputCng:
      frame->speech_type_ = AudioFrame::kCNG;
      break;
    case kOutputPlc:
      frame->speech_type_ = AudioFrame::kPLC;
      break;
    case kOutputPlcToCng:
      frame->speech_type_ = AudioFrame::kPLCCNG;
      break;
    case kOutputVadPassive:
      frame->speech_type_ = AudioFrame::kNormalSpeech;
      LOG(LS_WARNING) << "Post-decoding VAD is disabled but output is "
                      << "labeled VAD-passive";
      break;
  }
}

// Values without a case of their own fall back to kPlayoutOn, the same as voice. PlayoutMode()
// does the reverse mapping and needs a matching case for any mode added here.
NetEqPlayoutMode ToNetEqMode(AudioPlayoutMode mode) {
  switch (mode) {
    case fax:
      return kPlayoutFax;
    case streaming:
      return kPlayoutStreaming;
    case off:
      return kPlayoutOff;
    case voice:
    default:
      return kPlayoutOn;
  }
}

}  // namespace

AcmReceiver::AcmReceiver(const AudioCodingModule::Config& config)
    : AcmReceiver(config, NetEq::Create(config.neteq_config)) {}

// Takes ownership of |neteq|. Both audio buffers start zeroed, and resampled_last_output_frame_
// starts true so that the first GetAudio call does not prime the resampler with a previous block
// that never existed.
AcmReceiver::AcmReceiver(const AudioCodingModule::Config& config, NetEq* neteq)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      id_(config.id),
      last_audio_decoder_(nullptr),
      previous_audio_activity_(AudioFrame::kVadPassive),
      current_sample_rate_hz_(config.neteq_config.sample_rate_hz),
      published_sample_rate_hz_(config.neteq_config.sample_rate_hz),
      audio_buffer_(new int16_t[kBufferSamples]()),
      last_audio_buffer_(new int16_t[kBufferSamples]()),
      nack_enabled_(false),
      neteq_(neteq),
      vad_enabled_(true),
      clock_(config.clock),
      resampled_last_output_frame_(true),
      av_sync_(false) {
  // Has to agree with vad_enabled_, which decides how GetAudio reads NetEq's output type.
  neteq_->EnableVad();
  CriticalSectionScoped lock(crit_sect_.get());
  // NACK is on from the start with a list of up to 100 packets; EnableNack then only changes the
  // size, and DisableNack turns it off.
  nack_.reset(new Nack(kNackThresholdPackets));
  nack_->SetMaxNackListSize(100);
  nack_enabled_ = true;
}

AcmReceiver::~AcmReceiver() {}

uint32_t AcmReceiver::NowInTimestamp(int decoder_sampling_rate) const {
  // The low 26 bits of the ms clock keep the product within 32 bits.
  const uint32_t now_ms =
      static_cast<uint32_t>(clock_->TimeInMilliseconds()) & 0x03ffffff;
  // Samples per millisecond times milliseconds: at 48000 Hz a clock of 1000 ms gives 48000. With
  // the 26-bit mask the product fits in 32 bits for rates up to 64 samples per ms. The division is
  // an integer one, so it is exact only for whole multiples of 1000 Hz.
  return now_ms * static_cast<uint32_t>(decoder_sampling_rate / 1000);
}

// Returns -1 for an unregistered payload type, an empty RED payload or a refusal by NetEq. A
// comfort noise packet dropped during stereo counts as success and returns 0.
int AcmReceiver::InsertPacket(const WebRtcRTPHeader& rtp_header,
                              const uint8_t* incoming_payload,
                              size_t length_payload) {
  const RTPHeader* header = &rtp_header.header;
  uint32_t receive_timestamp = 0;
  InitialDelayManager::SyncStream sync_stream;
  {
    // The lock covers the codec map, the NACK list and the delay manager. It ends before the NetEq
    // calls below, so whatever they need is copied to locals first.
    CriticalSectionScoped lock(crit_sect_.get());
    auto it = decoders_.find(header->payloadType);
    if (it != decoders_.end() &&
        ACMCodecDB::IsNamed(it->second.acm_codec_id, "red")) {
      // RED: the first block header's payload type tells the codec. An empty
      // payload has none.
      if (length_payload == 0 || !incoming_payload) {
        LOG(LS_ERROR) << "Empty RED payload of payload type "
                      << static_cast<int>(header->payloadType) << " dropped";
        return -1;
      }
      // The top bit of a RED block header only says whether another block follows, so it is masked
      // off: 0xEF gives payload type 111. From here on, the codec checks look at the inner codec,
      // while NetEq still gets the outer header.
      it = decoders_.find(incoming_payload[0] & 0x7f);
    }
    if (it == decoders_.end()) {
      LOG_F(LS_ERROR) << "Payload-type "
                      << static_cast<int>(header->payloadType)
                      << " is not registered.";
      return -1;
    }
    // Points into the map's node, whose address stays the same until that entry is erased. This is
    // what lets last_audio_decoder_ outlive this call, and why each erase has to be paired with
    // clearing it.
    const Decoder* decoder = &it->second;
    const int sample_rate_hz = ACMCodecDB::CodecFreq(decoder->acm_codec_id);
    receive_timestamp = NowInTimestamp(sample_rate_hz);

    InitialDelayManager::PacketType type;
    bool new_codec = false;
    if (ACMCodecDB::IsNamed(decoder->acm_codec_id, "CN")) {
      // Comfort noise has no stereo form: dropped during a stereo stream.
      if (last_audio_decoder_ && last_audio_decoder_->channels > 1)
        return 0;
      // Comfort noise and telephone events leave last_audio_decoder_ alone, so a pause or a key
      // press between two packets of one codec does not count as a codec change and does not reset
      // the NACK list.
      type = InitialDelayManager::kCngPacket;
    } else if (ACMCodecDB::IsNamed(decoder->acm_codec_id, "telephone-event")) {
      type = InitialDelayManager::kAvtPacket;
    } else {
      type = InitialDelayManager::kAudioPacket;
      // Comparing map entries is enough to spot a codec change. After a payload type is registered
      // anew the pointer is null, so the next audio packet also counts as a new codec.
      if (decoder != last_audio_decoder_) {
        new_codec = true;
        if (nack_enabled_) {
          // The sequence history belongs to the old stream and its timestamps to the old clock, so
          // the list starts over. This happens before the update below, which makes the current
          // packet the first one of the new history.
          nack_->Reset();
          nack_->UpdateSampleRate(sample_rate_hz);
        }
        SetLastAudioDecoder(decoder);
      }
    }
    if (nack_enabled_) {
      nack_->UpdateLastReceivedPacket(header->sequenceNumber,
                                      header->timestamp);
    }
    // While av_sync_ is set under the lock, the delay manager and both sync streams exist;
    // SetInitialDelay and ResetInitialDelay change them together.
    if (av_sync_) {
      initial_delay_manager_->UpdateLastReceivedPacket(
          rtp_header, receive_timestamp, type, new_codec, sample_rate_hz,
          missing_packets_sync_stream_.get());
      // Inserted outside the lock from a copy: the stream may go away with
      // a new delay setting meanwhile.
      sync_stream = *missing_packets_sync_stream_;
    }
  }
  // Sync packets for the gap go in ahead of the packet that revealed it, so they reach NetEq in
  // sequence order.
  InsertStreamOfSyncPackets(&sync_stream);

  if (neteq_->InsertPacket(*header, incoming_payload, length_payload,
                           receive_timestamp) < 0) {
    LOG(LS_ERROR) << "AcmReceiver::InsertPacket "
                  << static_cast<int>(header->payloadType)
                  << " Failed to insert packet";
    return -1;
  }
  return 0;
}

// Advances the stream it is given, so callers pass a local copy. With 3 packets, sequence number
// 10, timestamp 1600 and a step of 160 it inserts 10/1600, 11/1760 and 12/1920, and the receive
// timestamp moves by the same step. A count of zero inserts nothing.
void AcmReceiver::InsertStreamOfSyncPackets(
    InitialDelayManager::SyncStream* sync_stream) {
  for (int n = 0; n < sync_stream->num_sync_packets; ++n) {
    neteq_->InsertSyncPacket(sync_stream->rtp_info.header,
                             sync_stream->receive_timestamp);
    ++sync_stream->rtp_info.header.sequenceNumber;
    sync_stream->rtp_info.header.timestamp += sync_stream->timestamp_step;
    sync_stream->receive_timestamp += sync_stream->timestamp_step;
  }
}

// Call with crit_sect_ held and an initial delay set, since it uses initial_delay_manager_ without
// checking it.
bool AcmReceiver::GetSilence(int desired_sample_rate_hz, AudioFrame* frame) {
  int num_packets = 0, max_num_packets = 0;
  neteq_->PacketBufferStatistics(&num_packets, &max_num_packets);
  // A nearly full jitter buffer cannot wait for the delay any longer.
  if (num_packets > max_num_packets * 0.9) {
    // Ends the buffering phase for good, and the false below lets the same GetAudio call play from
    // NetEq. With room for 50 packets this happens from the 46th on, as 45 is not above the limit.
    initial_delay_manager_->DisableBuffering();
    return false;
  }
  ++call_stats_.calls_to_silence_generator;
  // Silence takes the rate and channel count of the last audio codec, so the format does not jump
  // when real audio starts. Before any audio packet it is mono at the current rate.
  if (last_audio_decoder_) {
    SetCurrentSampleRate(ACMCodecDB::CodecFreq(last_audio_decoder_->acm_codec_id));
    frame->num_channels_ = last_audio_decoder_->channels;
  } else {
    frame->num_channels_ = 1;
  }
  if (desired_sample_rate_hz <= 0)
    desired_sample_rate_hz = current_sample_rate_hz_;
  // Samples per channel in 10 ms: 48000 Hz gives 480.
  const size_t samples = static_cast<size_t>(desired_sample_rate_hz / 100);
  frame->sample_rate_hz_ = desired_sample_rate_hz;
  frame->samples_per_channel_ = samples;
  frame->speech_type_ = AudioFrame::kCNG;
  frame->vad_activity_ = AudioFrame::kVadPassive;
  // The cap keeps the clearing within the frame's sample array.
  memset(frame->data_, 0,
         std::min(samples * frame->num_channels_, kBufferSamples) *
             sizeof(int16_t));
  return true;
}

// Works in three steps: the initial delay under the lock, sync packets for late ones without it,
// then decoding under the lock again. Returns 0 with a filled frame, or -1 if NetEq or the
// resampler fails.
int AcmReceiver::GetAudio(int desired_freq_hz, AudioFrame* audio_frame) {
  InitialDelayManager::SyncStream late_stream;
  bool silence = false;
  {
    CriticalSectionScoped lock(crit_sect_.get());
    if (av_sync_) {
      if (initial_delay_manager_->buffering())
        silence = GetSilence(desired_freq_hz, audio_frame);
      // Runs during silence too, and after GetSilence, which may just have changed the current
      // rate that the timestamp is computed with.
      initial_delay_manager_->LatePackets(
          NowInTimestamp(current_sample_rate_hz_),
          late_packets_sync_stream_.get());
      late_stream = *late_packets_sync_stream_;
    }
  }
  // Inserted before the silence check and before NetEq is asked for audio, so the late packets are
  // covered even when this block is silent.
  InsertStreamOfSyncPackets(&late_stream);
  if (silence)
    return 0;

  CriticalSectionScoped lock(crit_sect_.get());
  int samples_per_channel = 0, num_channels = 0;
  NetEqOutputType type;
  // Decodes into audio_buffer_ instead of the frame, because the block at NetEq's own rate is kept
  // for priming the resampler later.
  if (neteq_->GetAudio(kBufferSamples, audio_buffer_.get(),
                       &samples_per_channel, &num_channels, &type) !=
      NetEq::kOK) {
    LOG(LS_ERROR) << "AcmReceiver::GetAudio - NetEq Failed.";
    return -1;
  }
  if (nack_enabled_) {
    int sequence_number = 0;
    uint32_t timestamp = 0;
    // The NACK list moves on only when NetEq reports a decoded packet, which it signals with 0.
    if (neteq_->DecodedRtpInfo(&sequence_number, &timestamp) == 0) {
      nack_->UpdateLastDecodedPacket(static_cast<uint16_t>(sequence_number),
                                     timestamp);
    }
  }
  // A block lasts 10 ms, so its length gives the rate: 320 samples per channel mean 32000 Hz.
  SetCurrentSampleRate(samples_per_channel * 100);

  const bool need_resampling =
      desired_freq_hz != -1 && current_sample_rate_hz_ != desired_freq_hz;
  // Runs only on the first resampled block after one that was copied straight through. The output
  // in temp_output is thrown away; what matters is the history left in resampler_.
  if (need_resampling && !resampled_last_output_frame_) {
    // Prime the resampler with the previous block, so the switch to
    // resampling does not start from silence.
    int16_t temp_output[kBufferSamples];
    if (resampler_.Resample10Msec(last_audio_buffer_.get(),
                                  current_sample_rate_hz_, desired_freq_hz,
                                  num_channels, kBufferSamples,
                                  temp_output) < 0) {
      LOG(LS_ERROR)
          << "AcmReceiver::GetAudio - Resampling last_audio_buffer_ failed.";
      return -1;
    }
  }
  if (need_resampling) {
    // The result is a count per channel, and it replaces samples_per_channel for the rest of the
    // method: 480 samples at 48000 Hz become 160 at 16000 Hz.
    const int samples = resampler_.Resample10Msec(
        audio_buffer_.get(), current_sample_rate_hz_, desired_freq_hz,
        num_channels, kBufferSamples, audio_frame->data_);
    if (samples < 0) {
      LOG(LS_ERROR) << "AcmReceiver::GetAudio - Resampling audio_buffer_ failed.";
      return -1;
    }
    samples_per_channel = samples;
    resampled_last_output_frame_ = true;
  } else {
    // The size is in bytes over all channels: 480 samples in stereo are 480 * 2 * 2 = 1920 bytes.
    memcpy(audio_frame->data_, audio_buffer_.get(),
           static_cast<size_t>(samples_per_channel) * num_channels *
               sizeof(int16_t));
    resampled_last_output_frame_ = false;
  }
  // Keeps this block, before resampling, as the previous one for the next call without copying it.
  // The error returns above skip the swap, so the last block that was played stays in place.
  audio_buffer_.swap(last_audio_buffer_);

  audio_frame->num_channels_ = num_channels;
  audio_frame->samples_per_channel_ = static_cast<size_t>(samples_per_channel);
  audio_frame->sample_rate_hz_ = samples_per_channel * 100;
  // The order of these three lines matters: the old activity is preset, the output type overrides
  // it where it can, and the result is saved for the next block. That carries the activity through
  // a run of concealed blocks.
  audio_frame->vad_activity_ = previous_audio_activity_;
  SetAudioFrameActivityAndType(vad_enabled_, type, audio_frame);
  previous_audio_activity_ = audio_frame->vad_activity_;
  UpdateCallStats(audio_frame->speech_type_);

  uint32_t playout_timestamp = 0;
  // May take crit_sect_ a second time on this thread while an initial delay is set, so the lock
  // has to be re-entrant.
  if (GetPlayoutTimestamp(&playout_timestamp)) {
    // Steps back by one block: a playout timestamp of 9600 and 480 samples give 9120. The
    // subtraction is unsigned and wraps around zero as RTP timestamps do.
    audio_frame->timestamp_ =
        playout_timestamp - static_cast<uint32_t>(samples_per_channel);
  } else {
    audio_frame->timestamp_ = 0;
  }
  return 0;
}

// Expects crit_sect_ to be held, as GetDecodingCallStatistics copies these counters under it.
// Silence from the initial delay is counted in GetSilence instead, and blocks that failed are not
// counted.
void AcmReceiver::UpdateCallStats(AudioFrame::SpeechType type) {
  ++call_stats_.calls_to_neteq;
  switch (type) {
    case AudioFrame::kNormalSpeech:
      ++call_stats_.decoded_normal;
      break;
    case AudioFrame::kPLC:
      ++call_stats_.decoded_plc;
      break;
    case AudioFrame::kCNG:
      ++call_stats_.decoded_cng;
      break;
    case AudioFrame::kPLCCNG:
      ++call_stats_.decoded_plc_cng;
      break;
    case AudioFrame::kUndefined:
      break;
  }
}

// Returns 0 without touching NetEq when the payload type already has the same codec id, channel
// count and rate. A different registration is removed first and then replaced.
int AcmReceiver::AddCodec(int acm_codec_id, uint8_t payload_type, int channels,
                          int sample_rate_hz, AudioDecoder* audio_decoder) {
  if (acm_codec_id < 0 || acm_codec_id >= ACMCodecDB::kNumCodecs)
    return -1;
  NetEqDecoder neteq_decoder = ACMCodecDB::Decoder(acm_codec_id);
  CriticalSectionScoped lock(crit_sect_.get());
  auto it = decoders_.find(payload_type);
  if (it != decoders_.end()) {
    const Decoder& d = it->second;
    if (d.acm_codec_id == acm_codec_id && d.channels == channels &&
        d.sample_rate_hz == sample_rate_hz) {
      return 0;
    }
    // If NetEq keeps the old type, the map entry stays as well, so the two remain in step.
    if (neteq_->RemovePayloadType(payload_type) != NetEq::kOK) {
      LOG(LS_ERROR) << "Cannot remove payload "
                    << static_cast<int>(payload_type);
      return -1;
    }
    // Has to come before the erase, which frees the entry that last_audio_decoder_ points to.
    if (last_audio_decoder_ == &it->second)
      SetLastAudioDecoder(nullptr);
    decoders_.erase(it);
  }
  // NetEq has a separate decoder type for stereo Opus, while the codec database has a single row
  // for it.
  if (neteq_decoder == kDecoderOpus && channels == 2)
    neteq_decoder = kDecoderOpus_2ch;
  // The jitter buffer counts an outside decoder's output at the rate it
  // decodes at, which is not always the payload's clock (iSAC's 48 kHz
  // type decodes at 32 kHz).
  const int ret =
      audio_decoder
          ? neteq_->RegisterExternalDecoder(audio_decoder, neteq_decoder,
                                            payload_type,
                                            CodecSampleRateHz(neteq_decoder))
          : neteq_->RegisterPayloadType(neteq_decoder, payload_type);
  // A replaced entry is already gone at this point, so after a failure the payload type is
  // unregistered and InsertPacket rejects its packets.
  if (ret != NetEq::kOK) {
    LOG(LS_ERROR) << "AcmReceiver::AddCodec " << acm_codec_id << " "
                  << static_cast<int>(payload_type)
                  << " channels: " << channels;
    return -1;
  }
  // Stored only once NetEq has accepted the type, so InsertPacket does not pass on payloads for a
  // registration that failed.
  decoders_[payload_type] =
      Decoder{acm_codec_id, payload_type, channels, sample_rate_hz};
  return 0;
}

// Removing a payload type that is not registered counts as success. If NetEq refuses, the entry is
// kept and -1 is returned.
int AcmReceiver::RemoveCodec(uint8_t payload_type) {
  CriticalSectionScoped lock(crit_sect_.get());
  auto it = decoders_.find(payload_type);
  if (it == decoders_.end())
    return 0;
  if (neteq_->RemovePayloadType(payload_type) != NetEq::kOK) {
    LOG(LS_ERROR) << "AcmReceiver::RemoveCodec"
                  << static_cast<int>(payload_type);
    return -1;
  }
  if (last_audio_decoder_ == &it->second)
    SetLastAudioDecoder(nullptr);
  decoders_.erase(it);
  return 0;
}

int AcmReceiver::RemoveAllCodecs() {
  int ret = 0;
  CriticalSectionScoped lock(crit_sect_.get());
  for (auto it = decoders_.begin(); it != decoders_.end();) {
    // A refusal does not stop the loop: that entry stays, the others are still removed, and the
    // result is -1. erase() returns the next iterator, so only the failure branch advances by
    // hand.
    if (neteq_->RemovePayloadType(it->first) == NetEq::kOK) {
      it = decoders_.erase(it);
    } else {
      LOG_F(LS_ERROR) << "Cannot remove payload "
                      << static_cast<int>(it->first);
      ret = -1;
      ++it;
    }
  }
  // Cleared even if some entries stayed, so the next audio packet is treated as a new codec. Until
  // this line the pointer may refer to an erased entry, which is why the lock is held across the
  // whole loop.
  SetLastAudioDecoder(nullptr);
  return ret;
}

int AcmReceiver::SetMinimumDelay(int delay_ms) {
  if (neteq_->SetMinimumDelay(delay_ms))
    return 0;
  LOG(LS_ERROR) << "AcmReceiver::SetExtraDelay " << delay_ms;
  return -1;
}

int AcmReceiver::SetMaximumDelay(int delay_ms) {
  if (neteq_->SetMaximumDelay(delay_ms))
    return 0;
  LOG(LS_ERROR) << "AcmReceiver::SetExtraDelay " << delay_ms;
  return -1;
}

int AcmReceiver::LeastRequiredDelayMs() const {
  return neteq_->LeastRequiredDelayMs();
}

// Zero turns the initial delay off. A value outside 0 to 10000, or a refusal by NetEq, returns -1
// and leaves the earlier setting as it was.
int AcmReceiver::SetInitialDelay(int delay_ms) {
  if (delay_ms < 0 || delay_ms > kMaxInitialDelayMs)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  if (delay_ms == 0) {
    av_sync_ = false;
    initial_delay_manager_.reset();
    missing_packets_sync_stream_.reset();
    late_packets_sync_stream_.reset();
    neteq_->SetMinimumDelay(0);
    return 0;
  }
  // Too late to change once audio was buffered under a delay.
  if (av_sync_ && initial_delay_manager_->PacketBuffered())
    return -1;
  if (!neteq_->SetMinimumDelay(delay_ms))
    return -1;
  // Set before the manager exists, which is fine because code that sees the flag without the lock
  // takes the lock and checks again before using the manager.
  av_sync_ = true;
  initial_delay_manager_.reset(
      new InitialDelayManager(delay_ms, kLatePacketThreshold));
  missing_packets_sync_stream_.reset(new InitialDelayManager::SyncStream);
  late_packets_sync_stream_.reset(new InitialDelayManager::SyncStream);
  return 0;
}

// Differs from SetInitialDelay(0) in that it reports whether NetEq accepted the zero minimum
// delay, and makes that call after releasing the lock.
int AcmReceiver::ResetInitialDelay() {
  {
    CriticalSectionScoped lock(crit_sect_.get());
    av_sync_ = false;
    initial_delay_manager_.reset();
    missing_packets_sync_stream_.reset();
    late_packets_sync_stream_.reset();
  }
  return neteq_->SetMinimumDelay(0) ? 0 : -1;
}

void AcmReceiver::SetPlayoutMode(AudioPlayoutMode mode) {
  neteq_->SetPlayoutMode(ToNetEqMode(mode));
}

AudioPlayoutMode AcmReceiver::PlayoutMode() const {
  switch (neteq_->PlayoutMode()) {
    case kPlayoutFax:
      return fax;
    case kPlayoutStreaming:
      return streaming;
    case kPlayoutOff:
      return off;
    case kPlayoutOn:
    default:
      return voice;
  }
}

bool AcmReceiver::GetPlayoutTimestamp(uint32_t* timestamp) {
  // The first check avoids the lock in the usual case of no initial delay. The second, under the
  // lock, is needed because the delay may be removed between the two. While buffering, the delay
  // manager supplies the timestamp; otherwise NetEq does.
  if (av_sync_.load(std::memory_order_acquire)) {
    CriticalSectionScoped lock(crit_sect_.get());
    if (av_sync_ && initial_delay_manager_->buffering())
      return initial_delay_manager_->GetPlayoutTimestamp(timestamp);
  }
  return neteq_->GetPlayoutTimestamp(timestamp);
}

int AcmReceiver::current_sample_rate_hz() const {
  // Relaxed order is enough, as the rate is a single value and no other data is read on the
  // strength of it.
  return published_sample_rate_hz_.load(std::memory_order_relaxed);
}

int AcmReceiver::last_audio_codec_id() const {
  const uint64_t last = published_last_decoder_.load(std::memory_order_acquire);
  // The stored id is one higher than the real one, so an empty value of 0 comes out as -1 and
  // codec id 0 stays distinct from no codec.
  return static_cast<int>(last >> 48) - 1;
}

int AcmReceiver::LastAudioCodec(CodecInst* codec) const {
  // A single load yields all the fields, so they belong to the same decoder even if another thread
  // is switching codecs.
  const uint64_t last = published_last_decoder_.load(std::memory_order_acquire);
  if ((last >> 48) == 0)
    return -1;
  // Fills in the database row first; the lines below then overwrite it with the values this
  // payload type was registered with, so the order cannot be swapped.
  ACMCodecDB::Codec(static_cast<int>(last >> 48) - 1, codec);
  codec->pltype = static_cast<uint8_t>(last >> 32);
  codec->channels = static_cast<uint8_t>(last >> 40);
  codec->plfreq = static_cast<int32_t>(static_cast<uint32_t>(last));
  return 0;
}

// Writes both copies together; assigning current_sample_rate_hz_ directly would leave the
// lock-free getter with an old rate.
void AcmReceiver::SetCurrentSampleRate(int sample_rate_hz) {
  current_sample_rate_hz_ = sample_rate_hz;
  published_sample_rate_hz_.store(sample_rate_hz, std::memory_order_relaxed);
}

void AcmReceiver::SetLastAudioDecoder(const Decoder* decoder) {
  last_audio_decoder_ = decoder;
  uint64_t packed = 0;
  if (decoder) {
    // Codec id 5 in stereo, payload type 111 and 48000 Hz pack to 0x0006026F0000BB80. The casts to
    // unsigned types keep a sign extension from spilling into the neighbouring fields.
    packed = (static_cast<uint64_t>(decoder->acm_codec_id + 1) << 48) |
             (static_cast<uint64_t>(static_cast<uint8_t>(decoder->channels))
              << 40) |
             (static_cast<uint64_t>(decoder->payload_type) << 32) |
             static_cast<uint32_t>(decoder->sample_rate_hz);
  }
  published_last_decoder_.store(packed, std::memory_order_release);
}

void AcmReceiver::GetNetworkStatistics(AudioNetworkStatistics* acm_stat) {
  NetEqNetworkStatistics neteq_stat;
  neteq_->NetworkStatistics(&neteq_stat);
  acm_stat->current_buffer_size_ms = neteq_stat.current_buffer_size_ms;
  acm_stat->preferred_buffer_size_ms = neteq_stat.preferred_buffer_size_ms;
  acm_stat->jitter_peaks_found = neteq_stat.jitter_peaks_found != 0;
  acm_stat->packet_loss_rate = neteq_stat.packet_loss_rate;
  acm_stat->packet_discard_rate = neteq_stat.packet_discard_rate;
  acm_stat->expand_rate = neteq_stat.expand_rate;
  acm_stat->speech_expand_rate = neteq_stat.speech_expand_rate;
  acm_stat->preemptive_rate = neteq_stat.preemptive_rate;
  acm_stat->accelerate_rate = neteq_stat.accelerate_rate;
  acm_stat->secondary_decoded_rate = neteq_stat.secondary_decoded_rate;
  acm_stat->clockdrift_ppm = neteq_stat.clockdrift_ppm;
  acm_stat->added_zero_samples = neteq_stat.added_zero_samples;

  std::vector<int> waiting_times;
  neteq_->WaitingTimes(&waiting_times);
  // With no waiting times there is nothing to average, so -1 marks all four values as unavailable;
  // this also keeps the division by size below from seeing zero.
  if (waiting_times.empty()) {
    acm_stat->mean_waiting_time_ms = -1;
    acm_stat->median_waiting_time_ms = -1;
    acm_stat->min_waiting_time_ms = -1;
    acm_stat->max_waiting_time_ms = -1;
    return;
  }
  std::sort(waiting_times.begin(), waiting_times.end());
  const size_t size = waiting_times.size();
  // The list is sorted, so the median sits in the middle, and an even count averages the two
  // middle values in integers: 10, 20, 35 and 50 give (20 + 35) / 2 = 27.
  if (size % 2 == 0) {
    acm_stat->median_waiting_time_ms =
        (waiting_times[size / 2 - 1] + waiting_times[size / 2]) / 2;
  } else {
    acm_stat->median_waiting_time_ms = waiting_times[size / 2];
  }
  acm_stat->min_waiting_time_ms = waiting_times.front();
  acm_stat->max_waiting_time_ms = waiting_times.back();
  double sum = 0;
  for (int t : waiting_times)
    sum += t;
  // The fraction is cut off: the same four values sum to 115, and 28.75 becomes 28.
  acm_stat->mean_waiting_time_ms = static_cast<int32_t>(sum / size);
}

// A size of 0 or above the limit returns -1 and changes nothing. If NACK is already on, the
// existing list and its history are kept and only the size changes.
int AcmReceiver::EnableNack(size_t max_nack_list_size) {
  if (max_nack_list_size == 0 ||
      max_nack_list_size > static_cast<size_t>(Nack::kNackListSizeLimit)) {
    return -1;
  }
  CriticalSectionScoped lock(crit_sect_.get());
  if (!nack_enabled_) {
    nack_.reset(new Nack(kNackThresholdPackets));
    nack_enabled_ = true;
    if (last_audio_decoder_) {
      // InsertPacket passes the rate on only when the codec changes, so a list created in the
      // middle of a stream has to get it here.
      nack_->UpdateSampleRate(
          ACMCodecDB::CodecFreq(last_audio_decoder_->acm_codec_id));
    }
  }
  return nack_->SetMaxNackListSize(max_nack_list_size);
}

void AcmReceiver::DisableNack() {
  CriticalSectionScoped lock(crit_sect_.get());
  // The pointer and the flag change together under the lock; elsewhere nack_ is used after
  // checking only the flag.
  nack_.reset();
  nack_enabled_ = false;
}

std::vector<uint16_t> AcmReceiver::GetNackList(int64_t round_trip_time_ms) const {
  CriticalSectionScoped lock(crit_sect_.get());
  // A negative round trip time or disabled NACK gives an empty list, the same result as having
  // nothing to ask for again.
  if (round_trip_time_ms < 0 || !nack_enabled_)
    return std::vector<uint16_t>();
  return nack_->GetNackList(round_trip_time_ms);
}

void AcmReceiver::GetDecodingCallStatistics(AudioDecodingCallStats* stats) const {
  CriticalSectionScoped lock(crit_sect_.get());
  *stats = call_stats_;
}

void AcmReceiver::FlushBuffers() {
  // Only NetEq is flushed; registered codecs, the NACK list and the initial-delay state stay as
  // they are.
  neteq_->FlushBuffers();
}

void AcmReceiver::set_id(int id) {
  CriticalSectionScoped lock(crit_sect_.get());
  id_ = id;
}

}  // namespace acm2
}  // namespace webrtc
