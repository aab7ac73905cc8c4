#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module_impl.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace acm2 {
namespace {

constexpr uint32_t kInitialTimestamp = 0xD87F3F9F;
constexpr size_t kMaxPayloadBytes = 15360;
constexpr int kMaxPlayoutDelayMs = 10000;
constexpr uint16_t kAuxFirstSequenceNumber = 0x1234;

// Stereo to mono: the mean of each pair, rounded down.
void DownMix(const int16_t* in, size_t samples_per_channel, int16_t* out) {
  for (size_t n = 0; n < samples_per_channel; ++n)
    out[n] = static_cast<int16_t>((in[2 * n] + in[2 * n + 1]) >> 1);
}

void UpMix(const int16_t* in, size_t samples_per_channel, int16_t* out) {
  for (size_t n = 0; n < samples_per_channel; ++n)
    out[2 * n] = out[2 * n + 1] = in[n];
}

#define ACM_SYSTEM_LOG_ERROR(method)                                   \
  webrtc::LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()       \
      << "webrtc::acm2::AudioCodingModuleImpl::" method << ": "

}  // namespace

AudioCodingModuleImpl::AudioCodingModuleImpl(
    const AudioCodingModule::Config& config)
    : AudioCodingModuleImpl(config, NetEq::Create(config.neteq_config)) {}

AudioCodingModuleImpl::AudioCodingModuleImpl(
    const AudioCodingModule::Config& config,
    NetEq* neteq)
    : acm_crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      id_(config.id),
      expected_codec_ts_(kInitialTimestamp),
      expected_in_ts_(kInitialTimestamp),
      receiver_(config, neteq),
      last_logged_bitrate_kbps_(0),
      first_bitrate_log_(true),
      previous_pltype_(255),
      receiver_initialized_(false),
      first_10ms_data_(false),
      first_frame_(true),
      last_timestamp_(0),
      last_rtp_timestamp_(0),
      callback_crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      packetization_callback_(nullptr),
      vad_callback_(nullptr) {
  if (InitializeReceiverSafe() < 0)
    LOG(LS_ERROR) << "Cannot initialize receiver";
}

AudioCodingModuleImpl::~AudioCodingModuleImpl() {}

