/*
 * Runs one voice channel in both directions, sending encoded audio over RTP and playing the remote
 * stream. Outgoing audio passes Demultiplex, PrepareEncodeAndSend and EncodeAndSend in that order;
 * packets come back through SendData and leave through SendPacket. Incoming packets go from
 * ReceivedRTPPacket to OnReceivedPayloadData and into the coding module, from which GetAudioFrame
 * pulls 10 ms at a time. SetEngineInformation must come before Init. callback_crit_ guards
 * observers, media processors and the transport; file_crit_ guards file players, the recorder and
 * the frame sinks.
 */
#include "webrtc/voice/channel.h"

#include <string.h>
#include <strings.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/voice/audio_frame_tools.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/modules/audio_device/include/audio_device.h"
#include "webrtc/voice/utility.h"

namespace webrtc {
namespace voe {

namespace {

// UnwrapRtxPacket refuses longer packets before it tries to restore them.
const size_t kMaxRtxPacketBytes = 1500;

// The left and right pan factors as one word.
uint64_t PackPan(float left, float right) {
  // Both factors travel in one 64-bit atomic, so the playout thread cannot see a new left factor
  // beside an old right one. The bits are copied with memcpy, as reading a float through an
  // integer pointer would break the aliasing rules. 1.0f is 0x3F800000, so equal factors of 1 give
  // 0x3F8000003F800000.
  uint32_t l, r;
  memcpy(&l, &left, sizeof(l));
  memcpy(&r, &right, sizeof(r));
  return (static_cast<uint64_t>(l) << 32) | r;
}

// Reverses PackPan: the upper half is the left factor, the lower half the right one.
void UnpackPan(uint64_t pan, float* left, float* right) {
  const uint32_t l = static_cast<uint32_t>(pan >> 32);
  const uint32_t r = static_cast<uint32_t>(pan);
  memcpy(left, &l, sizeof(l));
  memcpy(right, &r, sizeof(r));
}

// Compares modulo 2^32, so the order survives the wrap of the RTP clock: 0x10 is newer than
// 0xFFFFFFF0, because the difference is 0x20. At a distance of exactly half the range both
// directions would look alike, and the numerically larger value counts as newer, so that only one
// of the two wins.
bool IsNewerTimestamp(uint32_t timestamp, uint32_t prev) {
  if (timestamp == prev)
    return false;
  const uint32_t diff = timestamp - prev;
  if (diff == 0x80000000u)
    return timestamp > prev;
  return diff < 0x80000000u;
}

}  // namespace

// Keeps the receive statistics of the remote stream this channel plays. It
// follows the RTP receiver's SSRC: fixed to the channel's own SSRC it would
// never see a report, since the receive statistics are kept per remote SSRC.
class Channel::StatisticsProxy : public RtcpStatsListener {
 public:
  explicit StatisticsProxy(uint32_t ssrc) : ssrc_(ssrc) {}
  // A repeated SSRC keeps the figures gathered so far. A new one starts from empty statistics, so
  // that the peak jitter of the former stream is not reported for the next.
  void SetSsrc(uint32_t ssrc) {
    rtc::CritScope lock(&lock_);
    if (ssrc == ssrc_)
      return;
    ssrc_ = ssrc;
    stats_ = RtcpStreamStats();
    max_jitter_ = 0;
  }
  // Reports for other streams are ignored, so GetJitter speaks only of the stream being played.
  // The latest statistics replace the old ones, while the jitter maximum only grows until the SSRC
  // changes.
  void OnStatisticsUpdated(const RtcpStreamStats& statistics,
                           uint32_t ssrc) override {
    rtc::CritScope lock(&lock_);
    if (ssrc != ssrc_)
      return;
    stats_ = statistics;
    if (statistics.jitter > max_jitter_)
      max_jitter_ = statistics.jitter;
  }
  void OnCnameChanged(const char*, uint32_t) override {}
  void GetJitter(uint32_t* jitter, uint32_t* max_jitter) const {
    rtc::CritScope lock(&lock_);
    *jitter = stats_.jitter;
    *max_jitter = max_jitter_;
  }

 private:
  // Guards the SSRC and the figures together: SetSsrc, the statistics callback and GetJitter may
  // come from different threads, and a report must not be stored under an SSRC that has just been
  // replaced.
  mutable rtc::CriticalSection lock_;
  uint32_t ssrc_;
  RtcpStreamStats stats_;
  // The highest jitter since the last SSRC change, in RTP timestamp units; GetRTPStatistics
  // converts it to milliseconds.
  uint32_t max_jitter_ = 0;
};

// The caller receives a bare pointer from new and has to delete it. The channel is not usable yet:
// SetEngineInformation and then Init must follow.
int32_t Channel::CreateChannel(Channel*& channel,
                               int32_t channel_id,
                               uint32_t instance_id,
                               const ChannelConfig& config) {
  channel = new Channel(channel_id, instance_id, config);
  return 0;
}

namespace {
// Puts the instance in the upper 16 bits and the channel in the lower ones: instance 1 with
// channel 3 gives 65539. SendPacket and SendRTCPPacket mask with 0xFFFF to get the channel back,
// so channel ids must fit into 16 bits.
int32_t ModuleId(uint32_t instance_id, int32_t channel_id) {
  return static_cast<int32_t>((instance_id << 16) + channel_id);
}
}  // namespace

// Builds the receiver, the coding module and the RTP module, and makes this channel their callback
// target and transport. Members are initialised in the order in which the class declares them, so
// clock_ must be declared before receive_statistics_, and both clock_ and payload_registry_ before
// rtp_receiver_, which is built from them.
Channel::Channel(int32_t channel_id,
                 uint32_t instance_id,
                 const ChannelConfig& config)
    : file_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      callback_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      channel_id_(channel_id),
      clock_(config.clock ? config.clock : Clock::GetRealTimeClock()),
      rtp_header_parser_(RtpHeaderParser::Create()),
      payload_registry_(new RTPPayloadRegistry(RtpPayloadStrategy::Create(true))),
      receive_statistics_(ReceiveStatistics::Create(clock_)),
      rtp_receiver_(RtpReceiver::CreateAudioReceiver(
          ModuleId(instance_id, channel_id), clock_, this, this, this,
          payload_registry_.get())),
      rtcp_observer_(this),
      loss_predictor_(clock_),
      input_file_id_(ModuleId(instance_id, channel_id) + 1024),
      output_file_id_(ModuleId(instance_id, channel_id) + 1025),
      recorder_id_(ModuleId(instance_id, channel_id) + 1026),
      inband_dtmf_queue_(ModuleId(instance_id, channel_id)),
      inband_dtmf_generator_(ModuleId(instance_id, channel_id)),
      ntp_estimator_(clock_),
      ts_stats_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      assoc_send_channel_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      associate_send_channel_(new ChannelOwner(nullptr)) {
  // With both factors at exactly 1.0 GetAudioFrame skips the panning step and leaves mono frames
  // mono.
  pan_.store(PackPan(1.0f, 1.0f));
  memset(restore_buffer_, 0, sizeof(restore_buffer_));
  send_frame_.Reset();
  AudioCodingModule::Config acm_config;
  acm_config.id = ModuleId(instance_id, channel_id);
  acm_config.neteq_config.sample_rate_hz = 16000;
  acm_config.neteq_config.enable_audio_classifier = false;
  // A configured capacity is raised to at least 20 packets, and zero or a negative value selects
  // 50: 5 becomes 20, 30 stays 30 and 0 becomes 50.
  acm_config.neteq_config.max_packets_in_buffer =
      config.neteq_capacity > 0 ? (config.neteq_capacity > 20 ? config.neteq_capacity : 20)
                                : 50;
  acm_config.neteq_config.max_delay_ms = 2000;
  acm_config.neteq_config.background_noise_mode = kBackgroundNoiseOff;
  acm_config.neteq_config.playout_mode = kPlayoutOn;
  acm_config.neteq_config.enable_fast_accelerate = config.neteq_fast_accelerate;
  acm_config.clock = clock_;
  audio_coding_.reset(AudioCodingModule::Create(acm_config));

  ModuleRtpRtcpImpl::Configuration rtp_config;
  rtp_config.id = ModuleId(instance_id, channel_id);
  rtp_config.audio = true;
  rtp_config.clock = clock_;
  rtp_config.receive_statistics = receive_statistics_.get();
  rtp_config.outgoing_transport = this;
  rtp_config.bandwidth_callback = &rtcp_observer_;
  rtp_config.audio_messages = this;
  rtp_rtcp_.reset(ModuleRtpRtcpImpl::Create(rtp_config));

  // The remote SSRC is unknown until the first stream arrives. OnIncomingSSRCChanged then points
  // the proxy at it.
  statistics_proxy_.reset(new StatisticsProxy(0));
  receive_statistics_->RegisterRtcpStatisticsCallback(statistics_proxy_.get());
}

// Takes the channel apart from the outside in: callbacks and media processors first, then sending
// and playout, and only then the file objects. StopPlayout takes the channel out of the mixer, so
// it has to come before the players and the recorder that GetAudioFrame uses are deleted. It runs
// before the file lock is taken, because the mixer has a lock of its own.
Channel::~Channel() {
  receive_statistics_->RegisterRtcpStatisticsCallback(nullptr);
  if (output_external_media_)
    DeRegisterExternalMediaProcessing(0);
  if (state_.Get().input_external_media)
    DeRegisterExternalMediaProcessing(2);
  StopSend();
  StopPlayout();
  {
    CriticalSectionScoped cs(file_crit_.get());
    // Each player loses its listener before it is stopped, so that it no longer refers to this
    // channel while it is being shut down. A null pointer means that no file was started or that
    // it was stopped already.
    for (FilePlayer** player : {&input_file_player_, &output_file_player_}) {
      if (*player) {
        (*player)->SetFileEvents(nullptr);
        (*player)->StopPlayingFile();
        FilePlayer::DeleteInstance(*player);
        *player = nullptr;
      }
    }
    if (output_file_recorder_) {
      output_file_recorder_->SetFileEvents(nullptr);
      output_file_recorder_->StopRecording();
      FileRecorder::DeleteInstance(output_file_recorder_);
      output_file_recorder_ = nullptr;
    }
    frame_sinks_.clear();
    sinks_present_ = false;
  }
  audio_coding_->RegisterTransportCallback(nullptr);
  audio_coding_->RegisterVADCallback(nullptr);
  // The process thread must let go of the RTP module before the module is destroyed along with the
  // members. The pointer is null when SetEngineInformation was not called.
  if (process_thread_)
    process_thread_->DeRegisterModule(rtp_rtcp_.get());
}

// Only the addresses are kept, so the engine's objects must outlive the channel. Call this before
// Init, which refuses to run without the statistics and the process thread. The observer alone is
// set under callback_crit_, as RegisterVoiceEngineObserver and its counterpart may change it later
// under the same lock.
int32_t Channel::SetEngineInformation(Statistics& statistics,
                                      OutputMixer& output_mixer,
                                      TransmitMixer& transmit_mixer,
                                      ProcessThread& process_thread,
                                      AudioDeviceModule& audio_device_module,
                                      VoiceEngineObserver* voice_engine_observer,
                                      rtc::CriticalSection* callback_lock) {
  engine_statistics_ = &statistics;
  output_mixer_ = &output_mixer;
  transmit_mixer_ = &transmit_mixer;
  process_thread_ = &process_thread;
  audio_device_module_ = &audio_device_module;
  engine_callback_lock_ = callback_lock;
  CriticalSectionScoped cs(callback_crit_.get());
  voice_engine_observer_ = voice_engine_observer;
  return 0;
}

// The short form leaves the mixer and the audio device unset. The code that uses them tests for
// null, so such a channel can start playout without being added to a mixer and takes the device's
// delay as 0.
int32_t Channel::SetEngineInformation(Statistics& statistics,
                                      ProcessThread& process_thread) {
  engine_statistics_ = &statistics;
  process_thread_ = &process_thread;
  return 0;
}

// Both objects stay owned by the channel and are valid only as long as it lives.
int32_t Channel::GetRtpRtcp(ModuleRtpRtcpImpl** rtp_rtcp,
                            RtpReceiver** receiver) const {
  *rtp_rtcp = rtp_rtcp_.get();
  *receiver = rtp_receiver_.get();
  return 0;
}

// Names the channel whose round-trip time stands in when this one has no report blocks of its own;
// CurrentRttMs reads it. A channel that sends nothing gets no reports about itself, which is the
// usual case for this.
void Channel::AssociateSendChannel(const ChannelOwner& channel) {
  CriticalSectionScoped lock(assoc_send_channel_lock_.get());
  *associate_send_channel_ = channel;
}

// Clears the association only if it points at the given channel, so that removing one channel does
// not undo a link to another.
void Channel::DisassociateSendChannel(int32_t channel_id) {
  CriticalSectionScoped lock(assoc_send_channel_lock_.get());
  Channel* channel = associate_send_channel_->channel();
  if (channel && channel->ChannelId() == channel_id)
    *associate_send_channel_ = ChannelOwner(nullptr);
}

// Brings the channel into service once the engine information is set. The RTP module is registered
// with the process thread before the steps that can fail, and a failed Init leaves it registered
// until the destructor removes it. The transport callback is what brings encoded audio to
// SendData, and the VAD callback leads to InFrameType.
int32_t Channel::Init() {
  state_.Reset();
  if (engine_statistics_ == nullptr || process_thread_ == nullptr)
    return -1;
  process_thread_->RegisterModule(rtp_rtcp_.get());
  if (audio_coding_->InitializeReceiver() == -1) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "Channel::Init() unable to initialize the ACM");
    return -1;
  }
  rtp_receiver_->GetTelephoneEventHandler()->SetForwardToDecoder(true);
  rtp_rtcp_->SetRtcpMode(kRtcpModeCompound);
  if (audio_coding_->RegisterTransportCallback(this) == -1 ||
      audio_coding_->RegisterVADCallback(this) == -1) {
    engine_statistics_->SetLastError(VE_CANNOT_INIT_CHANNEL, kTraceError,
                                     "Channel::Init() callbacks not registered");
    return -1;
  }
  if (RegisterCodecsAtInit() != 0)
    return -1;
  // Receive-side processing starts switched off, with moderate noise
  // suppression and adaptive digital gain control ready for when it is
  // switched on. The processor is built only then, so nothing can fail here.
  {
    rtc::CritScope lock(&rx_apm_lock_);
    // With these defaults GetRxNsStatus reports mode 3 + 1 = 4 and GetRxAgcStatus reports mode 3.
    rx_settings_ = nyx_apm::Settings();
    rx_settings_.noise_suppression_level = 1;
    rx_settings_.gain_control_mode = 1;
    rx_settings_.experimental_agc = false;
    rx_apm_.reset();
  }
  return 0;
}

