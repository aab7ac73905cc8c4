/*
 * Wires the jitter buffer's components together, rebuilds those that depend on the sample rate and
 * serves the public calls. NetEq::Create makes the fixed parts; the constructor takes them over
 * and ends in SetSampleRateAndChannels, which builds the rest and must have run before
 * playout_buffer_, expander_ or decider_ is used. The public calls take crit_sect_ and hand the
 * work to a component or an internal method. Where that can fail with an int result, the caller
 * gets kFail and LastError the detail. Helpers whose names end in Locked expect the caller to hold
 * the lock.
 */
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"

#include <sstream>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/accelerator.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/comfort_noise_generator.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_synth.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/merger.h"
#include "webrtc/modules/audio_coding/neteq/normal_mixer.h"
#include "webrtc/modules/audio_coding/neteq/packet_queue.h"
#include "webrtc/modules/audio_coding/neteq/payload_divider.h"
#include "webrtc/modules/audio_coding/neteq/peak_delay_tracker.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expander.h"
#include "webrtc/modules/audio_coding/neteq/rtp_timestamp_scaler.h"

namespace webrtc {

std::string NetEqConfig::ToString() const {
  std::stringstream ss;
  ss << "sample_rate_hz=" << sample_rate_hz << ", enable_audio_classifier="
     << (enable_audio_classifier ? "true" : "false")
     << ", max_packets_in_buffer=" << max_packets_in_buffer
     << ", background_noise_mode=" << static_cast<int>(background_noise_mode)
     << ", playout_mode=" << static_cast<int>(playout_mode)
     << ", enable_fast_accelerate=" << enable_fast_accelerate;
  return ss.str();
}

// The caller owns the returned object and has to delete it; NetEqImpl in turn owns the parts made
// here. Two parts are handed a plain pointer to another one, the delay manager to peak_tracker and
// the scaler to registry, so those two must be created first.
NetEq* NetEq::Create(const NetEqConfig& config) {
  BufferLevelSmoother* smoother = new BufferLevelSmoother;
  DecoderRegistry* registry = new DecoderRegistry;
  PeakDelayTracker* peak_tracker = new PeakDelayTracker;
  // Zero or a negative limit becomes 1, while 50 stays 50. Without this a negative int would turn
  // into a huge size_t. The packet queue and the delay manager get the same number, so both reckon
  // with one buffer size.
  const size_t capacity =
      config.max_packets_in_buffer > 0 ? config.max_packets_in_buffer : 1;
  DelayManager* delay_manager = new DelayManager(capacity, peak_tracker);
  delay_manager->SetMaximumDelay(config.max_delay_ms);
  DtmfEventQueue* dtmf_queue = new DtmfEventQueue(config.sample_rate_hz);
  DtmfToneSynth* tone_synth = new DtmfToneSynth;
  PacketQueue* packet_queue = new PacketQueue(capacity);
  PayloadDivider* divider = new PayloadDivider;
  RtpTimestampScaler* scaler = new RtpTimestampScaler(registry);
  return new NetEqImpl(config, smoother, registry, peak_tracker, delay_manager,
                       dtmf_queue, tone_synth, packet_queue, divider, scaler,
                       new AcceleratorFactory, new ExpanderFactory,
                       new PreemptiveExpanderFactory);
}

NetEqImpl::NetEqImpl(const NetEqConfig& config,
                     BufferLevelSmoother* smoother,
                     DecoderRegistry* registry,
                     PeakDelayTracker* peak_tracker,
                     DelayManager* delay_manager,
                     DtmfEventQueue* dtmf_queue,
                     DtmfToneSynth* tone_synth,
                     PacketQueue* packet_queue,
                     PayloadDivider* payload_divider,
                     RtpTimestampScaler* timestamp_scaler,
                     AcceleratorFactory* accelerator_factory,
                     ExpanderFactory* expander_factory,
                     PreemptiveExpanderFactory* preemptive_expander_factory)
    : smoother_(smoother),
      registry_(registry),
      peak_tracker_(peak_tracker),
      delay_manager_(delay_manager),
      dtmf_queue_(dtmf_queue),
      tone_synth_(tone_synth),
      packet_queue_(packet_queue),
      payload_divider_(payload_divider),
      timestamp_scaler_(timestamp_scaler),
      accelerator_factory_(accelerator_factory),
      expander_factory_(expander_factory),
      preemptive_expander_factory_(preemptive_expander_factory),
      vad_(new DecodedSignalVad),
      decoded_buffer_(kMaxFrameSize),
      background_noise_mode_(config.background_noise_mode),
      playout_mode_(config.playout_mode),
      enable_fast_accelerate_(config.enable_fast_accelerate),
      mute_short_payloads_(config.mute_short_payloads) {
  rtcp_.Init(0);
  LOG(LS_INFO) << "NetEq config: " << config.ToString();
  int fs = config.sample_rate_hz;
  // Four rates pass; 44100, for example, is logged as an error and run at 8000. The corrected
  // value lives in fs, so the code below must use fs and not config.sample_rate_hz.
  if (fs != 8000 && fs != 16000 && fs != 32000 && fs != 48000) {
    LOG(LS_ERROR) << "Sample rate " << fs << " Hz not supported. "
                  << "Changing to 8000 Hz.";
    fs = 8000;
  }
  fs_hz_ = fs;
  // 8 kHz is the unit: 48000 Hz gives fs_mult_ 6, a 10 ms block of 10 * 8 * 6 = 480 samples and a
  // starting decoder frame of 1440 samples, or 30 ms.
  fs_mult_ = static_cast<float>(fs) / 8000.0f;
  output_size_samples_ = static_cast<int>(kOutputSizeMs * 8 * fs_mult_);
  decoder_frame_length_ = 3 * output_size_samples_;
  rtc::CritScope lock(&crit_sect_);
  // Starts as mono. This call creates playout_buffer_, expander_ and decider_, which FlushBuffers
  // and NetworkStatistics dereference without a null check, so the object is not usable before it.
  SetSampleRateAndChannels(fs, 1);
  mute_output_ = false;
}

NetEqImpl::~NetEqImpl() {
  LOG(LS_INFO) << "Deleting NetEqImpl object.";
}

int NetEqImpl::InsertPacket(const RTPHeader& rtp_header,
                            const uint8_t* payload,
                            size_t length_bytes,
                            uint32_t receive_timestamp) {
  // The mute flag is set ahead of the insert, so it follows the latest call even when that call
  // fails. With mute_short_payloads on, a 10-byte payload silences GetAudio until InsertPacket
  // gets one of 24 bytes or more.
  rtc::CritScope lock(&crit_sect_);
  // Only behind the configuration flag: short payloads are legitimate
  // audio (Opus DTX, comfort noise, telephone events).
  mute_output_ = mute_short_payloads_ && length_bytes < 24;
  const int error = InsertPacketInternal(rtp_header, payload, length_bytes,
                                         receive_timestamp, false);
  // The caller sees just kFail and fetches the detailed code through LastError. The success path
  // leaves error_code_ as it was, so an old error stays readable.
  if (error != 0) {
    LOG(LS_WARNING) << "InsertPacketInternal failed: error=" << error;
    error_code_ = error;
    return kFail;
  }
  return kOK;
}

int NetEqImpl::InsertSyncPacket(const RTPHeader& rtp_header,
                                uint32_t receive_timestamp) {
  rtc::CritScope lock(&crit_sect_);
  // What marks the packet is the final true argument, not these bytes. mute_output_ is left alone
  // here, so the four bytes do not count as a short payload.
  static const uint8_t kSyncPayload[] = {'s', 'y', 'n', 'c'};
  const int error = InsertPacketInternal(rtp_header, kSyncPayload,
                                         sizeof(kSyncPayload),
                                         receive_timestamp, true);
  if (error != 0) {
    LOG(LS_WARNING) << "InsertPacketInternal failed: error=" << error;
    error_code_ = error;
    return kFail;
  }
  return kOK;
}

int NetEqImpl::GetAudio(size_t max_length,
                        int16_t* output_audio,
                        int* samples_per_channel,
                        int* num_channels,
                        NetEqOutputType* type) {
  rtc::CritScope lock(&crit_sect_);
  int spc = 0, channels = 0;
  const int error =
      GetAudioInternal(max_length, output_audio, &spc, &channels);
  // Both counts are written before the error check, so a failed call overwrites the caller's
  // values too. Either pointer may be null.
  if (samples_per_channel)
    *samples_per_channel = spc;
  if (num_channels)
    *num_channels = channels;
  if (error != 0) {
    if (g_audio_decoding_enabled)
      LOG(LS_WARNING) << "GetAudioInternal failed: error=" << error;
    error_code_ = error;
    return kFail;
  }
  // Muting follows the complete playout cycle, so decoding and playout state move on as usual and
  // just the delivered samples become zero. At 480 samples per channel in stereo it clears 960
  // values, or max_length if that is smaller.
  if (mute_output_ && output_audio) {
    const size_t n = std::min(max_length, static_cast<size_t>(spc) * channels);
    std::fill(output_audio, output_audio + n, 0);
  }
  // Written on success alone; after a failure the caller's value stands.
  if (type)
    *type = LastOutputType();
  return kOK;
}

int NetEqImpl::RegisterPayloadType(NetEqDecoder codec, uint8_t rtp_payload_type) {
  rtc::CritScope lock(&crit_sect_);
  const int ret = registry_->RegisterPayload(rtp_payload_type, codec);
  if (ret == DecoderRegistry::kOK)
    return kOK;
  LOG(LS_WARNING) << "RegisterPayload failed: static_cast<int>(rtp_payload_type)="
                  << static_cast<int>(rtp_payload_type) << ", codec=" << codec;
  // The registry has its own return codes. They are mapped to NetEq::ErrorCodes so that LastError
  // speaks one set of codes; a result without a case ends as kErrOther.
  switch (ret) {
    case DecoderRegistry::kInvalidRtpPayloadType:
      error_code_ = kErrInvalidPayloadType; break;
    case DecoderRegistry::kCodecNotSupported:
      error_code_ = kErrCodecNotSupported; break;
    case DecoderRegistry::kDecoderExists:
      error_code_ = kErrDecoderExists; break;
    default:
      error_code_ = kErrOther;
  }
  return kFail;
}

int NetEqImpl::RegisterExternalDecoder(AudioDecoder* decoder,
                                       NetEqDecoder codec,
                                       uint8_t rtp_payload_type,
                                       int sample_rate_hz) {
  rtc::CritScope lock(&crit_sect_);
  // A null decoder is turned away before the registry is asked, and error_code_ keeps its earlier
  // value.
  if (!decoder) {
    LOG(LS_ERROR) << "Cannot register external decoder with NULL pointer";
    return kFail;
  }
  // The caller keeps ownership of the decoder, so it has to stay alive for as long as it is
  // registered here.
  const int ret = registry_->InsertExternal(rtp_payload_type, codec,
                                            sample_rate_hz, decoder);
  if (ret == DecoderRegistry::kOK)
    return kOK;
  LOG(LS_WARNING) << "InsertExternal failed: static_cast<int>(rtp_payload_type)="
                  << static_cast<int>(rtp_payload_type) << ", codec=" << codec;
  switch (ret) {
    case DecoderRegistry::kInvalidPointer: error_code_ = kErrInvalidPointer; break;
    case DecoderRegistry::kDecoderExists: error_code_ = kErrDecoderExists; break;
    case DecoderRegistry::kInvalidSampleRate: error_code_ = kErrInvalidSampleRate; break;
    case DecoderRegistry::kCodecNotSupported: error_code_ = kErrCodecNotSupported; break;
    case DecoderRegistry::kInvalidRtpPayloadType: error_code_ = kErrInvalidPayloadType; break;
    default: error_code_ = kErrOther;
  }
  return kFail;
}

int NetEqImpl::RemovePayloadType(uint8_t rtp_payload_type) {
  rtc::CritScope lock(&crit_sect_);
  const int ret = registry_->Remove(rtp_payload_type);
  if (ret == DecoderRegistry::kOK)
    return kOK;
  error_code_ = ret == DecoderRegistry::kDecoderNotFound ? kErrDecoderNotFound
                                                         : kErrOther;
  LOG(LS_WARNING) << "Remove failed: static_cast<int>(rtp_payload_type)="
                  << static_cast<int>(rtp_payload_type);
  return kFail;
}

bool NetEqImpl::SetMinimumDelay(int delay_ms) {
  rtc::CritScope lock(&crit_sect_);
  // The cast checks both ends of the range at once: -1 becomes 4294967295 and fails just as 10000
  // does, so 0 to 9999 ms pass. A refusal here does not set error_code_.
  if (static_cast<unsigned>(delay_ms) > 9999)
    return false;
  return delay_manager_->SetMinimumDelay(delay_ms);
}

bool NetEqImpl::SetMaximumDelay(int delay_ms) {
  rtc::CritScope lock(&crit_sect_);
  // Same range check as in SetMinimumDelay; the delay manager may still refuse a value that passes
  // it.
  if (static_cast<unsigned>(delay_ms) > 9999)
    return false;
  return delay_manager_->SetMaximumDelay(delay_ms);
}

int NetEqImpl::LeastRequiredDelayMs() const {
  rtc::CritScope lock(&crit_sect_);
  return delay_manager_->LeastRequiredDelayMs();
}

void NetEqImpl::SetPlayoutMode(NetEqPlayoutMode mode) {
  rtc::CritScope lock(&crit_sect_);
  // Setting the mode already in use keeps the present decider and its state. For a new mode
  // playout_mode_ has to be stored first, because CreateDecisionLogicLocked reads it from there.
  if (mode != playout_mode_) {
    playout_mode_ = mode;
    CreateDecisionLogicLocked();
  }
}

NetEqPlayoutMode NetEqImpl::PlayoutMode() const {
  rtc::CritScope lock(&crit_sect_);
  return playout_mode_;
}

int NetEqImpl::NetworkStatistics(NetEqNetworkStatistics* stats) {
  rtc::CritScope lock(&crit_sect_);
  // The buffered audio is in two places: packets still waiting in the queue, and samples already
  // in the playout buffer but not yet played. Both are counted in samples, so they can simply be
  // added.
  const int total =
      packet_queue_->NumSamplesInBuffer(registry_.get(), decoder_frame_length_) +
      static_cast<int>(playout_buffer_->FutureLength());
  stats_.GetNetworkStatistics(fs_hz_, total, decoder_frame_length_,
                              *delay_manager_, *decider_, stats);
  return 0;
}

void NetEqImpl::WaitingTimes(std::vector<int>* waiting_times) {
  rtc::CritScope lock(&crit_sect_);
  stats_.WaitingTimes(waiting_times);
}

void NetEqImpl::GetRtcpStatistics(RtcpReportStatistics* stats) {
  rtc::CritScope lock(&crit_sect_);
  // The first argument is the no-reset switch, false here and true in GetRtcpStatisticsNoReset.
  // With a null pointer nothing is called, so nothing is reset either.
  if (stats)
    rtcp_.GetStatistics(false, stats);
}

void NetEqImpl::GetRtcpStatisticsNoReset(RtcpReportStatistics* stats) {
  rtc::CritScope lock(&crit_sect_);
  if (stats)
    rtcp_.GetStatistics(true, stats);
}

void NetEqImpl::EnableVad() {
  rtc::CritScope lock(&crit_sect_);
  vad_->Enable();
}

void NetEqImpl::DisableVad() {
  rtc::CritScope lock(&crit_sect_);
  vad_->Disable();
}

bool NetEqImpl::GetPlayoutTimestamp(uint32_t* timestamp) {
  rtc::CritScope lock(&crit_sect_);
  // There is no position to report while first_packet_ is set, which is so at the start and again
  // after FlushBuffers. Otherwise the internal playout timestamp is converted back to the sender's
  // scale.
  if (first_packet_ || !timestamp)
    return false;
  *timestamp = timestamp_scaler_->ToExternal(playout_timestamp_);
  return true;
}

int NetEqImpl::LastError() const {
  rtc::CritScope lock(&crit_sect_);
  return error_code_;
}

int NetEqImpl::LastDecoderError() {
  rtc::CritScope lock(&crit_sect_);
  return decoder_error_code_;
}

void NetEqImpl::FlushBuffers() {
  rtc::CritScope lock(&crit_sect_);
  packet_queue_->Flush();
  playout_buffer_->Flush();
  // The index moves back by the expander's overlap, as in SetSampleRateAndChannels, so that the
  // first concealment after the flush has samples to overlap with. It has to follow the Flush
  // above, since it starts from the index that call leaves.
  playout_buffer_->set_next_index(playout_buffer_->next_index() -
                                  expander_->OverlapLength());
  // Makes GetPlayoutTimestamp answer false again. The sequence number and timestamp behind
  // DecodedRtpInfo are not reset.
  first_packet_ = true;
}

void NetEqImpl::PacketBufferStatistics(int* current_num_packets,
                                       int* max_num_packets) const {
  rtc::CritScope lock(&crit_sect_);
  // Needs both pointers; if one is null, the other is not written either.
  if (current_num_packets && max_num_packets)
    packet_queue_->BufferStat(current_num_packets, max_num_packets);
}

int NetEqImpl::DecodedRtpInfo(int* sequence_number, uint32_t* timestamp) const {
  rtc::CritScope lock(&crit_sect_);
  // -1 means that no decoded packet has been recorded yet. Zero is a valid RTP sequence number, so
  // the test is for negative values and not for zero.
  if (decoded_packet_sequence_number_ < 0)
    return -1;
  if (sequence_number)
    *sequence_number = decoded_packet_sequence_number_;
  if (timestamp)
    *timestamp = decoded_packet_timestamp_;
  return 0;
}

void NetEqImpl::UpdatePlcComponents(int fs_hz, size_t channels) {
  rtc::CritScope lock(&crit_sect_);
  UpdatePlcComponentsLocked(fs_hz, channels);
}

void NetEqImpl::CreateDecisionLogic() {
  rtc::CritScope lock(&crit_sect_);
  CreateDecisionLogicLocked();
}

LastMode NetEqImpl::last_mode() const {
  rtc::CritScope lock(&crit_sect_);
  return last_mode_;
}

PlayoutOperation NetEqImpl::last_operation() const {
  rtc::CritScope lock(&crit_sect_);
  return last_operation_;
}

int NetEqImpl::sample_rate_hz() const {
  rtc::CritScope lock(&crit_sect_);
  return fs_hz_;
}

size_t NetEqImpl::NumChannels() const {
  // Takes no lock itself. The answer is 1 until the first SetSampleRateAndChannels has created
  // algorithm_buffer_.
  return algorithm_buffer_ ? algorithm_buffer_->Channels() : 1;
}

void NetEqImpl::CreateDecisionLogicLocked() {
  // The decider works on components this object owns and is built from the current rate, block
  // size and mode, so those fields must be up to date before the call. Whatever state the old
  // decider had is dropped.
  decider_.reset(PlayoutDecider::Create(fs_hz_, output_size_samples_,
                                        playout_mode_, registry_.get(),
                                        packet_queue_.get(), delay_manager_.get(),
                                        smoother_.get()));
}

void NetEqImpl::UpdatePlcComponentsLocked(int fs_hz, size_t channels) {
  // The expander comes first because the merger is built around a pointer to it. Both also take
  // playout_buffer_, so a new playout buffer calls for a new pair.
  expander_.reset(expander_factory_->Create(background_noise_.get(),
                                            playout_buffer_.get(), &random_table_,
                                            fs_hz, channels));
  merger_.reset(new Merger(fs_hz, channels, expander_.get(),
                           playout_buffer_.get()));
}

void NetEqImpl::SetSampleRateAndChannels(int fs_hz, size_t channels) {
  // Zero channels count as mono; the buffers and mute factors below need at least one channel.
  if (channels == 0)
    channels = 1;
  // These four values belong together and change in step: 32000 Hz gives a factor of 4, a block of
  // 320 samples and a frame length of 960. The steps below already read them.
  fs_hz_ = fs_hz;
  fs_mult_ = static_cast<float>(fs_hz) / 8000.0f;
  output_size_samples_ = static_cast<int>(kOutputSizeMs * 8 * fs_mult_);
  decoder_frame_length_ = 3 * output_size_samples_;
  last_mode_ = kLastNormal;
  mute_factors_.assign(channels, 16384);

  // There may be no active comfort noise decoder, hence the null check. An active one starts
  // afresh along with the rest.
  if (AudioDecoder* cng = registry_->GetActiveCngDecoder())
    cng->Init();
  vad_->Init();
  // The event queue keeps its previous rate where it has no tone table
  // (44.1 kHz); its extrapolation limit is then slightly off, nothing else.
  dtmf_queue_->SetSampleRate(fs_hz);

  // Fresh buffers hold no audio from the old rate or channel layout. The noise model is new as
  // well, so it must be given the configured mode again.
  algorithm_buffer_.reset(new ChannelVectors(channels));
  playout_buffer_.reset(
      new PlayoutBuffer(channels, PlayoutBuffer::LengthForRate(fs_hz)));
  background_noise_.reset(new BackgroundNoiseModel(channels));
  background_noise_->set_mode(background_noise_mode_);
  random_table_.Reset();

  // Must come after the new playout buffer and noise model, whose pointers it passes on, and
  // before the index shift, which asks the new expander for its overlap length.
  UpdatePlcComponentsLocked(fs_hz, channels);
  // A few zeros lie ahead of the next index, so the first concealment has
  // its overlap.
  playout_buffer_->set_next_index(playout_buffer_->next_index() -
                                  expander_->OverlapLength());

  // These operations are tied to the noise model, expander or playout buffer created above, so
  // they are rebuilt last. Moving them up would bind them to the objects just replaced.
  normal_.reset(new NormalMixer(fs_hz, registry_.get(), *background_noise_,
                                expander_.get()));
  accelerator_.reset(
      accelerator_factory_->Create(fs_hz, channels, *background_noise_));
  preemptive_expander_.reset(preemptive_expander_factory_->Create(
      fs_hz, channels, *background_noise_, expander_->OverlapLength()));
  comfort_noise_.reset(
      new ComfortNoiseGenerator(fs_hz, registry_.get(), playout_buffer_.get()));

  // The buffer grows but does not shrink: stereo raises it from 2880 to 5760 samples, and a return
  // to mono keeps 5760. Growing clears it and may move its storage, so a pointer into it taken
  // earlier is no longer valid.
  if (decoded_buffer_.size() < kMaxFrameSize * channels)
    decoded_buffer_.assign(kMaxFrameSize * channels, 0);

  // The first call creates the decider; later calls keep it with its state and just tell it the
  // new rate and block size.
  if (!decider_)
    CreateDecisionLogicLocked();
  decider_->SetSampleRate(fs_hz_, output_size_samples_);
}

}  // namespace webrtc