int AudioCodingModuleImpl::Encode(const InputData& input_data) {
  AudioEncoder* encoder = codec_manager_.CurrentEncoder();
  if (!encoder)
    return -1;

  uint32_t rtp_timestamp = input_data.input_timestamp;
  if (!first_frame_) {
    // G.722 samples at 16 kHz and stamps at 8 kHz. The step is rounded: an
    // odd jump of the capture timestamps must not end the process.
    int ratio = encoder->RtpTimestampRateHz() > 0
                    ? encoder->SampleRateHz() / encoder->RtpTimestampRateHz()
                    : 1;
    if (ratio <= 0)
      ratio = 1;
    const uint32_t diff = input_data.input_timestamp - last_timestamp_;
    rtp_timestamp = last_rtp_timestamp_ +
                    (diff + static_cast<uint32_t>(ratio) / 2) /
                        static_cast<uint32_t>(ratio);
  }
  last_timestamp_ = input_data.input_timestamp;
  last_rtp_timestamp_ = rtp_timestamp;
  first_frame_ = false;

  uint8_t stream[kMaxPayloadBytes];
  AudioEncoder::EncodedInfo info = encoder->Encode(
      rtp_timestamp, input_data.audio, input_data.length_per_channel,
      sizeof(stream), stream);

  const int bitrate_kbps = encoder->GetTargetBitrate() / 1000;
  if (first_bitrate_log_ || bitrate_kbps != last_logged_bitrate_kbps_) {
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram("WebRTC.Audio.TargetBitrateInKbps", 1,
                                    1000, 50),
        "WebRTC.Audio.TargetBitrateInKbps", bitrate_kbps);
    last_logged_bitrate_kbps_ = bitrate_kbps;
    first_bitrate_log_ = false;
  }

  if (info.encoded_bytes == 0 && !info.send_even_if_empty)
    return 0;

  RTPFragmentationHeader fragmentation;
  if (!info.redundant.empty()) {
    fragmentation.VerifyAndAllocateFragmentationHeader(info.redundant.size());
    uint16_t count = 0;
    size_t offset = 0;
    for (const AudioEncoder::EncodedInfoLeaf& block : info.redundant) {
      const uint32_t diff = info.encoded_timestamp - block.encoded_timestamp;
      // RED keeps its old block across DTX silences; one that lies more
      // than 16 bits of timestamp back cannot be described and is left out.
      if (diff <= 0xFFFF) {
        fragmentation.fragmentationOffset[count] = offset;
        fragmentation.fragmentationLength[count] = block.encoded_bytes;
        fragmentation.fragmentationTimeDiff[count] = static_cast<uint16_t>(diff);
        fragmentation.fragmentationPlType[count] =
            static_cast<uint8_t>(block.payload_type);
        ++count;
      } else {
        LOG(LS_WARNING) << "Redundant block " << diff
                        << " samples old left out";
      }
      offset += block.encoded_bytes;
    }
    fragmentation.fragmentationVectorSize = count;
  }

  FrameType frame_type;
  if (info.encoded_bytes == 0) {
    frame_type = kEmptyFrame;
    info.payload_type = previous_pltype_;
  } else {
    frame_type = info.speech ? kAudioFrameSpeech : kAudioFrameCN;
  }

  {
    CriticalSectionScoped lock(callback_crit_sect_.get());
    if (packetization_callback_) {
      packetization_callback_->SendData(
          frame_type, static_cast<uint8_t>(info.payload_type),
          info.encoded_timestamp, stream, info.encoded_bytes,
          fragmentation.fragmentationVectorSize > 0 ? &fragmentation : nullptr);
    }
    if (vad_callback_)
      vad_callback_->InFrameType(frame_type);
  }
  previous_pltype_ = static_cast<uint8_t>(info.payload_type);
  return static_cast<int>(info.encoded_bytes);
}

int AudioCodingModuleImpl::ResetEncoder() {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.CurrentEncoder() ? 0 : -1;
}

int AudioCodingModuleImpl::RegisterSendCodec(const CodecInst& send_codec) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.RegisterEncoder(send_codec);
}

void AudioCodingModuleImpl::RegisterExternalSendCodec(
    AudioEncoderMutable* external_speech_encoder) {
  if (!external_speech_encoder) {
    LOG(LS_ERROR) << "RegisterExternalSendCodec: no encoder given";
    return;
  }
  CriticalSectionScoped lock(acm_crit_sect_.get());
  codec_manager_.RegisterEncoder(external_speech_encoder);
}

int AudioCodingModuleImpl::SendCodec(CodecInst* current_codec) const {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.GetCodecInst(current_codec);
}

int AudioCodingModuleImpl::SendFrequency() const {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  const AudioEncoder* encoder = codec_manager_.CurrentEncoder();
  return encoder ? encoder->SampleRateHz() : -1;
}

int AudioCodingModuleImpl::DeprecatedSendQuery() const {
  LOG(LS_ERROR) << "DeprecatedSendQuery is not supported";
  return -1;
}

void AudioCodingModuleImpl::SetBitRate(int bitrate_bps) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (AudioEncoder* encoder = codec_manager_.CurrentEncoder())
    encoder->SetTargetBitrate(bitrate_bps);
}

int AudioCodingModuleImpl::DeadSendSetting(int) {
  LOG(LS_ERROR) << "DeadSendSetting is not supported";
  return -1;
}

int AudioCodingModuleImpl::RegisterTransportCallback(
    AudioPacketizationCallback* transport) {
  CriticalSectionScoped lock(callback_crit_sect_.get());
  packetization_callback_ = transport;
  return 0;
}