// Walks the codec table once and offers each entry to the RTP receiver, with a negative rate
// passed as 0. Some kinds are set up further in the branches below. Refusals are tolerated
// throughout, and the result is 0 whatever happened, so Init cannot learn here that a codec is
// missing.
int32_t Channel::RegisterCodecsAtInit() {
  for (int idx = 0; idx < AudioCodingModule::NumberOfCodecs(); ++idx) {
    CodecInst codec;
    AudioCodingModule::Codec(idx, &codec);
    // Entries the receiver refuses (payload type 300) are left out.
    rtp_receiver_->RegisterReceivePayload(
        codec.plname, static_cast<int8_t>(codec.pltype),
        static_cast<uint32_t>(codec.plfreq), static_cast<uint8_t>(codec.channels),
        codec.rate < 0 ? 0 : static_cast<uint32_t>(codec.rate));
    // Mono PCMU becomes the send codec, so that the channel has one before the application calls
    // SetSendCodec.
    if (strcasecmp(codec.plname, "PCMU") == 0 && codec.channels == 1) {
      SetSendCodec(codec);
    } else if (strcasecmp(codec.plname, "AAC") == 0 ||
               strcasecmp(codec.plname, "telephone-event") == 0) {
      // Decoding is registered only once the RTP module has accepted the payload type for sending,
      // so that both sides know the same types.
      if (rtp_rtcp_->RegisterSendPayload(codec) == 0)
        audio_coding_->RegisterReceiveCodec(codec);
    } else if (strcasecmp(codec.plname, "CN") == 0) {
      // Comfort noise has to pass the encoder, the decoder and the RTP module in turn; the first
      // refusal ends the chain.
      if (audio_coding_->RegisterSendCodec(codec) == 0 &&
          audio_coding_->RegisterReceiveCodec(codec) == 0)
        rtp_rtcp_->RegisterSendPayload(codec);
    } else if (strcasecmp(codec.plname, "RED") == 0) {
      // RED is set up for receiving only. Sending it needs a payload type through SetREDStatus.
      audio_coding_->RegisterReceiveCodec(codec);
    }
  }
  return 0;
}

// Sets the encoder first and then tells the RTP module which payload type and packet size to
// expect. If the payload type is refused, for instance because another codec holds it, it is freed
// and registered once more. Failures return -1 without setting the engine's last error, so a
// caller that wants one must set it itself.
int32_t Channel::SetSendCodec(const CodecInst& codec) {
  if (audio_coding_->RegisterSendCodec(codec) != 0)
    return -1;
  if (rtp_rtcp_->RegisterSendPayload(codec) != 0) {
    rtp_rtcp_->DeRegisterSendPayload(static_cast<int8_t>(codec.pltype));
    if (rtp_rtcp_->RegisterSendPayload(codec) != 0)
      return -1;
  }
  if (rtp_rtcp_->SetAudioPacketSize(static_cast<uint16_t>(codec.pacsize)) != 0)
    return -1;
  return 0;
}

int32_t Channel::GetSendCodec(CodecInst& codec) {
  return audio_coding_->SendCodec(&codec);
}

int32_t Channel::GetRecCodec(CodecInst& codec) {
  return audio_coding_->ReceiveCodec(&codec);
}

// Registers a receive codec with the RTP receiver and the coding module, or removes it when pltype
// is -1. Both need the same table, since the receiver sorts packets by payload type and the
// decoder is chosen by it. That is why a change is refused while the channel plays or receives.
int32_t Channel::SetRecPayloadType(const CodecInst& codec) {
  const ChannelState::State state = state_.Get();
  if (state.playing) {
    engine_statistics_->SetLastError(VE_ALREADY_PLAYING, kTraceError,
                                     "SetRecPayloadType() unable to set PT while "
                                     "playing");
    return -1;
  }
  if (state.receiving) {
    engine_statistics_->SetLastError(VE_ALREADY_LISTENING, kTraceError,
                                     "SetRecPayloadType() unable to set PT while "
                                     "listening");
    return -1;
  }
  // To remove a codec its current payload type is looked up by name, frequency, channels and rate.
  // A codec that is not registered counts as removed already and gives 0.
  if (codec.pltype == -1) {
    int8_t pltype = -1;
    if (payload_registry_->ReceivePayloadType(
            codec.plname, codec.plfreq, codec.channels,
            codec.rate < 0 ? 0 : codec.rate, &pltype) != 0)
      return 0;
    if (rtp_receiver_->DeRegisterReceivePayload(pltype) != 0) {
      engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                       "SetRecPayloadType() RTP/RTCP-module "
                                       "deregistration failed");
      return -1;
    }
    if (audio_coding_->UnregisterReceiveCodec(pltype) != 0) {
      engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                       "SetRecPayloadType() ACM deregistration "
                                       "failed");
      return -1;
    }
    return 0;
  }
  // One deregister-and-retry for each registration.
  auto receiver_register = [&]() {
    return rtp_receiver_->RegisterReceivePayload(
        codec.plname, static_cast<int8_t>(codec.pltype),
        static_cast<uint32_t>(codec.plfreq), static_cast<uint8_t>(codec.channels),
        codec.rate < 0 ? 0 : static_cast<uint32_t>(codec.rate));
  };
  if (receiver_register() != 0) {
    rtp_receiver_->DeRegisterReceivePayload(static_cast<int8_t>(codec.pltype));
    if (receiver_register() != 0) {
      engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                       "SetRecPayloadType() RTP/RTCP-module "
                                       "registration failed");
      return -1;
    }
  }
  if (audio_coding_->RegisterReceiveCodec(codec) != 0) {
    audio_coding_->UnregisterReceiveCodec(static_cast<uint8_t>(codec.pltype));
    if (audio_coding_->RegisterReceiveCodec(codec) != 0) {
      engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                       "SetRecPayloadType() ACM registration "
                                       "failed");
      return -1;
    }
  }
  return 0;
}

// The name, frequency, channels and rate in |codec| select the entry, and only pltype is filled
// in. On failure |codec| stays as it was.
int32_t Channel::GetRecPayloadType(CodecInst& codec) {
  int8_t pltype = -1;
  if (payload_registry_->ReceivePayloadType(
          codec.plname, codec.plfreq, static_cast<uint8_t>(codec.channels),
          codec.rate < 0 ? 0 : static_cast<uint32_t>(codec.rate),
          &pltype) != 0) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceWarning,
                                     "GetRecPayloadType() failed to retrieve "
                                     "RX payload type");
    return -1;
  }
  codec.pltype = pltype;
  return 0;
}

// Discontinuous transmission depends on voice detection: it is switched on only if enable_vad is
// set and disable_dtx is not. With enable_vad false the value of disable_dtx makes no difference.
int32_t Channel::SetVADStatus(bool enable_vad, ACMVADMode mode, bool disable_dtx) {
  if (audio_coding_->SetVAD(!disable_dtx && enable_vad, enable_vad, mode) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetVADStatus() failed to set VAD");
    return -1;
  }
  return 0;
}

// A payload type is a 7-bit field in the RTP header, hence the limit of 127. The type is
// remembered only after the module has accepted it, so GetSendTelephoneEventPayloadType does not
// report a refused one.
int32_t Channel::SetSendTelephoneEventPayloadType(unsigned char type) {
  if (type > 127) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "SetSendTelephoneEventPayloadType() invalid "
                                     "type");
    return -1;
  }
  CodecInst codec = {type, "telephone-event", 8000, 0, 0, 0};
  if (rtp_rtcp_->RegisterSendPayload(codec) != 0) {
    rtp_rtcp_->DeRegisterSendPayload(static_cast<int8_t>(codec.pltype));
    if (rtp_rtcp_->RegisterSendPayload(codec) != 0) {
      engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                       "SetSendTelephoneEventPayloadType() failed "
                                       "to register send payload type");
      return -1;
    }
  }
  send_telephone_event_payload_type_ = type;
  return 0;
}

int32_t Channel::GetSendTelephoneEventPayloadType(unsigned char& type) {
  type = send_telephone_event_payload_type_;
  return 0;
}

// Only queues the tone; WriteInbandTone writes it into the outgoing frames later. The local
// playback choice is one flag for the channel and not part of the queued tone, so the latest call
// also decides for tones still waiting. The length must fit into 16 bits and the attenuation into
// 8.
int32_t Channel::SendTelephoneEventInband(unsigned char event_code,
                                          int length_ms,
                                          int attenuation_db,
                                          bool play_dtmf_event) {
  if (!Sending())
    return -1;
  play_inband_dtmf_locally_ = play_dtmf_event;
  inband_dtmf_queue_.QueueTone(event_code, static_cast<uint16_t>(length_ms),
                               static_cast<uint8_t>(attenuation_db));
  return 0;
}

int32_t Channel::SetBitRate(int bitrate_bps) {
  audio_coding_->SetBitRate(bitrate_bps);
  return 0;
}

int32_t Channel::SetCodecFECStatus(bool enable) {
  if (audio_coding_->SetCodecFEC(enable) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetCodecFECStatus() failed to set FEC state");
    return -1;
  }
  return 0;
}

bool Channel::GetCodecFECStatus() {
  return audio_coding_->CodecFEC();
}

int32_t Channel::SetOpusMaxPlaybackRate(int frequency_hz) {
  if (audio_coding_->SetOpusMaxPlaybackRate(frequency_hz) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetOpusMaxPlaybackRate() failed to set "
                                     "maximum playback rate");
    return -1;
  }
  return 0;
}

int32_t Channel::SetOpusDtx(bool enable) {
  const int ret = enable ? audio_coding_->EnableOpusDtx()
                         : audio_coding_->DisableOpusDtx();
  if (ret != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetOpusDtx() failed");
    return -1;
  }
  return 0;
}

// Mirrors SetVADStatus: the coding module says whether DTX is on, while the caller is told whether
// it is disabled.
int32_t Channel::GetVADStatus(bool& enabled_vad, ACMVADMode& mode,
                              bool& disabled_dtx) {
  bool dtx = false;
  if (audio_coding_->VAD(&dtx, &enabled_vad, &mode) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "GetVADStatus() failed to get VAD status");
    return -1;
  }
  disabled_dtx = !dtx;
  return 0;
}

int32_t Channel::SetRedPayloadType(int red_payload_type) {
  CodecInst codec;
  bool found = false;
  for (int idx = 0; idx < AudioCodingModule::NumberOfCodecs(); ++idx) {
    AudioCodingModule::Codec(idx, &codec);
    if (strcasecmp(codec.plname, "RED") == 0) {
      found = true;
      break;
    }
  }
  if (!found) {
    engine_statistics_->SetLastError(VE_RED_NOT_SUPPORTED, kTraceError,
                                     "SetRedPayloadType() RED is not supported");
    return -1;
  }
  // The table entry only supplies the other codec fields. The caller's payload type replaces its
  // own and then goes to both the coding module and the RTP module, which must agree on it.
  codec.pltype = red_payload_type;
  if (audio_coding_->RegisterSendCodec(codec) < 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetRedPayloadType() RED registration in "
                                     "the coding module failed");
    return -1;
  }
  if (rtp_rtcp_->SetSendREDPayloadType(static_cast<int8_t>(red_payload_type)) != 0) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                     "SetRedPayloadType() RED registration in "
                                     "the RTP/RTCP module failed");
    return -1;
  }
  return 0;
}

// Only 16000 and 32000 Hz are passed to the lookup as they are; other values, 8000 among them,
// become -1. The entry found gets the caller's payload type and is registered with the encoder
// first. The RTP module comes second, with one retry after freeing the type.
int32_t Channel::SetSendCNPayloadType(int type, int frequency) {
  const int freq = frequency == 32000 ? 32000 : frequency == 16000 ? 16000 : -1;
  CodecInst codec;
  if (AudioCodingModule::Codec("CN", &codec, freq, 1) < 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetSendCNPayloadType() failed to retrieve "
                                     "default CN codec settings");
    return -1;
  }
  codec.pltype = type;
  if (audio_coding_->RegisterSendCodec(codec) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetSendCNPayloadType() failed to register "
                                     "CN to ACM");
    return -1;
  }
  if (rtp_rtcp_->RegisterSendPayload(codec) != 0) {
    rtp_rtcp_->DeRegisterSendPayload(static_cast<int8_t>(codec.pltype));
    if (rtp_rtcp_->RegisterSendPayload(codec) != 0) {
      engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                       "SetSendCNPayloadType() failed to "
                                       "register CN to RTP/RTCP module");
      return -1;
    }
  }
  return 0;
}