int AudioCodingModuleImpl::Add10MsData(const AudioFrame& audio_frame) {
  InputData input_data;
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (Add10MsDataInternal(audio_frame, &input_data) < 0)
    return -1;
  return Encode(input_data);
}

int AudioCodingModuleImpl::Add10MsDataInternal(const AudioFrame& audio_frame,
                                               InputData* input_data) {
  if (audio_frame.samples_per_channel_ == 0) {
    LOG(LS_ERROR) << "Cannot Add 10 ms audio, payload length is zero";
    return -1;
  }
  if (audio_frame.sample_rate_hz_ > 48000 ||
      audio_frame.sample_rate_hz_ <= 0) {
    LOG(LS_ERROR) << "Cannot Add 10 ms audio, input frequency not valid";
    return -1;
  }
  if (static_cast<size_t>(audio_frame.sample_rate_hz_ / 100) !=
          audio_frame.samples_per_channel_ ||
      audio_frame.sample_rate_hz_ % 100 != 0) {
    LOG(LS_ERROR) << "Cannot Add 10 ms audio, input frequency and length "
                     "doesn't match";
    return -1;
  }
  if (audio_frame.num_channels_ != 1 && audio_frame.num_channels_ != 2) {
    LOG(LS_ERROR) << "Cannot Add 10 ms audio, invalid number of channels.";
    return -1;
  }
  if (!HaveValidEncoder("Add10MsData"))
    return -1;

  const AudioFrame* ptr_frame;
  if (PreprocessToAddData(audio_frame, &ptr_frame) < 0)
    return -1;

  const int current_num_channels =
      codec_manager_.CurrentEncoder()->NumChannels();
  const bool same_num_channels = ptr_frame->num_channels_ == current_num_channels;
  if (!same_num_channels) {
    if (ptr_frame->samples_per_channel_ > 960)
      return -1;
    if (ptr_frame->num_channels_ == 1)
      UpMix(ptr_frame->data_, ptr_frame->samples_per_channel_, input_data->buffer);
    else
      DownMix(ptr_frame->data_, ptr_frame->samples_per_channel_,
              input_data->buffer);
  }
  input_data->input_timestamp = ptr_frame->timestamp_;
  input_data->audio = same_num_channels ? ptr_frame->data_ : input_data->buffer;
  input_data->length_per_channel =
      static_cast<uint16_t>(ptr_frame->samples_per_channel_);
  input_data->audio_channel = static_cast<uint16_t>(current_num_channels);
  return 0;
}

int AudioCodingModuleImpl::PreprocessToAddData(const AudioFrame& in_frame,
                                               const AudioFrame** ptr_out) {
  const AudioEncoder* encoder = codec_manager_.CurrentEncoder();
  const bool resample = in_frame.sample_rate_hz_ != encoder->SampleRateHz();
  const bool down_mix = in_frame.num_channels_ == 2 && encoder->NumChannels() == 1;

  if (!first_10ms_data_) {
    expected_in_ts_ = in_frame.timestamp_;
    expected_codec_ts_ = in_frame.timestamp_;
    first_10ms_data_ = true;
  } else if (in_frame.timestamp_ != expected_in_ts_) {
    // The ratio is truncated first: below 1 the jump adds nothing.
    expected_codec_ts_ +=
        (in_frame.timestamp_ - expected_in_ts_) *
        static_cast<uint32_t>(static_cast<double>(encoder->SampleRateHz()) /
                              static_cast<double>(in_frame.sample_rate_hz_));
    expected_in_ts_ = in_frame.timestamp_;
  }

  if (!down_mix && !resample) {
    expected_in_ts_ += static_cast<uint32_t>(in_frame.samples_per_channel_);
    expected_codec_ts_ += static_cast<uint32_t>(in_frame.samples_per_channel_);
    *ptr_out = &in_frame;
    return 0;
  }

  *ptr_out = &preprocess_frame_;
  preprocess_frame_.num_channels_ = in_frame.num_channels_;
  int16_t audio[960];
  const int16_t* src_ptr_audio = in_frame.data_;
  int16_t* dest_ptr_audio = preprocess_frame_.data_;
  if (down_mix) {
    if (resample)
      dest_ptr_audio = audio;
    DownMix(in_frame.data_, in_frame.samples_per_channel_, dest_ptr_audio);
    preprocess_frame_.num_channels_ = 1;
    src_ptr_audio = audio;
  }
  preprocess_frame_.timestamp_ = expected_codec_ts_;
  preprocess_frame_.samples_per_channel_ = in_frame.samples_per_channel_;
  preprocess_frame_.sample_rate_hz_ = in_frame.sample_rate_hz_;
  if (resample) {
    dest_ptr_audio = preprocess_frame_.data_;
    const int samples_per_channel = resampler_.Resample10Msec(
        src_ptr_audio, in_frame.sample_rate_hz_, encoder->SampleRateHz(),
        preprocess_frame_.num_channels_, AudioFrame::kMaxDataSizeSamples,
        dest_ptr_audio);
    if (samples_per_channel < 0) {
      LOG(LS_ERROR) << "Cannot add 10 ms audio, resampling failed";
      return -1;
    }
    preprocess_frame_.samples_per_channel_ =
        static_cast<size_t>(samples_per_channel);
    preprocess_frame_.sample_rate_hz_ = encoder->SampleRateHz();
  }
  expected_codec_ts_ +=
      static_cast<uint32_t>(preprocess_frame_.samples_per_channel_);
  expected_in_ts_ += static_cast<uint32_t>(in_frame.samples_per_channel_);
  return 0;
}