// The payload type is registered before RED is switched on, so that no RED packet goes out under
// an unset type. When switching off, red_payload_type is ignored and not even checked for its
// range of 0 to 127.
int32_t Channel::SetREDStatus(bool enable, int red_payload_type) {
  if (enable) {
    if (red_payload_type < 0 || red_payload_type >= 128) {
      engine_statistics_->SetLastError(VE_INVALID_RED_PAYLOAD_TYPE, kTraceError,
                                       "SetREDStatus() invalid RED payload type");
      return -1;
    }
    if (SetRedPayloadType(red_payload_type) < 0) {
      engine_statistics_->SetLastError(VE_RED_NOT_SUPPORTED, kTraceError,
                                       "SetREDStatus() RED is not supported");
      return -1;
    }
  }
  if (audio_coding_->SetREDStatus(enable) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetREDStatus() failed to set RED state in "
                                     "the coding module");
    return -1;
  }
  return 0;
}

// red_payload_type is written only while RED is on; otherwise the caller's value stays.
int32_t Channel::GetREDStatus(bool& enabled, int& red_payload_type) {
  enabled = audio_coding_->REDStatus();
  if (enabled) {
    int8_t payload_type = -1;
    if (rtp_rtcp_->SendREDPayloadType(&payload_type) != 0) {
      engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                       "GetREDStatus() failed to retrieve RED PT "
                                       "from RTP/RTCP module");
      return -1;
    }
    red_payload_type = payload_type;
  }
  return 0;
}

// The local playback flag is stored before the event is handed over, because OnPlayTelephoneEvent
// reads it when the RTP module reports the event. It stays set for later events until the next
// call. The length must fit into 16 bits and the attenuation into 8.
int32_t Channel::SendTelephoneEventOutband(unsigned char event_code,
                                           int length_ms,
                                           int attenuation_db,
                                           bool play_dtmf_event) {
  play_outband_dtmf_locally_ = play_dtmf_event;
  if (rtp_rtcp_->SendTelephoneEventOutband(event_code,
                                           static_cast<uint16_t>(length_ms),
                                           static_cast<uint8_t>(attenuation_db)) != 0) {
    engine_statistics_->SetLastError(VE_SEND_DTMF_FAILED, kTraceWarning,
                                     "SendTelephoneEventOutband() failed to send "
                                     "event");
    return -1;
  }
  return 0;
}

// The flag makes PrepareEncodeAndSend measure the level and SendData attach it. The extension is
// deregistered first in both cases, so that a call with a new id replaces the old one instead of
// colliding with it.
int32_t Channel::SetSendAudioLevelIndicationStatus(bool enable, unsigned char id) {
  include_audio_level_ = enable;
  rtp_rtcp_->DeregisterSendRtpHeaderExtension(kRtpExtensionAudioLevel);
  if (enable)
    return rtp_rtcp_->RegisterSendRtpHeaderExtension(kRtpExtensionAudioLevel, id);
  return 0;
}

// Here too the old id is dropped before the new one is registered. If the new id is refused the
// parser is left without this extension.
int32_t Channel::SetReceiveAudioLevelIndicationStatus(bool enable, unsigned char id) {
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionAudioLevel);
  if (enable &&
      !rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, id))
    return -1;
  return 0;
}

int32_t Channel::SetSendAbsoluteSenderTimeStatus(bool enable, unsigned char id) {
  rtp_rtcp_->DeregisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime);
  if (enable)
    return rtp_rtcp_->RegisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime,
                                                     id);
  return 0;
}

int32_t Channel::SetReceiveAbsoluteSenderTimeStatus(bool enable, unsigned char id) {
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime);
  if (enable && !rtp_header_parser_->RegisterRtpHeaderExtension(
                    kRtpExtensionAbsoluteSendTime, id))
    return -1;
  return 0;
}

// Reports the kind of the last frame the encoder announced through InFrameType: 1 for speech, 0
// for anything else. Relaxed order is enough, because no other data is read on the strength of
// this value.
int32_t Channel::VoiceActivityIndicator(int& activity) {
  activity = send_frame_type_.load(std::memory_order_relaxed);
  return 0;
}

int32_t Channel::SetRTCP_CNAME(const char* c_name) {
  if (rtp_rtcp_->SetCNAME(c_name) != 0) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                     "SetRTCP_CNAME() failed to set RTCP CNAME");
    return -1;
  }
  return 0;
}

// The caller's buffer must hold 256 bytes. The name is fetched into a local buffer first, so that
// |c_name| stays untouched when the lookup fails.
int32_t Channel::GetRemoteRTCP_CNAME(char c_name[256]) {
  if (c_name == nullptr) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "GetRemoteRTCP_CNAME() invalid CNAME input "
                                     "buffer");
    return -1;
  }
  char name[256];
  if (rtp_rtcp_->RemoteCNAME(rtp_receiver_->SSRC(), name) != 0) {
    engine_statistics_->SetLastError(VE_CANNOT_RETRIEVE_CNAME, kTraceError,
                                     "GetRemoteRTCP_CNAME() failed to retrieve "
                                     "remote RTCP CNAME");
    return -1;
  }
  // Ends the string inside the buffer, whatever was written there, so that strcpy cannot run past
  // it.
  name[255] = '\0';
  strcpy(c_name, name);
  return 0;
}

int32_t Channel::GetRTCPStatus(bool& enabled) {
  enabled = rtp_rtcp_->GetRtcpMode() != kRtcpModeOff;
  return 0;
}

int32_t Channel::GetRemoteSSRC(uint32_t& ssrc) {
  ssrc = rtp_receiver_->SSRC();
  return 0;
}

// A value of 0 stands for not known yet. ReceivedRTPPacket updates the timestamp with each packet,
// less the delay of the audio device.
int32_t Channel::GetPlayoutTimestamp(uint32_t& timestamp) {
  if (playout_timestamp_rtp_ == 0) {
    engine_statistics_->SetLastError(VE_CANNOT_RETRIEVE_VALUE, kTraceError,
                                     "GetPlayoutTimestamp() failed to retrieve "
                                     "timestamp");
    return -1;
  }
  timestamp = playout_timestamp_rtp_;
  return 0;
}

// Adds the smoothed waiting time in the jitter buffer to the length of one packet and reports the
// device delay separately. An average of 0 means that TrackPacketDelay has measured nothing yet,
// and the outputs are then left alone.
bool Channel::GetDelayEstimate(int* jitter_buffer_delay_ms,
                               int* playout_buffer_delay_ms) const {
  // The 500 added below rounds to the nearest millisecond: 42562 µs become 43 ms, and with packets
  // of 20 ms the estimate is 63 ms.
  const uint32_t average_us = average_jitter_buffer_delay_us_.load();
  if (average_us == 0)
    return false;
  *jitter_buffer_delay_ms =
      static_cast<int>((average_us + 500) / 1000) + recv_packet_delay_ms_.load();
  *playout_buffer_delay_ms = static_cast<int>(playout_delay_ms_.load());
  return true;
}

// Receivers tell streams apart by their SSRC, so a change in the middle of sending would look like
// a new source.
int32_t Channel::SetLocalSSRC(uint32_t ssrc) {
  if (Sending()) {
    engine_statistics_->SetLastError(VE_ALREADY_SENDING, kTraceError,
                                     "SetLocalSSRC() already sending");
    return -1;
  }
  rtp_rtcp_->SetSSRC(ssrc);
  return 0;
}

int32_t Channel::GetLocalSSRC(uint32_t& ssrc) {
  ssrc = rtp_rtcp_->SSRC();
  return 0;
}

int32_t Channel::SetInitTimestamp(uint32_t timestamp) {
  if (Sending()) {
    engine_statistics_->SetLastError(VE_SENDING_ALREADY_ACTIVE, kTraceError,
                                     "SetInitTimestamp() already sending");
    return -1;
  }
  rtp_rtcp_->SetStartTimestamp(timestamp);
  return 0;
}

// Sequence numbers are unsigned 16-bit values, so a negative argument stands for the upper half of
// the range: -1 gives 65535. StartSend uses this call to carry on from the number kept by
// StopSend.
int32_t Channel::SetInitSequenceNumber(int16_t sequence_number) {
  if (Sending()) {
    engine_statistics_->SetLastError(VE_SENDING_ALREADY_ACTIVE, kTraceError,
                                     "SetInitSequenceNumber() already sending");
    return -1;
  }
  rtp_rtcp_->SetSequenceNumber(static_cast<uint16_t>(sequence_number));
  return 0;
}

// Covers both directions: the RTP module keeps up to max_packets sent packets for retransmission,
// and the coding module keeps a list of missing ones to ask for. nack_enabled_ lets
// OnReceivedPayloadData skip that list while it is off. The reordering threshold is set when
// switching off too, so max_packets matters in both cases.
void Channel::SetNACKStatus(bool enable, int max_packets) {
  nack_enabled_ = enable;
  rtp_receiver_->SetNACKStatus(enable ? 2 : 0);
  receive_statistics_->SetMaxReorderingThreshold(max_packets);
  if (enable) {
    rtp_rtcp_->SetStorePacketsStatus(true, static_cast<uint16_t>(max_packets));
    audio_coding_->EnableNack(static_cast<size_t>(max_packets));
  } else {
    rtp_rtcp_->SetStorePacketsStatus(false, 0);
    audio_coding_->DisableNack();
  }
}

// Both ends of the range are allowed: 0 and 10000 ms pass, -1 and 10001 are refused before the
// coding module sees them.
int32_t Channel::SetInitialPlayoutDelay(int delay_ms) {
  if (delay_ms < 0 || delay_ms > 10000) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "SetInitialPlayoutDelay() invalid min delay");
    return -1;
  }
  if (audio_coding_->SetInitialPlayoutDelay(delay_ms) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetInitialPlayoutDelay() failed");
    return -1;
  }
  return 0;
}

int32_t Channel::SetMinimumPlayoutDelay(int delay_ms) {
  if (delay_ms < 0 || delay_ms > 10000) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "SetMinimumPlayoutDelay() invalid min delay");
    return -1;
  }
  if (audio_coding_->SetMinimumPlayoutDelay(delay_ms) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceError,
                                     "SetMinimumPlayoutDelay() failed");
    return -1;
  }
  return 0;
}

// Tells the payload registry which SSRC and payload type carry retransmissions and which payload
// type they restore to. A call with rtx false changes nothing; it does not undo an earlier one.
int32_t Channel::SetLocalReceiver(bool rtx,
                                  uint32_t rtx_ssrc,
                                  int rtx_payload_type,
                                  int associated_payload_type) {
  if (rtx) {
    payload_registry_->SetRtxSsrc(rtx_ssrc);
    payload_registry_->SetRtxPayloadType(rtx_payload_type,
                                         associated_payload_type);
  }
  return 0;
}

// Switching RTCP off has side effects elsewhere: CurrentRttMs gives 0, and both forms of
// GetRTPStatistics read the statistician with a reset, since no report does it for them.
int32_t Channel::SetRTCPStatus(bool enable) {
  rtp_rtcp_->SetRtcpMode(enable ? kRtcpModeCompound : kRtcpModeOff);
  return 0;
}

// Ties the RTX payload type to the payload type of the send codec at this moment, so SetSendCodec
// has to come first. A later change of codec needs another call to renew the pairing.
int32_t Channel::SetRtxSendStatus(uint32_t rtx_ssrc, int rtx_payload_type) {
  CodecInst codec;
  if (audio_coding_->SendCodec(&codec) != 0)
    return -1;
  rtp_rtcp_->SetRtxSsrc(rtx_ssrc);
  rtp_rtcp_->SetRtxSendPayloadType(rtx_payload_type, codec.pltype);
  rtp_rtcp_->SetRtxSendStatus(1);  // retransmitted packets
  return 0;
}

// The mixer accepts the channel before it is marked as playing, so a refusal leaves the state as
// it was. A local file started earlier is attached only now, because AttachLocalFileToMixer does
// nothing while the channel is not playing.
int32_t Channel::StartPlayout() {
  if (Playing())
    return 0;
  if (!external_mixing_ && output_mixer_ &&
      output_mixer_->SetMixabilityStatus(*this, true) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CONF_MIX_MODULE_ERROR, kTraceError,
                                     "StartPlayout() failed to add participant to mixer");
    return -1;
  }
  state_.SetPlaying(true);
  return AttachLocalFileToMixer();
}

// If the mixer does not let go of the channel it stays marked as playing, so the call can be
// repeated. The level is cleared at the end, as otherwise the last peak would still be shown while
// nothing is heard.
int32_t Channel::StopPlayout() {
  if (!Playing())
    return 0;
  if (!external_mixing_ && output_mixer_ &&
      output_mixer_->SetMixabilityStatus(*this, false) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CONF_MIX_MODULE_ERROR, kTraceError,
                                     "StopPlayout() failed to remove participant from mixer");
    return -1;
  }
  state_.SetPlaying(false);
  output_level_.Clear();
  return 0;
}

// Runs at the end of both StartPlayout and StartPlayingFileLocally; whichever comes second finds
// both flags set and does the work. It must be called without file_crit_, because the mixer takes
// its own lock and then the file lock when it fetches audio. If the mixer refuses, the file is
// given up: the flag is lowered and the player deleted.
int Channel::AttachLocalFileToMixer() {
  const ChannelState::State state = state_.Get();
  if (!state.playing || !state.output_file_playing || output_mixer_ == nullptr)
    return 0;
  // The local file is heard even when the mixer would leave the channel
  // out: it becomes an anonymous participant, always mixed.
  if (output_mixer_->SetAnonymousMixabilityStatus(*this, true) != 0) {
    state_.SetOutputFilePlaying(false);
    CriticalSectionScoped cs(file_crit_.get());
    engine_statistics_->SetLastError(VE_AUDIO_CONF_MIX_MODULE_ERROR, kTraceError,
                                     "StartPlayingFile() failed to add participant as file "
                                     "to mixer");
    if (output_file_player_) {
      output_file_player_->SetFileEvents(nullptr);
      output_file_player_->StopPlayingFile();
      FilePlayer::DeleteInstance(output_file_player_);
      output_file_player_ = nullptr;
    }
    return -1;
  }
  return 0;
}

void Channel::OnPlayTelephoneEvent(int32_t /* id */,
                                   uint8_t event,
                                   uint16_t length_ms,
                                   uint8_t volume) {
  // Only events 0 to 15, the sixteen DTMF keys, are played, and only if the last
  // SendTelephoneEventOutband asked for it.
  if (!play_outband_dtmf_locally_ || event > 15 || output_mixer_ == nullptr)
    return;
  // The local tone is 80 ms shorter than the sent one: an event of 160 ms is heard for 80 ms.
  output_mixer_->PlayDtmfTone(event, static_cast<int>(length_ms) - 80, volume);
}

// Restores the sequence number kept by StopSend, so that a receiver sees one continuous stream
// after a pause. A kept value of 0 counts as none, and the RTP module then goes on with its own.
int32_t Channel::StartSend() {
  if (send_sequence_number_)
    SetInitSequenceNumber(static_cast<int16_t>(send_sequence_number_));
  if (Sending())
    return 0;
  // The flag is raised before the RTP module starts and taken back if the module refuses.
  state_.SetSending(true);
  if (rtp_rtcp_->SetSendingStatus(true) != 0) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                     "StartSend() RTP/RTCP failed to start sending");
    CriticalSectionScoped cs(callback_crit_.get());
    state_.SetSending(false);
    return -1;
  }
  return 0;
}

// Does nothing unless the channel is sending, so the destructor can call it in any state. The
// sequence number is read before the RTP module is stopped. A failure to stop is only a warning:
// the channel counts as stopped either way.
int32_t Channel::StopSend() {
  if (!Sending())
    return 0;
  state_.SetSending(false);
  // The next StartSend continues the sequence where this one stopped.
  send_sequence_number_ = rtp_rtcp_->SequenceNumber();
  if (rtp_rtcp_->SetSendingStatus(false) == -1 && engine_statistics_) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceWarning,
                                     "StopSend() RTP/RTCP failed to stop sending");
  }
  return 0;
}

// The count of discarded packets starts again only on a real start; a repeated call while
// receiving keeps it.
int32_t Channel::StartReceiving() {
  if (Receiving())
    return 0;
  state_.SetReceiving(true);
  discarded_packets_ = 0;
  return 0;
}

int32_t Channel::StopReceiving() {
  state_.SetReceiving(false);
  return 0;
}

// StartPlayout and StopPlayout both use this flag to decide whether the mixer is involved. If it
// changed between them, the channel would stay in the mixer after the stop or be removed without
// having been added.
int32_t Channel::SetExternalMixing(bool enabled) {
  if (Playing()) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                                     "SetExternalMixing() cannot be changed while "
                                     "playing.");
    return -1;
  }
  external_mixing_ = enabled;
  return 0;
}

int32_t Channel::SetMute(bool enable) {
  mute_.store(enable);
  return 0;
}

bool Channel::Mute() const {
  return mute_.load();
}

int32_t Channel::SetChannelOutputVolumeScaling(float scaling) {
  output_gain_.store(scaling);
  return 0;
}

// Replaces both factors in one atomic store, so a frame is panned with a matching pair.
int32_t Channel::SetOutputVolumePan(float left, float right) {
  pan_.store(PackPan(left, right));
  return 0;
}

int32_t Channel::GetOutputVolumePan(float& left, float& right) const {
  UnpackPan(pan_.load(), &left, &right);
  return 0;
}

int32_t Channel::GetChannelOutputVolumeScaling(float& scaling) const {
  scaling = output_gain_.load();
  return 0;
}

int32_t Channel::GetSpeechOutputLevel(uint32_t& level) const {
  level = static_cast<uint32_t>(output_level_.Level());
  return 0;
}

int32_t Channel::GetSpeechOutputLevelFullRange(uint32_t& level) const {
  level = static_cast<uint32_t>(output_level_.LevelFullRange());
  return 0;
}

// Builds the new processor before taking the lock, so that the playout thread waits only for the
// exchange and not for the construction. Settings and processor change together, and on failure
// both stay as they were. Each success with a control switched on installs a new processor, so
// whatever the former one had adapted to is lost.
bool Channel::ApplyRxSettings(const nyx_apm::Settings& settings) {
  std::unique_ptr<nyx_apm::AudioProcessor> apm;
  if (settings.gain_control || settings.noise_suppression) {
    apm = nyx_apm::AudioProcessor::Create(settings);
    if (!apm)
      return false;
  } else {
    // Switched off: still check the gain settings, so a bad configuration
    // is refused when it is given and not when the control is enabled.
    nyx_apm::Settings probe = settings;
    probe.gain_control = true;
    if (!nyx_apm::AudioProcessor::Create(probe))
      return false;
  }
  rtc::CritScope lock(&rx_apm_lock_);
  rx_settings_ = settings;
  rx_apm_ = std::move(apm);
  return true;
}

// Works on a copy of the settings and installs it through ApplyRxSettings, so a refused mode or
// configuration changes nothing. Mode 0 keeps the current mode, 1 and 3 select internal mode 1,
// and 4 selects mode 2. GetRxAgcStatus answers only 3 or 4, so a mode set as 1 reads back as 3.
int32_t Channel::SetRxAgcStatus(bool enable, int mode) {
  nyx_apm::Settings settings;
  {
    rtc::CritScope lock(&rx_apm_lock_);
    settings = rx_settings_;
  }
  switch (mode) {
    case 0:
      break;
    case 1:
    case 3:
      settings.gain_control_mode = 1;
      break;
    case 4:
      settings.gain_control_mode = 2;
      break;
    default:
      // Analog gain control needs a microphone volume: not on playout.
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "SetRxAgcStatus() invalid Agc mode");
      return -1;
  }
  settings.gain_control = enable;
  if (!ApplyRxSettings(settings)) {
    engine_statistics_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError,
                                     "SetRxAgcStatus() failed to set Agc state");
    return -1;
  }
  // While neither control is on, this flag spares GetAudioFrame the processing lock. It is raised
  // only after the processor has been installed.
  state_.SetRxApmIsEnabled(settings.gain_control || settings.noise_suppression);
  return 0;
}

int32_t Channel::GetRxAgcStatus(bool& enabled, int& mode) {
  rtc::CritScope lock(&rx_apm_lock_);
  enabled = rx_settings_.gain_control;
  mode = rx_settings_.gain_control_mode == 2 ? 4 : 3;
  return 0;
}

// The on and off switches are not touched here, so the state flag needs no update. While a control
// is on, a full call installs three processors one after the other.
int32_t Channel::SetRxAgcConfig(int target_level_dbov, int compression_gain_db,
                                bool limiter) {
  nyx_apm::Settings settings;
  {
    rtc::CritScope lock(&rx_apm_lock_);
    settings = rx_settings_;
  }
  // In this order; the first refused value ends the call, the ones before
  // it stay set.
  settings.target_level_dbfs = target_level_dbov;
  if (!ApplyRxSettings(settings)) {
    engine_statistics_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError,
                                     "SetRxAgcConfig() failed to set target peak "
                                     "|level| (or envelope) of the Agc");
    return -1;
  }
  settings.compression_gain_db = compression_gain_db;
  if (!ApplyRxSettings(settings)) {
    engine_statistics_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError,
                                     "SetRxAgcConfig() failed to set the range "
                                     "in |gain| the digital compression stage may "
                                     "apply");
    return -1;
  }
  settings.limiter = limiter;
  if (!ApplyRxSettings(settings)) {
    engine_statistics_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError,
                                     "SetRxAgcConfig() failed to set hard limiter "
                                     "to the signal");
    return -1;
  }
  return 0;
}

int32_t Channel::GetRxAgcConfig(int& target_level_dbov, int& compression_gain_db,
                                bool& limiter) {
  rtc::CritScope lock(&rx_apm_lock_);
  target_level_dbov = rx_settings_.target_level_dbfs;
  compression_gain_db = rx_settings_.compression_gain_db;
  limiter = rx_settings_.limiter;
  return 0;
}

// Mode 0 keeps the level, 3 gives level 0, 2 and 5 give level 2, 6 gives level 3, and anything
// else gives level 1, so no mode is refused. GetRxNsStatus answers 3 plus the level: mode 2 is
// stored as level 2 and reads back as 5, and mode 1 reads back as 4.
int32_t Channel::SetRxNsStatus(bool enable, int mode) {
  nyx_apm::Settings settings;
  {
    rtc::CritScope lock(&rx_apm_lock_);
    settings = rx_settings_;
  }
  switch (mode) {
    case 0:
      break;
    case 2:
    case 5:
      settings.noise_suppression_level = 2;
      break;
    case 3:
      settings.noise_suppression_level = 0;
      break;
    case 6:
      settings.noise_suppression_level = 3;
      break;
    default:
      settings.noise_suppression_level = 1;
      break;
  }
  settings.noise_suppression = enable;
  if (!ApplyRxSettings(settings)) {
    engine_statistics_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError,
                                     "SetRxNsStatus() failed to set NS state");
    return -1;
  }
  state_.SetRxApmIsEnabled(settings.gain_control || settings.noise_suppression);
  return 0;
}

int32_t Channel::GetRxNsStatus(bool& enabled, int& mode) {
  rtc::CritScope lock(&rx_apm_lock_);
  enabled = rx_settings_.noise_suppression;
  mode = 3 + rx_settings_.noise_suppression_level;
  return 0;
}

// Holds one observer at a time; a second one is refused until the first is removed. The detection
// flag follows the pointer, so that GetAudioFrame can test it before taking the lock.
int32_t Channel::RegisterRxVadObserver(RxVadObserver& observer) {
  CriticalSectionScoped cs(callback_crit_.get());
  if (rx_vad_observer_) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                                     "RegisterRxVadObserver() observer already "
                                     "enabled");
    return -1;
  }
  rx_vad_observer_ = &observer;
  rx_vad_detection_ = true;
  return 0;
}

// GetAudioFrame calls the observer under the same lock, so once this returns no call from another
// thread is still running in it. Removing an observer twice only leaves a warning.
int32_t Channel::DeRegisterRxVadObserver() {
  CriticalSectionScoped cs(callback_crit_.get());
  if (!rx_vad_observer_) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                     "DeRegisterRxVadObserver() observer already "
                                     "disabled");
    return 0;
  }
  rx_vad_observer_ = nullptr;
  rx_vad_detection_ = false;
  return 0;
}

// SetEngineInformation fills the same slot. If it brought an observer, that one must be
// deregistered before another can be set here.
int32_t Channel::RegisterVoiceEngineObserver(VoiceEngineObserver& observer) {
  CriticalSectionScoped cs(callback_crit_.get());
  if (voice_engine_observer_) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                                     "RegisterVoiceEngineObserver() observer "
                                     "already enabled");
    return -1;
  }
  voice_engine_observer_ = &observer;
  return 0;
}

int32_t Channel::DeRegisterVoiceEngineObserver() {
  CriticalSectionScoped cs(callback_crit_.get());
  if (!voice_engine_observer_) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                     "DeRegisterVoiceEngineObserver() observer "
                                     "already disabled");
    return 0;
  }
  voice_engine_observer_ = nullptr;
  return 0;
}

// Type 0 is the decoded audio on its way to the mixer and type 2 the outgoing audio before
// encoding. Other types are ignored and still answer 0. The audio paths read the flag without the
// lock and then check the pointer under it, so the flag is raised last.
int Channel::RegisterExternalMediaProcessing(int type,
                                             ExternalMediaProcessor& processor) {
  CriticalSectionScoped cs(callback_crit_.get());
  ExternalMediaProcessor** slot = type == 0   ? &output_media_processor_
                                  : type == 2 ? &input_media_processor_
                                              : nullptr;
  if (slot == nullptr)
    return 0;
  if (*slot) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                                     "Channel::RegisterExternalMediaProcessing() "
                                     "output external media already enabled");
    return -1;
  }
  *slot = &processor;
  if (type == 0)
    output_external_media_ = true;
  else
    state_.SetInputExternalMedia(true);
  return 0;
}

// The processor runs under callback_crit_, so after this call it is no longer in use by another
// thread. The destructor calls it for each slot that is still taken.
int Channel::DeRegisterExternalMediaProcessing(int type) {
  CriticalSectionScoped cs(callback_crit_.get());
  ExternalMediaProcessor** slot = type == 0   ? &output_media_processor_
                                  : type == 2 ? &input_media_processor_
                                              : nullptr;
  if (slot == nullptr)
    return 0;
  if (*slot == nullptr) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                     "Channel::DeRegisterExternalMediaProcessing()"
                                     " external media already disabled");
    return 0;
  }
  *slot = nullptr;
  if (type == 0)
    output_external_media_ = false;
  else
    state_.SetInputExternalMedia(false);
  return 0;
}