int AudioCodingModuleImpl::AddEncodedData(uint32_t timestamp,
                                          const uint8_t* payload,
                                          size_t length,
                                          uint8_t payload_type,
                                          int, int, int) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("AddEncodedData"))
    return -1;
  // Kept in step with the encoded path, though the timestamp is sent as is.
  last_rtp_timestamp_ =
      first_frame_ ? timestamp : last_rtp_timestamp_ + (timestamp - last_timestamp_);
  last_timestamp_ = timestamp;
  first_frame_ = false;
  if (length == 0)
    return 0;
  {
    CriticalSectionScoped cb_lock(callback_crit_sect_.get());
    if (packetization_callback_) {
      packetization_callback_->SendData(kAudioFrameSpeech, payload_type,
                                        timestamp, payload, length, nullptr);
    }
    if (vad_callback_)
      vad_callback_->InFrameType(kAudioFrameSpeech);
  }
  previous_pltype_ = payload_type;
  return static_cast<int>(length);
}

int AudioCodingModuleImpl::SetREDStatus(bool enable_red) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.SetCopyRed(enable_red) ? 0 : -1;
}

bool AudioCodingModuleImpl::REDStatus() const {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.red_enabled();
}

int AudioCodingModuleImpl::SetCodecFEC(bool enable_codec_fec) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.SetCodecFEC(enable_codec_fec);
}

bool AudioCodingModuleImpl::CodecFEC() const {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.codec_fec_enabled();
}

int AudioCodingModuleImpl::SetPacketLossRate(int loss_rate) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (HaveValidEncoder("SetPacketLossRate"))
    codec_manager_.CurrentSpeechEncoder()->SetProjectedPacketLossRate(loss_rate / 100.0);
  return 0;
}

int AudioCodingModuleImpl::SetVAD(bool enable_dtx, bool, ACMVADMode mode) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return codec_manager_.SetVAD(enable_dtx, mode);
}

int AudioCodingModuleImpl::VAD(bool* dtx_enabled, bool* vad_enabled,
                               ACMVADMode* mode) const {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  int m = 0;
  codec_manager_.VAD(dtx_enabled, vad_enabled, &m);
  *mode = static_cast<ACMVADMode>(m);
  return 0;
}

int AudioCodingModuleImpl::DeadSendSwitch(bool) {
  LOG(LS_ERROR) << "DeadSendSwitch is not supported";
  return -1;
}

int AudioCodingModuleImpl::DeadSendFlagQuery(bool* value) const {
  *value = true;
  return 0;
}

int AudioCodingModuleImpl::RegisterVADCallback(ACMVADCallback* vad_callback) {
  CriticalSectionScoped lock(callback_crit_sect_.get());
  vad_callback_ = vad_callback;
  return 0;
}

int AudioCodingModuleImpl::InitializeReceiver() {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  return InitializeReceiverSafe();
}

int AudioCodingModuleImpl::InitializeReceiverSafe() {
  if (receiver_initialized_ && receiver_.RemoveAllCodecs() < 0)
    return -1;
  receiver_.set_id(id_);
  receiver_.ResetInitialDelay();
  receiver_.SetMinimumDelay(0);
  receiver_.SetMaximumDelay(0);
  receiver_.FlushBuffers();
  // RED and comfort noise are always understood.
  for (int i = 0; i < ACMCodecDB::kNumCodecs; ++i) {
    if (ACMCodecDB::IsNamed(i, "RED") || ACMCodecDB::IsNamed(i, "CN")) {
      CodecInst row;
      ACMCodecDB::Codec(i, &row);
      if (receiver_.AddCodec(i, static_cast<uint8_t>(row.pltype), 1,
                             row.plfreq, nullptr) < 0) {
        return -1;
      }
    }
  }
  receiver_initialized_ = true;
  return 0;
}

int AudioCodingModuleImpl::ResetReceiverStub() {
  return 0;
}

int AudioCodingModuleImpl::ReceiveFrequency() const {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  const int codec_id = receiver_.last_audio_codec_id();
  return codec_id < 0 ? receiver_.current_sample_rate_hz()
                      : ACMCodecDB::CodecFreq(codec_id);
}

// The receiver keeps what these two read for getters without a lock: the
// channel asks them every block and packet.
int AudioCodingModuleImpl::PlayoutFrequency() const {
  return receiver_.current_sample_rate_hz();
}

int AudioCodingModuleImpl::RegisterReceiveCodec(const CodecInst& codec) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (codec.channels > 2 || codec.channels < 0) {
    ACM_SYSTEM_LOG_ERROR("RegisterReceiveCodec")
        << "Unsupported number of channels: " << codec.channels;
    return -1;
  }
  const int codec_id = ACMCodecDB::CodecId(codec);
  if (codec_id < 0 || codec_id >= ACMCodecDB::kNumCodecs) {
    ACM_SYSTEM_LOG_ERROR("RegisterReceiveCodec")
        << "Wrong codec params to be registered as receive codec";
    return -1;
  }
  if (!ACMCodecDB::ValidPayloadType(codec.pltype)) {
    char name[kPayloadNameSize + 1] = {0};
    memcpy(name, codec.plname, kPayloadNameSize);
    ACM_SYSTEM_LOG_ERROR("RegisterReceiveCodec")
        << "Invalid payload type " << codec.pltype << " for " << name;
    return -1;
  }
  return receiver_.AddCodec(codec_id, static_cast<uint8_t>(codec.pltype),
                            codec.channels, codec.plfreq,
                            codec_manager_.GetAudioDecoder(codec));
}

int AudioCodingModuleImpl::UnregisterReceiveCodec(uint8_t payload_type) {
  return receiver_.RemoveCodec(payload_type);
}

int AudioCodingModuleImpl::ReceiveCodec(CodecInst* current_codec) const {
  return receiver_.LastAudioCodec(current_codec);
}

int AudioCodingModuleImpl::IncomingPacket(const uint8_t* incoming_payload,
                                          size_t payload_length,
                                          const WebRtcRTPHeader& rtp_header) {
  return receiver_.InsertPacket(rtp_header, incoming_payload, payload_length);
}