// Without a transport SendPacket and SendRTCPPacket answer -1 and nothing leaves the channel. The
// transport is not copied and must stay alive until DeRegisterExternalTransport has returned.
int32_t Channel::RegisterExternalTransport(Transport& transport) {
  CriticalSectionScoped cs(callback_crit_.get());
  if (external_transport_) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                                     "RegisterExternalTransport() external "
                                     "transport already enabled");
    return -1;
  }
  external_transport_ = true;
  transport_ = &transport;
  return 0;
}

int32_t Channel::DeRegisterExternalTransport() {
  CriticalSectionScoped cs(callback_crit_.get());
  if (!transport_) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                     "DeRegisterExternalTransport() external "
                                     "transport already disabled");
    return 0;
  }
  external_transport_ = false;
  transport_ = nullptr;
  return 0;
}

int32_t Channel::StartRemoteAudioFrameCallback(AudioFrameOutStream* sink) {
  CriticalSectionScoped cs(file_crit_.get());
  // One sink at a time: while one is there a second call changes nothing.
  if (sink == nullptr || sinks_present_)
    return 0;
  frame_sinks_.push_back(sink);
  sinks_present_ = true;
  return 0;
}

// Answers -1 if there is no sink at all. A sink that is not the registered one gives 0 and leaves
// the registered one in place.
int32_t Channel::StopRemoteAudioFrameCallback(AudioFrameOutStream* sink) {
  CriticalSectionScoped cs(file_crit_.get());
  if (!sinks_present_)
    return -1;
  for (auto it = frame_sinks_.begin(); it != frame_sinks_.end(); ++it) {
    if (*it == sink) {
      frame_sinks_.erase(it);
      break;
    }
  }
  // Computed afresh, so that GetAudioFrame skips the file lock once no sink is left.
  sinks_present_ = !frame_sinks_.empty();
  return 0;
}

// Called by the RTP module, for which this channel is the outgoing transport. The callback lock is
// held during the send, so the transport cannot be deregistered halfway through.
int Channel::SendPacket(int channel, const void* data, size_t len) {
  CriticalSectionScoped cs(callback_crit_.get());
  if (transport_ == nullptr)
    return -1;
  // The mask strips the instance part that ModuleId adds: 65539 becomes channel 3.
  const int n = transport_->SendPacket(channel & 0xFFFF, data, len);
  return n < 0 ? -1 : n;
}

int Channel::SendRTCPPacket(int channel, const void* data, size_t len) {
  CriticalSectionScoped cs(callback_crit_.get());
  if (transport_ == nullptr)
    return -1;
  const int n = transport_->SendRTCPPacket(channel & 0xFFFF, data, len);
  return n < 0 ? -1 : n;
}

int32_t Channel::InFrameType(FrameType frame_type) {
  send_frame_type_.store(frame_type == kAudioFrameSpeech ? 1 : 0,
                         std::memory_order_relaxed);
  return 0;
}

// The coding module delivers an encoded packet here, set up by RegisterTransportCallback in Init.
// The payload goes on to the RTP module, which adds the header and comes back through SendPacket.
// The level has to be set before SendOutgoingData, since it is written into that packet's header.
// The last timestamp and payload type are kept only for packets that were accepted.
int32_t Channel::SendData(FrameType frame_type,
                          uint8_t payload_type,
                          uint32_t timestamp,
                          const uint8_t* payload_data,
                          size_t payload_size,
                          const RTPFragmentationHeader* fragmentation) {
  // The level of the audio this packet carries goes into its extension.
  if (include_audio_level_)
    rtp_rtcp_->SetAudioLevel(static_cast<uint8_t>(rms_level_.RMS()));
  if (rtp_rtcp_->SendOutgoingData(frame_type, static_cast<int8_t>(payload_type),
                                  timestamp, -1, payload_data, payload_size,
                                  fragmentation, nullptr) == -1) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceWarning,
                                     "Channel::SendData() failed to send data to "
                                     "RTP/RTCP module");
    return -1;
  }
  last_local_timestamp_ = timestamp;
  last_payload_type_ = static_cast<int8_t>(payload_type);
  return 0;
}

// Takes a copy, because muting, file mixing and tones change the frame later and the source may
// serve other channels.
uint32_t Channel::Demultiplex(const AudioFrame& audio_frame) {
  send_frame_.CopyFrom(audio_frame);
  send_frame_.id_ = channel_id_;
  return 0;
}

// Converts raw capture audio to the send codec's channel count and rate, so that the frame reaches
// the encoder in its own format. The resampler is a member, since it carries its state from one
// block to the next.
void Channel::Demultiplex(const int16_t* audio_data,
                          int sample_rate,
                          size_t number_of_frames,
                          int number_of_channels) {
  CodecInst codec;
  GetSendCodec(codec);
  // Allocated once, on first use: 10 ms at up to 192 kHz.
  if (!mono_recording_audio_)
    mono_recording_audio_.reset(new int16_t[1920]);
  // A block that does not fit leaves an empty frame. PrepareEncodeAndSend and EncodeAndSend both
  // refuse that, so the older audio in it is not sent again.
  if (number_of_frames > 1920) {
    send_frame_.samples_per_channel_ = 0;
    return;
  }
  DownConvertToCodecFormat(audio_data, number_of_frames, number_of_channels,
                           sample_rate, codec.channels, codec.plfreq,
                           mono_recording_audio_.get(), &input_resampler_,
                           &send_frame_);
  send_frame_.id_ = channel_id_;
}

// Finishes the frame that Demultiplex filled, and the order decides what is heard. The microphone
// file comes before muting and is silenced with it, while the external processor and the inband
// tone come after and still reach the far end. An empty frame gives 0xFFFFFFFF, which is -1 as an
// unsigned value.
uint32_t Channel::PrepareEncodeAndSend(int mixing_frequency) {
  if (send_frame_.samples_per_channel_ == 0)
    return 0xFFFFFFFF;
  if (state_.Get().input_file_playing)
    ApplyMicrophoneFile(mixing_frequency);
  // Read once, so that the samples and the level agree even if SetMute is called in between.
  const bool muted = mute_.load();
  if (muted)
    AudioFrameTools::Mute(&send_frame_);
  if (state_.Get().input_external_media) {
    CriticalSectionScoped cs(callback_crit_.get());
    if (input_media_processor_)
      input_media_processor_->Process(
          channel_id_, 2, send_frame_.data_, send_frame_.samples_per_channel_,
          send_frame_.sample_rate_hz_, send_frame_.num_channels_ == 2);
  }
  WriteInbandTone();
  // Measured last, so that the level includes the file, the external processing and the tone. A
  // muted frame is counted by its length alone.
  if (include_audio_level_) {
    const size_t length =
        send_frame_.samples_per_channel_ * send_frame_.num_channels_;
    if (muted)
      rms_level_.ProcessMuted(length);
    else
      rms_level_.Process(send_frame_.data_, length);
  }
  return 0;
}

// Expects a frame prepared by PrepareEncodeAndSend. The encoder may call SendData from within
// Add10MsData. The timestamp moves on only if the encoder took the frame, by samples per channel:
// 160 for 10 ms at 16 kHz, for mono and stereo alike.
uint32_t Channel::EncodeAndSend() {
  if (send_frame_.samples_per_channel_ == 0)
    return 0xFFFFFFFF;
  send_frame_.id_ = channel_id_;
  send_frame_.timestamp_ = timestamp_;
  if (audio_coding_->Add10MsData(send_frame_) < 0)
    return 0xFFFFFFFF;
  timestamp_ += static_cast<uint32_t>(send_frame_.samples_per_channel_);
  return 0;
}

// Sends audio that is already encoded and shares timestamp_ with EncodeAndSend, so that switching
// between the two keeps one timeline. A length of 0 is refused, as the next packet would carry the
// same timestamp.
int Channel::SendEncodedData(const uint8_t* payload,
                             size_t size,
                             uint8_t payload_type,
                             int samples_per_channel) {
  if (samples_per_channel == 0)
    return -1;
  if (audio_coding_->AddEncodedData(timestamp_, payload, size, payload_type, 0, 0,
                                    samples_per_channel) < 0)
    return -1;
  timestamp_ += static_cast<uint32_t>(samples_per_channel);
  return 0;
}

int Channel::WriteInbandTone() {
  // The next tone starts only when the last one has ended and more than 100 ms have passed, so
  // that the far end can tell two presses of the same key apart.
  if (inband_dtmf_queue_.HasQueuedTone() && !inband_dtmf_generator_.IsPlayingTone() &&
      inband_dtmf_generator_.MsSinceLastTone() > 100) {
    uint16_t length_ms = 0;
    uint8_t attenuation = 0;
    const int16_t event = inband_dtmf_queue_.TakeTone(length_ms, attenuation);
    if (event >= 0) {
      inband_dtmf_generator_.StartTone(static_cast<uint8_t>(event), length_ms,
                                       attenuation);
      if (play_inband_dtmf_locally_ && output_mixer_) {
        output_mixer_->PlayDtmfTone(static_cast<uint8_t>(event),
                                    static_cast<int>(length_ms) - 80, attenuation);
      }
    }
  }
  if (inband_dtmf_generator_.IsPlayingTone()) {
    uint16_t rate = 0;
    inband_dtmf_generator_.GetSampleRate(rate);
    // The generator has to run at the frame's rate, or the tone would have the wrong pitch. It is
    // restarted after the change.
    if (rate != send_frame_.sample_rate_hz_) {
      if (inband_dtmf_generator_.SetSampleRate(
              static_cast<uint16_t>(send_frame_.sample_rate_hz_)) != 0)
        return -1;
      inband_dtmf_generator_.RestartTone();
    }
    int16_t tone[InbandDtmfGenerator::kMaxFrameSamples];
    uint16_t samples = 0;
    if (inband_dtmf_generator_.NextToneFrame(tone, samples) == -1)
      return -1;
    // Bounded by the shorter of the two lengths, so that neither the tone buffer nor the frame is
    // overrun. The tone replaces the speech in every channel and is not mixed with it.
    const size_t n = std::min<size_t>(samples, send_frame_.samples_per_channel_);
    for (size_t i = 0; i < n; ++i) {
      for (int c = 0; c < send_frame_.num_channels_; ++c)
        send_frame_.data_[i * send_frame_.num_channels_ + c] = tone[i];
    }
  } else {
    inband_dtmf_generator_.AddSilenceFrame();
  }
  return 0;
}

// Adds the file to the microphone frame or puts it in its place. If no audio can be had from the
// file, or its block has another length than the frame, the frame stays as it is.
int32_t Channel::ApplyMicrophoneFile(int mixing_frequency) {
  // Holds 10 ms of mono audio at up to 64 kHz.
  int16_t file_buffer[640];
  size_t samples = 0;
  bool failed;
  {
    CriticalSectionScoped cs(file_crit_.get());
    failed = input_file_player_ == nullptr ||
             input_file_player_->Get10msAudioFromFile(file_buffer, &samples,
                                                      mixing_frequency) == -1;
  }
  // OnPlayEnded sets this flag during the read above. The exchange clears it in the same step, so
  // the stop runs once per file. It is done here because the file lock has been released again,
  // which StopPlayout needs when it calls the mixer.
  if (input_file_ended_.exchange(false)) {
    StopPlayout();
    StopSend();
    return -1;
  }
  if (failed)
    return -1;
  if (samples == 0 || samples != send_frame_.samples_per_channel_)
    return 0;
  bool mix;
  {
    CriticalSectionScoped cs(file_crit_.get());
    mix = mix_file_with_microphone_;
  }
  // The mono file sample is added to each channel and clamped: 30000 + 10000 gives 32767 and not a
  // wrapped negative value.
  if (mix) {
    for (size_t i = 0; i < samples; ++i) {
      for (int c = 0; c < send_frame_.num_channels_; ++c) {
        int16_t& s = send_frame_.data_[i * send_frame_.num_channels_ + c];
        const int v = s + file_buffer[i];
        s = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
      }
    }
  } else {
    // The frame now describes the file's audio, mono at the mixing rate, whatever the microphone
    // delivered. The timestamp is a placeholder that EncodeAndSend overwrites with timestamp_.
    send_frame_.id_ = channel_id_;
    send_frame_.timestamp_ = 0xFFFFFFFF;
    send_frame_.speech_type_ = AudioFrame::kNormalSpeech;
    send_frame_.vad_activity_ = AudioFrame::kVadUnknown;
    send_frame_.num_channels_ = 1;
    send_frame_.sample_rate_hz_ = mixing_frequency;
    send_frame_.samples_per_channel_ = samples;
    memcpy(send_frame_.data_, file_buffer, samples * sizeof(int16_t));
  }
  return 0;
}

// Takes one packet from the network through parsing, statistics and dispatch. The playout
// timestamp is refreshed first, because TrackPacketDelay measures the packet against it further
// down the chain. The result is -1 for packets that cannot be parsed, have an unknown payload type
// or are refused during dispatch.
int32_t Channel::ReceivedRTPPacket(const uint8_t* data, size_t length) {
  UpdatePlayoutTimestamp(false);
  RTPHeader header;
  if (!rtp_header_parser_->Parse(data, length, &header))
    return -1;
  header.payload_type_frequency =
      payload_registry_->GetPayloadTypeFrequency(header.payloadType);
  // The RTX payload type is no receive payload of its own; the restored
  // packet's payload type is checked when it is unwrapped.
  if (header.payload_type_frequency < 0 && !payload_registry_->IsRtx(header))
    return -1;
  // Asked before IncomingPacket, which enters this packet into the same statistics and would
  // change the answer. The first packet of a stream has no statistician yet and counts as not in
  // order.
  StreamStatistician* statistician =
      receive_statistics_->GetStatistician(header.ssrc);
  const bool in_order =
      statistician && statistician->IsPacketInOrder(header.sequenceNumber);
  receive_statistics_->IncomingPacket(header, length,
                                      SeemsRetransmitted(header, in_order));
  payload_registry_->SetIncomingPayloadType(header);
  return DispatchRtpPacket(data, length, header, in_order) ? 0 : -1;
}