int AudioCodingModuleImpl::IncomingPayload(const uint8_t* incoming_payload,
                                           size_t payload_length,
                                           uint8_t payload_type,
                                           uint32_t timestamp) {
  if (!aux_rtp_header_) {
    aux_rtp_header_.reset(new WebRtcRTPHeader);
    memset(&aux_rtp_header_->type, 0, sizeof(aux_rtp_header_->type));
    aux_rtp_header_->frameType = kAudioFrameSpeech;
    aux_rtp_header_->header.payloadType = payload_type;
    aux_rtp_header_->header.ssrc = 0;
    aux_rtp_header_->header.markerBit = false;
    aux_rtp_header_->header.sequenceNumber = kAuxFirstSequenceNumber;
    aux_rtp_header_->type.Audio.channel = 1;
  }
  aux_rtp_header_->header.timestamp = timestamp;
  IncomingPacket(incoming_payload, payload_length, *aux_rtp_header_);
  ++aux_rtp_header_->header.sequenceNumber;
  return 0;
}

int AudioCodingModuleImpl::SetMinimumPlayoutDelay(int time_ms) {
  if (time_ms < 0 || time_ms > kMaxPlayoutDelayMs)
    return -1;
  return receiver_.SetMinimumDelay(time_ms);
}

int AudioCodingModuleImpl::SetMaximumPlayoutDelay(int time_ms) {
  if (time_ms < 0 || time_ms > kMaxPlayoutDelayMs)
    return -1;
  return receiver_.SetMaximumDelay(time_ms);
}

int AudioCodingModuleImpl::LeastRequiredDelayMs() const {
  return receiver_.LeastRequiredDelayMs();
}

int AudioCodingModuleImpl::SetPlayoutFlagStub(bool) {
  return 0;
}

bool AudioCodingModuleImpl::PlayoutFlagStub() const {
  return true;
}

int AudioCodingModuleImpl::PlayoutTimestamp(uint32_t* timestamp) {
  return receiver_.GetPlayoutTimestamp(timestamp) ? 0 : -1;
}

int AudioCodingModuleImpl::DeadIsacReceiveQuery() const {
  return -1;
}

int AudioCodingModuleImpl::SetPlayoutMode(AudioPlayoutMode mode) {
  receiver_.SetPlayoutMode(mode);
  return 0;
}

AudioPlayoutMode AudioCodingModuleImpl::PlayoutMode() const {
  return receiver_.PlayoutMode();
}

int AudioCodingModuleImpl::PlayoutData10Ms(int desired_freq_hz,
                                           AudioFrame* audio_frame) {
  if (receiver_.GetAudio(desired_freq_hz, audio_frame) != 0)
    return -1;
  audio_frame->id_ = id_;
  return 0;
}

int AudioCodingModuleImpl::SetISACMaxRate(int max_bit_per_sec) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("SetISACMaxRate"))
    return -1;
  codec_manager_.CurrentSpeechEncoder()->SetMaxRate(max_bit_per_sec);
  return 0;
}

int AudioCodingModuleImpl::SetISACMaxPayloadSize(int max_size_bytes) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("SetISACMaxPayloadSize"))
    return -1;
  codec_manager_.CurrentSpeechEncoder()->SetMaxPayloadSize(max_size_bytes);
  return 0;
}

int AudioCodingModuleImpl::DeadIsacSendSetting(int, int, int) {
  LOG(LS_ERROR) << "DeadIsacSendSetting is not supported";
  return -1;
}

int AudioCodingModuleImpl::SetOpusApplication(OpusApplicationMode application) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("SetOpusApplication"))
    return -1;
  AudioEncoderMutable::Application app;
  switch (application) {
    case kVoip:
      app = AudioEncoderMutable::kApplicationSpeech;
      break;
    case kAudio:
      app = AudioEncoderMutable::kApplicationAudio;
      break;
    default:
      LOG(LS_ERROR) << "Unknown Opus application " << static_cast<int>(application);
      return -1;
  }
  return codec_manager_.CurrentSpeechEncoder()->SetApplication(app) ? 0 : -1;
}

int AudioCodingModuleImpl::SetOpusMaxPlaybackRate(int frequency_hz) {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("SetOpusMaxPlaybackRate"))
    return -1;
  return codec_manager_.CurrentSpeechEncoder()->SetMaxPlaybackRate(frequency_hz)
             ? 0
             : -1;
}

int AudioCodingModuleImpl::EnableOpusDtx() {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("EnableOpusDtx"))
    return -1;
  return codec_manager_.CurrentSpeechEncoder()->SetDtx(true) ? 0 : -1;
}

int AudioCodingModuleImpl::DisableOpusDtx() {
  CriticalSectionScoped lock(acm_crit_sect_.get());
  if (!HaveValidEncoder("DisableOpusDtx"))
    return -1;
  return codec_manager_.CurrentSpeechEncoder()->SetDtx(false) ? 0 : -1;
}

int AudioCodingModuleImpl::GetNetworkStatistics(
    AudioNetworkStatistics* statistics) {
  receiver_.GetNetworkStatistics(statistics);
  return 0;
}

int AudioCodingModuleImpl::SetInitialPlayoutDelay(int delay_ms) {
  {
    CriticalSectionScoped lock(acm_crit_sect_.get());
    if (!receiver_initialized_)
      InitializeReceiverSafe();
  }
  return receiver_.SetInitialDelay(delay_ms);
}

int AudioCodingModuleImpl::EnableNack(size_t max_nack_list_size) {
  return receiver_.EnableNack(max_nack_list_size);
}

void AudioCodingModuleImpl::DisableNack() {
  receiver_.DisableNack();
}

std::vector<uint16_t> AudioCodingModuleImpl::GetNackList(
    int64_t round_trip_time_ms) const {
  return receiver_.GetNackList(round_trip_time_ms);
}

void AudioCodingModuleImpl::GetDecodingCallStatistics(
    AudioDecodingCallStats* stats) const {
  receiver_.GetDecodingCallStatistics(stats);
}

bool AudioCodingModuleImpl::HaveValidEncoder(const char* caller_name) const {
  if (!codec_manager_.CurrentEncoder()) {
    LOG(LS_ERROR) << caller_name << " failed: No send codec is registered.";
    return false;
  }
  return true;
}

}  // namespace acm2

// The module's face.

AudioCodingModule::Config::Config()
    : id(0), clock(Clock::GetRealTimeClock()) {}

AudioCodingModule* AudioCodingModule::Create(int id) {
  return Create(id, Clock::GetRealTimeClock());
}

AudioCodingModule* AudioCodingModule::Create(int id, Clock* clock) {
  Config config;
  config.id = id;
  config.clock = clock;
  config.neteq_config.sample_rate_hz = 16000;
  config.neteq_config.enable_audio_classifier = false;
  config.neteq_config.max_packets_in_buffer = 100;
  config.neteq_config.max_delay_ms = 3000;
  config.neteq_config.background_noise_mode = kBackgroundNoiseFade;
  config.neteq_config.playout_mode = kPlayoutOn;
  config.neteq_config.enable_fast_accelerate = false;
  return Create(config);
}

AudioCodingModule* AudioCodingModule::Create(const Config& config) {
  return new acm2::AudioCodingModuleImpl(config);
}

int AudioCodingModule::NumberOfCodecs() {
  return acm2::ACMCodecDB::NumberOfCodecs();
}

int AudioCodingModule::Codec(int list_id, CodecInst* codec) {
  return acm2::ACMCodecDB::Codec(list_id, codec);
}

int AudioCodingModule::Codec(const char* payload_name, CodecInst* codec,
                             int sampling_freq_hz, int channels) {
  return acm2::ACMCodecDB::Codec(payload_name, codec, sampling_freq_hz,
                                 channels);
}

int AudioCodingModule::Codec(const char* payload_name, int sampling_freq_hz,
                             int channels) {
  return acm2::ACMCodecDB::CodecId(payload_name, sampling_freq_hz, channels);
}

bool AudioCodingModule::IsCodecValid(const CodecInst& codec) {
  return acm2::ACMCodecDB::IsCodecValid(codec);
}

}  // namespace webrtc