// Tells the statistics whether a late packet is a repeat of an old one. With RTX enabled the
// answer is false, because retransmissions then arrive on an SSRC of their own.
bool Channel::SeemsRetransmitted(const RTPHeader& header, bool in_order) const {
  // A packet in order is no retransmission: the RTT is read only for the
  // others.
  if (in_order || payload_registry_->RtxEnabled())
    return false;
  StreamStatistician* statistician =
      receive_statistics_->GetStatistician(header.ssrc);
  if (!statistician)
    return false;
  int64_t min_rtt = 0;
  rtp_rtcp_->RTT(rtp_receiver_->SSRC(), nullptr, nullptr, &min_rtt, nullptr);
  return !in_order && statistician->IsRetransmitOfOldPacket(header, min_rtt);
}

// Sends RTX packets to be unwrapped and hands the payload of the others to the RTP receiver, which
// comes back through OnReceivedPayloadData. Restored packets pass through here a second time.
bool Channel::DispatchRtpPacket(const uint8_t* packet,
                                size_t length,
                                const RTPHeader& header,
                                bool in_order) {
  if (payload_registry_->IsRtx(header))
    return UnwrapRtxPacket(packet, length, header);
  // The lengths are unsigned, so each check must come before its subtraction, which would
  // otherwise wrap to a huge payload length. A packet of 172 bytes with a 12-byte header and no
  // padding leaves 160.
  if (static_cast<size_t>(header.headerLength) > length)
    return false;
  const uint8_t* payload = packet + header.headerLength;
  size_t payload_length = length - header.headerLength;
  if (static_cast<size_t>(header.paddingLength) > payload_length)
    return false;
  payload_length -= header.paddingLength;
  RtpPayloadSpecifics specifics;
  if (!payload_registry_->GetPayloadSpecifics(header.payloadType, &specifics))
    return false;
  return rtp_receiver_->IncomingRtpPacket(header, payload, payload_length,
                                          &specifics, in_order);
}

// Rebuilds the original packet in restore_buffer_ and runs it through OnRecoveredPacket as if it
// had just arrived. The flag is cleared again on success and on failure, as otherwise all later
// RTX packets would be dropped.
bool Channel::UnwrapRtxPacket(const uint8_t* packet,
                              size_t length,
                              const RTPHeader& header) {
  if (!payload_registry_->IsRtx(header))
    return false;
  if (length < static_cast<size_t>(header.headerLength) ||
      length > kMaxRtxPacketBytes)
    return false;
  // The restore buffer is single-use: an RTX packet inside a restored one
  // would overwrite the packet being processed.
  if (restored_packet_in_use_)
    return false;
  // Goes in as the length of the RTX packet and comes back as the length of the restored one.
  size_t restored_length = length;
  if (!payload_registry_->RestoreRtxPacket(restore_buffer_, sizeof(restore_buffer_),
                                           packet, &restored_length,
                                           rtp_receiver_->SSRC(), header))
    return false;
  restored_packet_in_use_ = true;
  const bool ret = OnRecoveredPacket(restore_buffer_, restored_length);
  restored_packet_in_use_ = false;
  return ret;
}

// Parses the restored packet anew, as its payload type and sequence number differ from those of
// the RTX packet. It is passed on as out of order, since it fills a gap that later packets have
// already overtaken.
bool Channel::OnRecoveredPacket(const uint8_t* packet, size_t packet_length) {
  RTPHeader header;
  if (!rtp_header_parser_->Parse(packet, packet_length, &header))
    return false;
  header.payload_type_frequency =
      payload_registry_->GetPayloadTypeFrequency(header.payloadType);
  if (header.payload_type_frequency < 0)
    return false;
  return DispatchRtpPacket(packet, packet_length, header, false);
}

// The RTP receiver delivers the bare payload here. While the channel is not playing the payload is
// counted as discarded and answered with 0, so the sender of the packet sees no error. Otherwise
// it goes to the decoder, updates the delay estimate and may lead to a request for missing
// packets.
int32_t Channel::OnReceivedPayloadData(const uint8_t* payload_data,
                                       size_t payload_size,
                                       const WebRtcRTPHeader* rtp_header) {
  if (!Playing()) {
    ++discarded_packets_;
    return 0;
  }
  if (audio_coding_->IncomingPacket(payload_data, payload_size, *rtp_header) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceWarning,
                                     "Channel::OnReceivedPayloadData() unable to "
                                     "push data to the ACM");
    return -1;
  }
  TrackPacketDelay(rtp_header->header.timestamp,
                   rtp_header->header.sequenceNumber);
  // Without NACK the list is always empty: skip the RTT and the list.
  if (!nack_enabled_)
    return 0;
  int64_t rtt = 0;
  rtp_rtcp_->RTT(rtp_receiver_->SSRC(), &rtt, nullptr, nullptr, nullptr);
  std::vector<uint16_t> nack_list = audio_coding_->GetNackList(rtt);
  if (!nack_list.empty())
    rtp_rtcp_->SendNACK(nack_list.data(), static_cast<uint16_t>(nack_list.size()));
  return 0;
}

// Registers the decoder for a payload type that the RTP receiver has met. The receiver does not
// know the packet size, so it is taken from the codec table and stays 0 if the table has no such
// codec.
int32_t Channel::OnInitializeDecoder(int32_t /*id*/,
                                     int8_t payload_type,
                                     const char* payload_name,
                                     int frequency,
                                     uint8_t channels,
                                     uint32_t rate) {
  CodecInst receive_codec = {0, "", 0, 0, 0, 0};
  receive_codec.pltype = payload_type;
  // The structure starts out zeroed and one byte is left over, so a name that is too long is cut
  // and still ends in a zero.
  strncpy(receive_codec.plname, payload_name, sizeof(receive_codec.plname) - 1);
  receive_codec.plfreq = frequency;
  receive_codec.channels = channels;
  receive_codec.rate = static_cast<int32_t>(rate);
  CodecInst db_codec;
  if (AudioCodingModule::Codec(payload_name, &db_codec, frequency, channels) == 0)
    receive_codec.pacsize = db_codec.pacsize;
  if (audio_coding_->RegisterReceiveCodec(receive_codec) == -1) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_AUDIO_CODING_MODULE_ERROR, kTraceWarning,
                                       "OnInitializeDecoder() invalid codec");
    return -1;
  }
  return 0;
}

// Both have to follow the remote stream: the proxy would ignore its reports otherwise, and the RTP
// module needs the SSRC for its own feedback.
void Channel::OnIncomingSSRCChanged(int32_t /*id*/, uint32_t ssrc) {
  statistics_proxy_->SetSsrc(ssrc);
  rtp_rtcp_->SetRemoteSSRC(ssrc);
}

// After the RTP module has taken in the packet, its sender report feeds the estimator that maps
// RTP timestamps to the sender's NTP time. That mapping needs a round-trip time, so the call ends
// early with 0 as long as none is known.
int32_t Channel::ReceivedRTCPPacket(const uint8_t* data, size_t length) {
  UpdatePlayoutTimestamp(true);
  if (rtp_rtcp_->IncomingRtcpPacket(data, length) == -1) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_RTCP_PACKET, kTraceWarning,
                                       "Channel::IncomingRTPPacket() RTCP packet "
                                       "is invalid");
    // Dropped, and the caller is told.
    return -1;
  }
  const int64_t rtt = CurrentRttMs(true);
  if (rtt == 0)
    return 0;
  uint32_t ntp_secs = 0, ntp_frac = 0, rtp_timestamp = 0;
  if (rtp_rtcp_->RemoteNTP(&ntp_secs, &ntp_frac, nullptr, nullptr,
                           &rtp_timestamp) != 0)
    return 0;
  CriticalSectionScoped lock(ts_stats_crit_.get());
  ntp_estimator_.UpdateRtcpTimestamp(rtt, ntp_secs, ntp_frac, rtp_timestamp);
  // Released after the estimator has been updated, and read with acquire in GetAudioFrame, which
  // takes the lock only once an estimate is possible.
  ntp_estimate_ready_.store(ntp_estimator_.CanEstimate(),
                            std::memory_order_release);
  return 0;
}

// Gives the round-trip time in milliseconds, or 0 if it is not known. Without report blocks it
// asks the associated send channel, and passes false so that two channels associated with each
// other do not call back and forth forever.
int64_t Channel::CurrentRttMs(bool allow_associate) const {
  if (rtp_rtcp_->GetRtcpMode() == kRtcpModeOff)
    return 0;
  std::vector<RtcpReportBlock> blocks;
  rtp_rtcp_->RemoteRTCPReportBlocks(&blocks);
  if (blocks.empty()) {
    if (!allow_associate)
      return 0;
    CriticalSectionScoped lock(assoc_send_channel_lock_.get());
    Channel* channel = associate_send_channel_->channel();
    return channel ? channel->CurrentRttMs(false) : 0;
  }
  uint32_t remote_ssrc = rtp_receiver_->SSRC();
  bool found = false;
  for (const RtcpReportBlock& block : blocks) {
    if (block.remoteSSRC == remote_ssrc) {
      found = true;
      break;
    }
  }
  // No block comes from the stream being played, so the sender of the first one is used instead.
  if (!found)
    remote_ssrc = blocks[0].remoteSSRC;
  int64_t rtt = 0;
  if (rtp_rtcp_->RTT(remote_ssrc, &rtt, nullptr, nullptr, nullptr) != 0)
    return 0;
  return rtt;
}

void Channel::OnIncomingFractionLoss(int fraction_lost) {
  loss_predictor_.UpdatePacketLossRate(static_cast<uint8_t>(fraction_lost));
  const uint8_t loss = loss_predictor_.GetLossRate();
  // Turns the 0 to 255 scale into whole percent: a loss of 64 gives 6400 / 255 = 25, and 255 gives
  // 100. The encoder gets the predictor's value and not the raw report.
  audio_coding_->SetPacketLossRate(100 * loss / 255);
}

// Gives the rate of the RTP clock, which is not the sampling rate for every codec. G.722 samples
// at 16 kHz but counts timestamps at 8 kHz, and Opus counts at 48 kHz whatever it decodes to.
int Channel::PlayoutRateHz() const {
  CodecInst codec;
  if (audio_coding_->ReceiveCodec(&codec) == 0) {
    if (strcasecmp(codec.plname, "G722") == 0)
      return 8000;
    if (strcasecmp(codec.plname, "opus") == 0)
      return 48000;
  }
  return audio_coding_->PlayoutFrequency();
}

// Works out which RTP timestamp is being heard right now. If the coding module or the device
// cannot answer, the former values stay.
void Channel::UpdatePlayoutTimestamp(bool rtcp) {
  uint32_t playout_timestamp = 0;
  if (audio_coding_->PlayoutTimestamp(&playout_timestamp) == -1)
    return;
  uint16_t delay_ms = 0;
  if (audio_device_module_ && audio_device_module_->PlayoutDelay(&delay_ms) == -1) {
    engine_statistics_->SetLastError(VE_CANNOT_RETRIEVE_VALUE, kTraceWarning,
                                     "UpdatePlayoutTimestamp() failed to read playout delay "
                                     "from the ADM");
    return;
  }
  // Kept before the device delay is taken off, because TrackPacketDelay measures the wait in the
  // jitter buffer alone.
  jitter_buffer_playout_timestamp_ = playout_timestamp;
  // What the device still holds has not been heard yet (the rate is
  // looked up only when it holds something).
  if (delay_ms > 0) {
    const int rate = PlayoutRateHz();
    // At 48000 Hz a delay of 20 ms takes off 20 × 48 = 960 units. Unsigned arithmetic makes this
    // come out right across the wrap of the clock too.
    playout_timestamp -=
        static_cast<uint32_t>(delay_ms) * static_cast<uint32_t>(rate / 1000);
  }
  // Kept apart by what caused the update: GetPlayoutTimestamp reads the RTP value and
  // GetRemoteRTCPData the RTCP one.
  if (rtcp)
    playout_timestamp_rtcp_ = playout_timestamp;
  else
    playout_timestamp_rtp_ = playout_timestamp;
  playout_delay_ms_ = delay_ms;
}

// Estimates how long a packet waits before it is played, from the distance between its timestamp
// and the playout position, and averages that for GetDelayEstimate.
void Channel::TrackPacketDelay(uint32_t rtp_timestamp, uint16_t /*sequence_number*/) {
  const int rate = PlayoutRateHz();
  // Without a decoder the rate is unknown: nothing to measure yet.
  if (rate < 1000)
    return;
  const uint32_t f = static_cast<uint32_t>(rate / 1000);
  least_required_delay_ms_ = audio_coding_->LeastRequiredDelayMs();
  // With 48 units per millisecond a packet 2880 units ahead waits 60 ms. For a packet behind the
  // playout position the difference wraps to a meaningless number, which the next check sets to 0.
  uint32_t d = (rtp_timestamp - jitter_buffer_playout_timestamp_) / f;
  if (!IsNewerTimestamp(rtp_timestamp, jitter_buffer_playout_timestamp_) ||
      d > 20000)
    d = 0;
  // The spacing to the packet before, in milliseconds: 960 units at 48 per millisecond are 20 ms.
  const uint16_t p = static_cast<uint16_t>((rtp_timestamp - previous_timestamp_) / f);
  // Updated before the early return, so that the next spacing is measured from this packet even if
  // its delay is not used.
  previous_timestamp_ = rtp_timestamp;
  if (d == 0)
    return;
  // A larger or smaller spacing points to loss, reordering or a pause rather than to the packet
  // length, so the last plausible value is kept.
  if (p >= 10 && p <= 60)
    recv_packet_delay_ms_ = p;
  // Only this thread writes the average; readers see whole values.
  const uint32_t average_us = average_jitter_buffer_delay_us_.load();
  // The first measurement is taken as it is, since 0 means none yet. Later ones count for one
  // eighth: an average of 40000 µs and a wait of 60 ms give (280000 + 60000 + 500) / 8 = 42562 µs.
  if (average_us == 0)
    average_jitter_buffer_delay_us_.store(d * 1000);
  else
    average_jitter_buffer_delay_us_.store((7 * average_us + 1000 * d + 500) / 8);
}

// Produces 10 ms of this channel's audio at the rate the caller has put into the frame. The order
// is decoding, voice detection, receive processing, gain and pan, local file, external processing,
// then recording, sinks and level. The recorder, the sinks and the level therefore get what goes
// to the mixer.
int32_t Channel::GetAudioFrame(int32_t id, AudioFrame* audio_frame) {
  if (audio_coding_->PlayoutData10Ms(audio_frame->sample_rate_hz_, audio_frame) == -1)
    return -1;
  (void)id;
  if (rx_vad_detection_) {
    // Only changes are reported, so a steady stream costs one compare.
    CriticalSectionScoped cs(callback_crit_.get());
    // Tested again under the lock, as the observer may have been removed since the first look.
    if (rx_vad_detection_) {
      const int decision =
          audio_frame->vad_activity_ == AudioFrame::kVadActive ? 1 : 0;
      if (decision != old_vad_decision_ && rx_vad_observer_) {
        rx_vad_observer_->OnRxVad(channel_id_, decision);
        old_vad_decision_ = decision;
      }
    }
  }
  audio_frame->id_ = channel_id_;
  output_speech_type_ = audio_frame->speech_type_;
  // One snapshot serves the whole frame, so a change made meanwhile takes effect with the next
  // one.
  const ChannelState::State state = state_.Get();
  if (state.rx_apm_is_enabled) {
    rtc::CritScope lock(&rx_apm_lock_);
    // The flag and the processor are set at different moments, so the pointer can still be null
    // here.
    if (rx_apm_) {
      const int error = rx_apm_->ProcessCapture(
          audio_frame->data_, audio_frame->sample_rate_hz_,
          static_cast<int>(audio_frame->num_channels_), 0);
      if (error != 0)
        LOG(LS_ERROR) << "ProcessStream() error: " << error;
    }
  }
  const float gain = output_gain_.load();
  float left, right;
  UnpackPan(pan_.load(), &left, &right);
  // A gain within one percent of 1 is treated as none, which saves a pass over the samples.
  if (gain < 0.99f || gain > 1.01f)
    AudioFrameTools::ScaleSaturating(gain, *audio_frame);
  if (left != 1.0f || right != 1.0f) {
    // Scale refuses mono frames, so a mono frame becomes stereo before it is panned.
    if (audio_frame->num_channels_ == 1)
      AudioFrameTools::MonoToStereo(audio_frame);
    AudioFrameTools::Scale(left, right, *audio_frame);
  }
  // Comes after gain and pan, so the file is heard at its own volume and in the middle.
  if (state.output_file_playing)
    MixAudioWithLocalFile(audio_frame, audio_frame->sample_rate_hz_);
  if (output_external_media_) {
    CriticalSectionScoped cs(callback_crit_.get());
    if (output_media_processor_)
      output_media_processor_->Process(
          channel_id_, 0, audio_frame->data_, audio_frame->samples_per_channel_,
          audio_frame->sample_rate_hz_, audio_frame->num_channels_ == 2);
  }
  // Both flags are read without the lock, so that a channel without recorder and sinks does not
  // take it for every frame. They are read again below, since either may have changed before the
  // lock was taken.
  if (recording_playout_.load() || sinks_present_.load()) {
    CriticalSectionScoped cs(file_crit_.get());
    if (recording_playout_ && output_file_recorder_)
      output_file_recorder_->RecordAudioToFile(*audio_frame);
    if (sinks_present_) {
      for (AudioFrameOutStream* sink : frame_sinks_)
        sink->Write(*audio_frame);
    }
  }
  output_level_.ComputeLevel(*audio_frame);
  // The first timestamp other than 0 marks the start of the stream, and elapsed times count from
  // it. A negative start means that none has been seen.
  if (capture_start_rtp_time_stamp_ < 0 && audio_frame->timestamp_ != 0)
    capture_start_rtp_time_stamp_ = audio_frame->timestamp_;
  if (capture_start_rtp_time_stamp_ >= 0) {
    const int rate = audio_coding_->PlayoutFrequency();
    // Without a decoder the rate is unknown; no elapsed time then.
    if (rate >= 1000) {
      // Unwrap against the capture start so the elapsed time keeps growing.
      const int64_t unwrapped =
          capture_start_rtp_time_stamp_ +
          static_cast<int64_t>(static_cast<uint32_t>(
              audio_frame->timestamp_ -
              static_cast<uint32_t>(capture_start_rtp_time_stamp_)));
      // At 48 units per millisecond a frame 96000 units after the start has an elapsed time of
      // 2000 ms.
      audio_frame->elapsed_time_ms_ =
          (unwrapped - capture_start_rtp_time_stamp_) / (rate / 1000);
    }
    if (ntp_estimate_ready_.load(std::memory_order_acquire)) {
      CriticalSectionScoped lock(ts_stats_crit_.get());
      audio_frame->ntp_time_ms_ =
          ntp_estimator_.Estimate(audio_frame->timestamp_);
      // Sender time less elapsed time is the sender time of the first frame: 10000 ms less 2000 ms
      // gives 8000 ms. GetRTPStatistics reads it under the same lock.
      if (audio_frame->ntp_time_ms_ > 0 && audio_frame->elapsed_time_ms_ >= 0)
        capture_start_ntp_time_ms_ =
            audio_frame->ntp_time_ms_ - audio_frame->elapsed_time_ms_;
    } else {
      // Fewer than two sender reports: no estimate.
      audio_frame->ntp_time_ms_ = -1;
    }
  }
  return 0;
}

// Adds the local file to each channel of the frame, clamped to 16 bits. The file lock is held
// throughout, so StopPlayingFileLocally cannot delete the player during the read. A block of
// another length than the frame is skipped.
int32_t Channel::MixAudioWithLocalFile(AudioFrame* frame, int mixing_frequency) {
  // Holds 10 ms of mono audio at up to 96 kHz.
  int16_t file_buffer[960];
  size_t samples = 0;
  CriticalSectionScoped cs(file_crit_.get());
  if (output_file_player_ == nullptr ||
      output_file_player_->Get10msAudioFromFile(file_buffer, &samples,
                                                mixing_frequency) == -1)
    return -1;
  if (samples != frame->samples_per_channel_)
    return 0;
  for (size_t i = 0; i < samples; ++i) {
    for (int c = 0; c < frame->num_channels_; ++c) {
      int16_t& s = frame->data_[i * frame->num_channels_ + c];
      const int v = s + file_buffer[i];
      s = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
  }
  return 0;
}

// Gives the highest of the playout rate, the receive rate and the local file's rate, so that
// mixing this channel does not cut off bandwidth that one of them has.
int32_t Channel::NeededSampleRate(int32_t /*id*/) {
  int rate = std::max(audio_coding_->PlayoutFrequency(),
                      audio_coding_->ReceiveFrequency());
  if (state_.Get().output_file_playing) {
    CriticalSectionScoped cs(file_crit_.get());
    if (output_file_player_ && output_file_player_->Frequency() > rate)
      rate = output_file_player_->Frequency();
  }
  return rate;
}

int32_t Channel::GetRTPStatistics(unsigned int& average_jitter_ms,
                                  unsigned int& max_jitter_ms,
                                  unsigned int& discarded_packets) {
  if (rtp_rtcp_->GetRtcpMode() == kRtcpModeOff) {
    // No reports go out, so nothing updates the proxy: ask for it.
    StreamStatistician* statistician =
        receive_statistics_->GetStatistician(rtp_receiver_->SSRC());
    RtcpStreamStats stats;
    if (statistician)
      statistician->GetStatistics(&stats, true);
  }
  uint32_t jitter = 0, max_jitter = 0;
  statistics_proxy_->GetJitter(&jitter, &max_jitter);
  // Jitter is in RTP units: converted by the playout rate, kept without one.
  const int rate = audio_coding_->PlayoutFrequency();
  // At 48000 Hz a jitter of 480 units becomes 10 ms. The value called average is the latest one
  // from the statistics.
  if (rate >= 1000) {
    jitter /= static_cast<uint32_t>(rate / 1000);
    max_jitter /= static_cast<uint32_t>(rate / 1000);
  }
  average_jitter_ms = jitter;
  max_jitter_ms = max_jitter;
  discarded_packets = discarded_packets_;
  return 0;
}

// Gathers the figures from the receive statistics, the RTP module and the NTP estimate. Without
// statistics for the remote stream the loss and jitter fields are 0 and a warning is left, but the
// remaining fields are still filled and the result is 0.
int32_t Channel::GetRTPStatistics(CallStatistics& stats) {
  const uint32_t remote_ssrc = rtp_receiver_->SSRC();
  StreamStatistician* statistician =
      receive_statistics_->GetStatistician(remote_ssrc);
  RtcpStreamStats rtcp;
  // With RTCP off no report resets the counters, so this read does.
  const bool reset = rtp_rtcp_->GetRtcpMode() == kRtcpModeOff;
  if (statistician == nullptr || !statistician->GetStatistics(&rtcp, reset)) {
    rtcp = RtcpStreamStats();
    engine_statistics_->SetLastError(VE_CANNOT_RETRIEVE_RTP_STAT, kTraceWarning,
                                     "GetRTPStatistics() failed to read RTP "
                                     "statistics from the RTP/RTCP module");
  }
  stats.fractionLost = rtcp.fraction_lost;
  stats.cumulativeLost = rtcp.cumulative_lost;
  stats.extendedMax = rtcp.extended_max_sequence_number;
  stats.jitterSamples = rtcp.jitter;
  stats.rttMs = CurrentRttMs(true);
  size_t bytes_sent = 0;
  uint32_t packets_sent = 0;
  rtp_rtcp_->DataCountersRTP(&bytes_sent, &packets_sent);
  stats.bytesSent = bytes_sent;
  stats.packetsSent = static_cast<int>(packets_sent);
  size_t bytes_received = 0;
  uint32_t packets_received = 0;
  if (statistician)
    statistician->GetDataCounters(&bytes_received, &packets_received);
  stats.bytesReceived = bytes_received;
  stats.packetsReceived = static_cast<int>(packets_received);
  {
    CriticalSectionScoped lock(ts_stats_crit_.get());
    stats.capture_start_ntp_time_ms_ = capture_start_ntp_time_ms_;
  }
  return 0;
}

// Combines the last sender report with this channel's own playout position. Without a sender
// report no output is written. If a jitter or loss value is asked for and there is no report
// block, the result is -1 although the first four outputs are already set.
int32_t Channel::GetRemoteRTCPData(unsigned int& ntp_high, unsigned int& ntp_low,
                                   unsigned int& timestamp,
                                   unsigned int& playout_timestamp,
                                   unsigned int* jitter,
                                   unsigned short* fraction_lost) {
  uint32_t ntp_secs = 0, ntp_frac = 0, rtp_ts = 0, packets = 0, octets = 0;
  if (rtp_rtcp_->RemoteRTCPSenderInfo(&ntp_secs, &ntp_frac, &rtp_ts, &packets,
                                      &octets) != 0) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                     "GetRemoteRTCPData() failed to retrieve "
                                     "sender info for remote side");
    return -1;
  }
  ntp_high = ntp_secs;
  ntp_low = ntp_frac;
  timestamp = rtp_ts;
  playout_timestamp = playout_timestamp_rtcp_;
  // With neither pointer given, the report blocks are not needed and not fetched.
  if (jitter == nullptr && fraction_lost == nullptr)
    return 0;
  std::vector<RtcpReportBlock> blocks;
  if (rtp_rtcp_->RemoteRTCPReportBlocks(&blocks) != 0 || blocks.empty())
    return -1;
  // The block the remote end sent about our stream, else the first one.
  const uint32_t remote_ssrc = rtp_receiver_->SSRC();
  const RtcpReportBlock* chosen = &blocks[0];
  for (const RtcpReportBlock& block : blocks) {
    if (block.remoteSSRC == remote_ssrc) {
      chosen = &block;
      break;
    }
  }
  if (jitter)
    *jitter = chosen->jitter;
  if (fraction_lost)
    *fraction_lost = chosen->fractionLost;
  return 0;
}

int32_t Channel::GetRemoteRTCPReportBlocks(std::vector<RtcpReportBlock>* blocks) {
  if (blocks == nullptr) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "GetRemoteRTCPReportBlock()s invalid "
                                     "report_blocks.");
    return -1;
  }
  std::vector<RtcpReportBlock> received;
  if (rtp_rtcp_->RemoteRTCPReportBlocks(&received) != 0) {
    engine_statistics_->SetLastError(VE_RTP_RTCP_MODULE_ERROR, kTraceError,
                                     "GetRemoteRTCPReportBlocks() failed to "
                                     "read RTCP report blocks");
    return -1;
  }
  // Appended: the caller may collect several channels' blocks in one list.
  blocks->insert(blocks->end(), received.begin(), received.end());
  return 0;
}

int Channel::GetNetworkStatistics(AudioNetworkStatistics& stats) {
  return audio_coding_->GetNetworkStatistics(&stats);
}

void Channel::GetDecodingCallStatistics(AudioDecodingCallStats* stats) const {
  audio_coding_->GetDecodingCallStatistics(stats);
}

// Files.

int Channel::StartPlayingFile(FilePlayer** player,
                              int32_t id,
                              const char* file_name,
                              InStream* stream,
                              bool loop,
                              FileFormats format,
                              int start_ms,
                              float volume_scaling,
                              int stop_ms,
                              const CodecInst* codec) {
  // The callers hold file_crit_, which guards *player. An old player can still be here after its
  // file has ended, because OnPlayEnded only lowers the playing flag and does not delete it.
  if (*player) {
    (*player)->StopPlayingFile();
    FilePlayer::DeleteInstance(*player);
    *player = nullptr;
  }
  *player = FilePlayer::CreateForFormat(static_cast<uint32_t>(id), format);
  if (*player == nullptr) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "StartPlayingFile() filePlayer format is not "
                                     "correct");
    return -1;
  }
  // A stream takes precedence over the file name. |loop| applies to named files only.
  const int result =
      stream ? (*player)->StartPlayingFile(*stream, start_ms, volume_scaling, 0,
                                           stop_ms, codec)
             : (*player)->StartPlayingFile(file_name, loop, start_ms,
                                           volume_scaling, 0, stop_ms, codec);
  // The failed player is deleted at once, so *player is null again and the audio paths have
  // nothing to read.
  if (result != 0) {
    engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                     "StartPlayingFile() failed to start file "
                                     "playout");
    (*player)->StopPlayingFile();
    FilePlayer::DeleteInstance(*player);
    *player = nullptr;
    return -1;
  }
  (*player)->SetFileEvents(this);
  return 0;
}

// If a file is already running it goes on, and the call answers 0 with a warning;
// StartPlayingFileLocally answers -1 in the same case. The flag is raised only after the player
// has started, because PrepareEncodeAndSend looks at the flag first.
int Channel::StartPlayingFileAsMicrophone(const char* file_name, bool loop,
                                          FileFormats format, int start_ms,
                                          float volume_scaling, int stop_ms,
                                          const CodecInst* codec) {
  if (state_.Get().input_file_playing) {
    engine_statistics_->SetLastError(VE_ALREADY_PLAYING, kTraceWarning,
                                     "StartPlayingFileAsMicrophone() filePlayer "
                                     "is playing");
    return 0;
  }
  CriticalSectionScoped cs(file_crit_.get());
  if (StartPlayingFile(&input_file_player_, input_file_id_, file_name, nullptr,
                       loop, format, start_ms, volume_scaling, stop_ms, codec) != 0)
    return -1;
  state_.SetInputFilePlaying(true);
  return 0;
}

int Channel::StartPlayingFileAsMicrophone(InStream* stream, FileFormats format,
                                          int start_ms, float volume_scaling,
                                          int stop_ms, const CodecInst* codec) {
  if (stream == nullptr) {
    engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                     "StartPlayingFileAsMicrophone NULL as input "
                                     "stream");
    return -1;
  }
  if (state_.Get().input_file_playing) {
    engine_statistics_->SetLastError(VE_ALREADY_PLAYING, kTraceWarning,
                                     "StartPlayingFileAsMicrophone() is playing");
    return 0;
  }
  CriticalSectionScoped cs(file_crit_.get());
  if (StartPlayingFile(&input_file_player_, input_file_id_, nullptr, stream,
                       false, format, start_ms, volume_scaling, stop_ms, codec) != 0)
    return -1;
  state_.SetInputFilePlaying(true);
  return 0;
}

// If the player cannot be stopped it stays in place and counts as still playing, so the call can
// be repeated. A file that has ended by itself counts as stopped and gives 0 with a warning.
int Channel::StopPlayingFileAsMicrophone() {
  CriticalSectionScoped cs(file_crit_.get());
  if (!state_.Get().input_file_playing) {
    engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                     "StopPlayingFileAsMicrophone() isnot playing");
    return 0;
  }
  if (input_file_player_->StopPlayingFile() != 0) {
    engine_statistics_->SetLastError(VE_CANNOT_STOP, kTraceError,
                                     "StopPlayingFile() could not stop playing");
    return -1;
  }
  input_file_player_->SetFileEvents(nullptr);
  FilePlayer::DeleteInstance(input_file_player_);
  input_file_player_ = nullptr;
  state_.SetInputFilePlaying(false);
  return 0;
}

int Channel::IsPlayingFileAsMicrophone() const {
  return state_.Get().input_file_playing;
}

int Channel::StartPlayingFileLocally(const char* file_name, bool loop,
                                     FileFormats format, int start_ms,
                                     float volume_scaling, int stop_ms,
                                     const CodecInst* codec) {
  if (state_.Get().output_file_playing) {
    engine_statistics_->SetLastError(VE_ALREADY_PLAYING, kTraceError,
                                     "StartPlayingFileLocally() is already playing");
    return -1;
  }
  {
    // This scope ends before AttachLocalFileToMixer, which calls the mixer and must not hold the
    // file lock while doing so.
    CriticalSectionScoped cs(file_crit_.get());
    if (StartPlayingFile(&output_file_player_, output_file_id_, file_name,
                         nullptr, loop, format, start_ms, volume_scaling,
                         stop_ms, codec) != 0)
      return -1;
    state_.SetOutputFilePlaying(true);
  }
  return AttachLocalFileToMixer();
}

int Channel::StartPlayingFileLocally(InStream* stream, FileFormats format,
                                     int start_ms, float volume_scaling,
                                     int stop_ms, const CodecInst* codec) {
  if (stream == nullptr) {
    engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                     "StartPlayingFileLocally() NULL as input "
                                     "stream");
    return -1;
  }
  if (state_.Get().output_file_playing) {
    engine_statistics_->SetLastError(VE_ALREADY_PLAYING, kTraceError,
                                     "StartPlayingFileLocally() is already playing");
    return -1;
  }
  {
    CriticalSectionScoped cs(file_crit_.get());
    if (StartPlayingFile(&output_file_player_, output_file_id_, nullptr, stream,
                         false, format, start_ms, volume_scaling, stop_ms,
                         codec) != 0)
      return -1;
    state_.SetOutputFilePlaying(true);
  }
  return AttachLocalFileToMixer();
}

// Deletes the player first and tells the mixer afterwards. In between the playout thread may still
// ask for file audio; MixAudioWithLocalFile then finds a null player and leaves the frame alone.
int Channel::StopPlayingFileLocally() {
  {
    CriticalSectionScoped cs(file_crit_.get());
    if (!state_.Get().output_file_playing) {
      engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                       "StopPlayingFileLocally() isnot playing");
      return 0;
    }
    if (output_file_player_->StopPlayingFile() != 0) {
      engine_statistics_->SetLastError(VE_CANNOT_STOP, kTraceError,
                                       "StopPlayingFile() could not stop playing");
      return -1;
    }
    output_file_player_->SetFileEvents(nullptr);
    FilePlayer::DeleteInstance(output_file_player_);
    output_file_player_ = nullptr;
    state_.SetOutputFilePlaying(false);
  }
  // Outside the file lock: the mixer calls into this channel's playout,
  // which takes the file lock, under its own lock.
  return DetachLocalFileFromMixer();
}

int Channel::DetachLocalFileFromMixer() {
  if (output_mixer_ == nullptr)
    return 0;
  if (output_mixer_->SetAnonymousMixabilityStatus(*this, false) != 0) {
    engine_statistics_->SetLastError(VE_AUDIO_CONF_MIX_MODULE_ERROR, kTraceError,
                                     "StopPlayingFile() failed to stop participant from "
                                     "playing as file in the mixer");
    return -1;
  }
  return 0;
}

int Channel::IsPlayingFileLocally() const {
  return state_.Get().output_file_playing;
}

// With true ApplyMicrophoneFile adds the file to the microphone signal, with false the file
// replaces it.
void Channel::SetMixWithMicStatus(bool mix) {
  CriticalSectionScoped cs(file_crit_.get());
  mix_file_with_microphone_ = mix;
}

// Records what GetAudioFrame plays, into a file or a stream. A call while a recording runs changes
// nothing and answers 0.
int Channel::StartRecording(const char* file_name,
                            OutStream* stream,
                            const CodecInst* codec) {
  if (recording_playout_)
    return 0;
  // Used when the caller names no codec: 16-bit linear mono at 16 kHz, with 320 samples or 20 ms
  // to a packet.
  CodecInst dummy = {100, "L16", 16000, 320, 1, 320000};
  FileFormats format;
  // Files may be mono or stereo, streams only mono.
  if (codec != nullptr &&
      (codec->channels < 1 || codec->channels > 2 || (stream && codec->channels != 1))) {
    engine_statistics_->SetLastError(VE_BAD_SAMPLE_RATE, kTraceError,
                                     "StartRecordingPlayout() invalid compression");
    return -1;
  }
  // The container follows from the codec: raw 16 kHz PCM without one, pass-through for a stream,
  // WAV for L16, PCMU and PCMA, and the compressed format for the rest.
  if (codec == nullptr) {
    format = kFileFormatPcm16kHzFile;
    codec = &dummy;
  } else if (stream) {
    format = kFileFormatPassThroughStream;
  } else if (strcasecmp(codec->plname, "L16") == 0 ||
             strcasecmp(codec->plname, "PCMU") == 0 ||
             strcasecmp(codec->plname, "PCMA") == 0) {
    format = kFileFormatWavFile;
  } else {
    format = kFileFormatCompressedFile;
  }
  CriticalSectionScoped cs(file_crit_.get());
  // A recorder is still here if its recording ended by itself, as OnRecordEnded only lowers the
  // flag.
  if (output_file_recorder_) {
    output_file_recorder_->StopRecording();
    FileRecorder::DeleteInstance(output_file_recorder_);
  }
  output_file_recorder_ =
      FileRecorder::CreateForFormat(static_cast<uint32_t>(recorder_id_), format);
  if (output_file_recorder_ == nullptr) {
    engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                     "StartRecordingPlayout() fileRecorder format "
                                     "isnot correct");
    return -1;
  }
  const int result =
      stream ? output_file_recorder_->StartRecordingAudioFile(*stream, *codec, 0, 2)
             : output_file_recorder_->StartRecordingAudioFile(file_name, *codec, 0, 2);
  if (result != 0) {
    engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                     "StartRecordingPlayout() failed to start "
                                     "recording");
    output_file_recorder_->StopRecording();
    FileRecorder::DeleteInstance(output_file_recorder_);
    output_file_recorder_ = nullptr;
    return -1;
  }
  output_file_recorder_->SetFileEvents(this);
  // Raised last, so that GetAudioFrame does not look for the recorder before it has started.
  recording_playout_ = true;
  return 0;
}

int Channel::StartRecordingPlayout(const char* file_name, const CodecInst* codec) {
  return StartRecording(file_name, nullptr, codec);
}

int Channel::StartRecordingPlayout(OutStream* stream, const CodecInst* codec) {
  if (stream == nullptr)
    return -1;
  return StartRecording(nullptr, stream, codec);
}

// Answers -1 if nothing is being recorded. If the recorder cannot be stopped it is kept and the
// flag stays up, so the call can be repeated.
int Channel::StopRecordingPlayout() {
  if (!recording_playout_)
    return -1;
  CriticalSectionScoped cs(file_crit_.get());
  if (output_file_recorder_->StopRecording() != 0) {
    engine_statistics_->SetLastError(VE_CANNOT_STOP, kTraceError,
                                     "StopRecording() could not stop recording");
    return -1;
  }
  output_file_recorder_->SetFileEvents(nullptr);
  FileRecorder::DeleteInstance(output_file_recorder_);
  output_file_recorder_ = nullptr;
  recording_playout_ = false;
  return 0;
}

void Channel::OnPlayEnded(int32_t id) {
  if (id == input_file_id_) {
    state_.SetInputFilePlaying(false);
    // The microphone file was the stream: when it ends the channel goes
    // silent in both directions. The player reports its end under the file
    // lock, and stopping playout takes the conference mixer's lock, which
    // the playout thread holds while it takes the file lock: the stop waits
    // until the file lock is released.
    if (state_.Get().receiving)
      state_.SetReceiving(false);
    // ApplyMicrophoneFile picks this up after its read, when the file lock is free, and stops
    // playout and sending there.
    input_file_ended_ = true;
  } else if (id == output_file_id_) {
    state_.SetOutputFilePlaying(false);
  }
}

// Only the flag changes here. The recorder is the object making this call, so it is not deleted
// now but by the next StartRecording or the destructor.
void Channel::OnRecordEnded(int32_t id) {
  if (id == recorder_id_) {
    CriticalSectionScoped cs(file_crit_.get());
    recording_playout_ = false;
  }
}

}  // namespace voe
}  // namespace webrtc
