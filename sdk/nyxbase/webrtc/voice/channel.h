#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/remote_ntp_time_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/include/file_player.h"
#include "webrtc/modules/utility/include/file_recorder.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/call_statistics.h"
#include "webrtc/voice/channel_config.h"
#include "webrtc/voice/channel_rtcp_observer.h"
#include "webrtc/voice/channel_state.h"
#include "webrtc/voice/dtmf_inband.h"
#include "webrtc/voice/dtmf_inband_queue.h"
#include "webrtc/voice/external_media_processor.h"
#include "webrtc/voice/rms_level.h"
#include "webrtc/voice/rx_vad_observer.h"
#include "webrtc/voice/speech_level_meter.h"
#include "webrtc/voice/statistics.h"

namespace webrtc {

class AudioDeviceModule;
class VoiceEngineObserver;

// Takes every decoded playout frame of a channel.
class AudioFrameOutStream {
 public:
  virtual void Write(const AudioFrame& frame) = 0;

 protected:
  virtual ~AudioFrameOutStream() {}
};

namespace voe {

class ChannelOwner;
class OutputMixer;
class TransmitMixer;

// One voice stream: encodes the 10 ms frames it is handed and sends them as
// RTP through the registered transport, receives RTP and RTCP, decodes
// through the coding module's jitter buffer and hands out 10 ms playout
// frames. Operations return 0 or -1 and record the engine's last error.
class Channel : public RtpPayloadSink,
                public RtpStreamListener,
                public FileEvents,
                public Transport,
                public RtpTelephoneEventListener,
                public AudioPacketizationCallback,
                public ACMVADCallback,
                public MixerParticipant,
                public ChannelRtcpObserver::LossSink {
 public:
  static int32_t CreateChannel(Channel*& channel,
                               int32_t channel_id,
                               uint32_t instance_id,
                               const ChannelConfig& config);
  Channel(int32_t channel_id, uint32_t instance_id, const ChannelConfig& config);
  ~Channel() override;

  // The engine's objects (none owned): the mixers this channel plays into
  // and takes capture from, the device whose playout delay it accounts for,
  // the current observer and the lock the engine guards it with.
  int32_t SetEngineInformation(Statistics& statistics,
                               OutputMixer& output_mixer,
                               TransmitMixer& transmit_mixer,
                               ProcessThread& process_thread,
                               AudioDeviceModule& audio_device_module,
                               VoiceEngineObserver* voice_engine_observer,
                               rtc::CriticalSection* callback_lock);
  // Statistics and process thread only: a channel outside an engine.
  int32_t SetEngineInformation(Statistics& statistics,
                               ProcessThread& process_thread);
  int32_t Init();
  int32_t ChannelId() const { return channel_id_; }
  int32_t GetRtpRtcp(ModuleRtpRtcpImpl** rtp_rtcp, RtpReceiver** receiver) const;
  void AssociateSendChannel(const ChannelOwner& channel);
  void DisassociateSendChannel(int32_t channel_id);

  // Start and stop.
  int32_t StartPlayout();
  int32_t StopPlayout();
  int32_t StartSend();
  int32_t StopSend();
  int32_t StartReceiving();
  int32_t StopReceiving();
  int32_t SetExternalMixing(bool enabled);
  bool Playing() const { return state_.Get().playing; }
  bool Sending() const { return state_.Get().sending; }
  bool Receiving() const { return state_.Get().receiving; }
  // Whether a transport is registered; asked for every received packet.
  bool ExternalTransport() const {
    CriticalSectionScoped cs(callback_crit_.get());
    return external_transport_;
  }
  bool ExternalMixing() const { return external_mixing_; }

  // Codecs and settings.
  int32_t SetSendCodec(const CodecInst& codec);
  int32_t GetSendCodec(CodecInst& codec);
  int32_t GetRecCodec(CodecInst& codec);
  int32_t SetRecPayloadType(const CodecInst& codec);
  int32_t GetRecPayloadType(CodecInst& codec);
  int32_t SetVADStatus(bool enable_vad, ACMVADMode mode, bool disable_dtx);
  int32_t SetSendTelephoneEventPayloadType(unsigned char type);
  int32_t GetSendTelephoneEventPayloadType(unsigned char& type);
  // With |play_dtmf_event| the output mixer also plays the tone locally,
  // 80 ms shorter so it ends before the far end's.
  int32_t SendTelephoneEventInband(unsigned char event_code,
                                   int length_ms,
                                   int attenuation_db,
                                   bool play_dtmf_event = false);
  int32_t SetBitRate(int bitrate_bps);
  int32_t SetCodecFECStatus(bool enable);
  bool GetCodecFECStatus();
  int32_t SetOpusMaxPlaybackRate(int frequency_hz);
  int32_t SetOpusDtx(bool enable);
  int32_t GetVADStatus(bool& enabled_vad, ACMVADMode& mode, bool& disabled_dtx);
  int32_t SetREDStatus(bool enable, int red_payload_type);
  int32_t GetREDStatus(bool& enabled, int& red_payload_type);
  int32_t SetRedPayloadType(int red_payload_type);
  // Comfort noise for a 16 or 32 kHz send codec (the engine refuses 8 kHz,
  // whose type is fixed; any other frequency takes the table's first CN).
  int32_t SetSendCNPayloadType(int type, int frequency);
  int32_t SendTelephoneEventOutband(unsigned char event_code, int length_ms,
                                    int attenuation_db, bool play_dtmf_event = false);
  int32_t SetSendAudioLevelIndicationStatus(bool enable, unsigned char id);
  int32_t SetReceiveAudioLevelIndicationStatus(bool enable, unsigned char id);
  int32_t SetSendAbsoluteSenderTimeStatus(bool enable, unsigned char id);
  int32_t SetReceiveAbsoluteSenderTimeStatus(bool enable, unsigned char id);
  // 1 while the encoder's last frame was speech, else 0.
  int32_t VoiceActivityIndicator(int& activity);
  int32_t SetRTCP_CNAME(const char* c_name);
  int32_t GetRemoteRTCP_CNAME(char c_name[256]);
  int32_t GetRTCPStatus(bool& enabled);
  int32_t GetRemoteSSRC(uint32_t& ssrc);
  int32_t GetPlayoutTimestamp(uint32_t& timestamp);
  bool GetDelayEstimate(int* jitter_buffer_delay_ms, int* playout_buffer_delay_ms) const;
  int LeastRequiredDelayMs() const { return least_required_delay_ms_; }
  int32_t SetLocalSSRC(uint32_t ssrc);
  int32_t GetLocalSSRC(uint32_t& ssrc);
  int32_t SetInitTimestamp(uint32_t timestamp);
  int32_t SetInitSequenceNumber(int16_t sequence_number);
  void SetNACKStatus(bool enable, int max_packets);
  int32_t SetInitialPlayoutDelay(int delay_ms);
  int32_t SetMinimumPlayoutDelay(int delay_ms);
  int32_t SetLocalReceiver(bool rtx, uint32_t rtx_ssrc, int rtx_payload_type,
                           int associated_payload_type);
  int32_t SetRTCPStatus(bool enable);
  int32_t SetRtxSendStatus(uint32_t rtx_ssrc, int rtx_payload_type);
  int32_t GetRTPStatistics(unsigned int& average_jitter_ms,
                           unsigned int& max_jitter_ms,
                           unsigned int& discarded_packets);
  int32_t GetRTPStatistics(CallStatistics& stats);
  int32_t GetRemoteRTCPData(unsigned int& ntp_high, unsigned int& ntp_low,
                            unsigned int& timestamp,
                            unsigned int& playout_timestamp,
                            unsigned int* jitter, unsigned short* fraction_lost);
  int32_t GetRemoteRTCPReportBlocks(std::vector<RtcpReportBlock>* blocks);
  int GetNetworkStatistics(AudioNetworkStatistics& stats);
  void GetDecodingCallStatistics(AudioDecodingCallStats* stats) const;
  uint32_t ReceivePacketDelayMs() const { return recv_packet_delay_ms_; }
  uint32_t AverageJitterBufferDelayUs() const { return average_jitter_buffer_delay_us_; }
  int64_t CurrentRttMs(bool allow_associate) const;

  // Volume, pan and mute.
  int32_t SetMute(bool enable);
  bool Mute() const;
  int32_t SetChannelOutputVolumeScaling(float scaling);
  int32_t GetChannelOutputVolumeScaling(float& scaling) const;
  int32_t SetOutputVolumePan(float left, float right);
  int32_t GetOutputVolumePan(float& left, float& right) const;
  int32_t GetSpeechOutputLevel(uint32_t& level) const;
  int32_t GetSpeechOutputLevelFullRange(uint32_t& level) const;

  // Receive-side processing of the playout signal. Modes are the engine's:
  // gain control 0 unchanged, 1 and 3 adaptive digital, 4 fixed digital;
  // noise suppression 0 unchanged, 3 low, 1/4 moderate, 2/5 high, 6 very
  // high.
  int32_t SetRxAgcStatus(bool enable, int mode);
  int32_t GetRxAgcStatus(bool& enabled, int& mode);
  int32_t SetRxAgcConfig(int target_level_dbov, int compression_gain_db,
                         bool limiter);
  int32_t GetRxAgcConfig(int& target_level_dbov, int& compression_gain_db,
                         bool& limiter);
  int32_t SetRxNsStatus(bool enable, int mode);
  int32_t GetRxNsStatus(bool& enabled, int& mode);

  // Observers (not owned).
  int32_t RegisterRxVadObserver(RxVadObserver& observer);
  int32_t DeRegisterRxVadObserver();
  int32_t RegisterVoiceEngineObserver(VoiceEngineObserver& observer);
  int32_t DeRegisterVoiceEngineObserver();

  // External media: type 0 works on the played signal, type 2 on the signal
  // about to be encoded; other types are the mixers' and change nothing here.
  int RegisterExternalMediaProcessing(int type, ExternalMediaProcessor& processor);
  int DeRegisterExternalMediaProcessing(int type);

  // Transport and frame sinks.
  int32_t RegisterExternalTransport(Transport& transport);
  int32_t DeRegisterExternalTransport();
  int32_t StartRemoteAudioFrameCallback(AudioFrameOutStream* sink);
  int32_t StopRemoteAudioFrameCallback(AudioFrameOutStream* sink);

  // Files.
  int StartPlayingFileAsMicrophone(const char* file_name, bool loop,
                                   FileFormats format, int start_ms,
                                   float volume_scaling, int stop_ms,
                                   const CodecInst* codec);
  int StartPlayingFileAsMicrophone(InStream* stream, FileFormats format,
                                   int start_ms, float volume_scaling,
                                   int stop_ms, const CodecInst* codec);
  int StopPlayingFileAsMicrophone();
  int IsPlayingFileAsMicrophone() const;
  int StartPlayingFileLocally(const char* file_name, bool loop,
                              FileFormats format, int start_ms,
                              float volume_scaling, int stop_ms,
                              const CodecInst* codec);
  int StartPlayingFileLocally(InStream* stream, FileFormats format,
                              int start_ms, float volume_scaling, int stop_ms,
                              const CodecInst* codec);
  int StopPlayingFileLocally();
  int IsPlayingFileLocally() const;
  void SetMixWithMicStatus(bool mix);
  int StartRecordingPlayout(const char* file_name, const CodecInst* codec);
  int StartRecordingPlayout(OutStream* stream, const CodecInst* codec);
  int StopRecordingPlayout();

  // Media paths.
  uint32_t Demultiplex(const AudioFrame& audio_frame);
  // Raw capture samples, brought to the send codec's channels and rate.
  void Demultiplex(const int16_t* audio_data, int sample_rate,
                   size_t number_of_frames, int number_of_channels);
  uint32_t PrepareEncodeAndSend(int mixing_frequency);
  uint32_t EncodeAndSend();
  int SendEncodedData(const uint8_t* payload, size_t size, uint8_t payload_type,
                      int samples_per_channel);
  int32_t ReceivedRTPPacket(const uint8_t* data, size_t length);
  int32_t ReceivedRTCPPacket(const uint8_t* data, size_t length);

  // RtpPayloadSink.
  int32_t OnReceivedPayloadData(const uint8_t* payload_data,
                                size_t payload_size,
                                const WebRtcRTPHeader* rtp_header) override;
  bool OnRecoveredPacket(const uint8_t* packet, size_t packet_length) override;
  // RtpStreamListener.
  int32_t OnInitializeDecoder(int32_t id, int8_t payload_type,
                              const char* payload_name, int frequency,
                              uint8_t channels, uint32_t rate) override;
  void OnIncomingSSRCChanged(int32_t id, uint32_t ssrc) override;
  void OnIncomingCSRCChanged(int32_t, uint32_t, bool) override {}
  // FileEvents.
  void OnPlayProgress(int32_t, uint32_t) override {}
  void OnRecordProgress(int32_t, uint32_t) override {}
  void OnPlayEnded(int32_t id) override;
  void OnRecordEnded(int32_t id) override;
  // Transport.
  int SendPacket(int channel, const void* data, size_t len) override;
  int SendRTCPPacket(int channel, const void* data, size_t len) override;
  // RtpTelephoneEventListener: a digit this channel sends out of band,
  // played into the speaker mix when asked for.
  void OnPlayTelephoneEvent(int32_t id, uint8_t event, uint16_t length_ms,
                            uint8_t volume) override;
  // AudioPacketizationCallback.
  int32_t SendData(FrameType frame_type, uint8_t payload_type,
                   uint32_t timestamp, const uint8_t* payload_data,
                   size_t payload_size,
                   const RTPFragmentationHeader* fragmentation) override;
  // ACMVADCallback.
  int32_t InFrameType(FrameType frame_type) override;
  // MixerParticipant.
  int32_t GetAudioFrame(int32_t id, AudioFrame* audio_frame) override;
  int32_t NeededSampleRate(int32_t id) override;
  // LossSink.
  void OnIncomingFractionLoss(int fraction_lost) override;

  // For tests: the owned parts.
  AudioCodingModule* audio_coding() { return audio_coding_.get(); }
  ModuleRtpRtcpImpl* rtp_rtcp() { return rtp_rtcp_.get(); }

  // The packet delay steps, exposed so they can be checked on their own.
  void TrackPacketDelay(uint32_t rtp_timestamp, uint16_t sequence_number);
  void SetJitterBufferPlayoutTimestampForTesting(uint32_t ts) {
    jitter_buffer_playout_timestamp_ = ts;
  }
  uint8_t PredictedLossForTesting() const { return loss_predictor_.GetLossRate(); }

 private:
  class StatisticsProxy;

  bool DispatchRtpPacket(const uint8_t* packet, size_t length,
                         const RTPHeader& header, bool in_order);
  bool UnwrapRtxPacket(const uint8_t* packet, size_t length,
                       const RTPHeader& header);
  bool SeemsRetransmitted(const RTPHeader& header, bool in_order) const;
  int PlayoutRateHz() const;
  void UpdatePlayoutTimestamp(bool rtcp);
  int32_t ApplyMicrophoneFile(int mixing_frequency);
  int AttachLocalFileToMixer();
  int DetachLocalFileFromMixer();
  int32_t MixAudioWithLocalFile(AudioFrame* frame, int mixing_frequency);
  int WriteInbandTone();
  int StartPlayingFile(FilePlayer** player, int32_t id, const char* file_name,
                       InStream* stream, bool loop, FileFormats format,
                       int start_ms, float volume_scaling, int stop_ms,
                       const CodecInst* codec);
  int StartRecording(const char* file_name, OutStream* stream,
                     const CodecInst* codec);
  int32_t RegisterCodecsAtInit();
  // Builds the receive processor for |settings|; false (nothing changed)
  // when the library refuses them.
  bool ApplyRxSettings(const nyx_apm::Settings& settings);

  std::unique_ptr<CriticalSectionWrapper> file_crit_;
  std::unique_ptr<CriticalSectionWrapper> callback_crit_;
  const int32_t channel_id_;
  ChannelState state_;
  Clock* const clock_;

  std::unique_ptr<RtpHeaderParser> rtp_header_parser_;
  std::unique_ptr<RTPPayloadRegistry> payload_registry_;
  std::unique_ptr<ReceiveStatistics> receive_statistics_;
  std::unique_ptr<StatisticsProxy> statistics_proxy_;
  std::unique_ptr<RtpReceiver> rtp_receiver_;
  std::unique_ptr<AudioCodingModule> audio_coding_;
  ChannelRtcpObserver rtcp_observer_;
  LossRatePredictor loss_predictor_;
  std::unique_ptr<ModuleRtpRtcpImpl> rtp_rtcp_;
  SpeechLevelMeter output_level_;
  AudioFrame send_frame_;
  std::unique_ptr<int16_t[]> mono_recording_audio_;
  PushResampler<int16_t> input_resampler_;
  FilePlayer* input_file_player_ = nullptr;
  FilePlayer* output_file_player_ = nullptr;
  FileRecorder* output_file_recorder_ = nullptr;
  std::vector<AudioFrameOutStream*> frame_sinks_;
  const int32_t input_file_id_;
  const int32_t output_file_id_;
  const int32_t recorder_id_;
  // Changed under the file lock; read without it too, so that the playout
  // path takes the lock only while a recorder or sink is there.
  std::atomic<bool> recording_playout_{false};
  std::atomic<bool> sinks_present_{false};
  InbandDtmfQueue inband_dtmf_queue_;
  InbandDtmfGenerator inband_dtmf_generator_;
  uint32_t timestamp_ = 0;
  uint8_t send_telephone_event_payload_type_ = 106;
  RemoteNtpTimeEstimator ntp_estimator_;
  uint32_t jitter_buffer_playout_timestamp_ = 0;
  uint32_t playout_timestamp_rtp_ = 0;
  uint32_t playout_timestamp_rtcp_ = 0;
  std::atomic<uint32_t> discarded_packets_{0};
  uint16_t send_sequence_number_ = 0;
  uint8_t restore_buffer_[1500];
  std::unique_ptr<CriticalSectionWrapper> ts_stats_crit_;
  // Whether |ntp_estimator_| can estimate, stored under |ts_stats_crit_|:
  // until it can, a played block asks nothing of it.
  std::atomic<bool> ntp_estimate_ready_{false};
  int64_t capture_start_rtp_time_stamp_ = -1;
  int64_t capture_start_ntp_time_ms_ = -1;
  Statistics* engine_statistics_ = nullptr;
  ProcessThread* process_thread_ = nullptr;
  OutputMixer* output_mixer_ = nullptr;
  TransmitMixer* transmit_mixer_ = nullptr;
  AudioDeviceModule* audio_device_module_ = nullptr;
  rtc::CriticalSection* engine_callback_lock_ = nullptr;
  std::atomic<bool> play_outband_dtmf_locally_{false};
  std::atomic<bool> play_inband_dtmf_locally_{false};
  // The device's playout delay at the last playout timestamp update.
  std::atomic<uint32_t> playout_delay_ms_{0};
  // Set when the microphone file ends; the capture path then stops.
  std::atomic<bool> input_file_ended_{false};
  Transport* transport_ = nullptr;
  bool external_transport_ = false;
  std::atomic<int32_t> send_frame_type_{0};
  // Fed on the encoding thread, read when the packet leaves (same thread).
  RmsLevel rms_level_;
  std::atomic<bool> include_audio_level_{false};
  // The receive processor is rebuilt whenever a setting changes; the lock
  // keeps the playout thread off it meanwhile.
  // Under the callback lock.
  RxVadObserver* rx_vad_observer_ = nullptr;
  // Also read without the lock on the playout path to skip it when off.
  std::atomic<bool> rx_vad_detection_{false};
  int32_t old_vad_decision_ = -1;
  VoiceEngineObserver* voice_engine_observer_ = nullptr;
  ExternalMediaProcessor* input_media_processor_ = nullptr;
  ExternalMediaProcessor* output_media_processor_ = nullptr;
  std::atomic<bool> output_external_media_{false};
  mutable rtc::CriticalSection rx_apm_lock_;
  nyx_apm::Settings rx_settings_;
  std::unique_ptr<nyx_apm::AudioProcessor> rx_apm_;
  bool external_mixing_ = false;
  bool mix_file_with_microphone_ = false;
  // Read by the media paths each frame without a lock; both pan factors
  // share one word, so a frame never sees one side of a change alone.
  std::atomic<bool> mute_{false};
  std::atomic<uint64_t> pan_;
  std::atomic<float> output_gain_{1.0f};
  uint32_t last_local_timestamp_ = 0;
  int8_t last_payload_type_ = 0;
  int32_t output_speech_type_ = 0;
  // Written as packets arrive, read by the video sync on the process thread.
  std::atomic<uint32_t> average_jitter_buffer_delay_us_{0};
  std::atomic<int> least_required_delay_ms_{0};
  uint32_t previous_timestamp_ = 0;
  std::atomic<uint16_t> recv_packet_delay_ms_{20};
  bool restored_packet_in_use_ = false;
  std::atomic<bool> nack_enabled_{false};
  std::unique_ptr<CriticalSectionWrapper> assoc_send_channel_lock_;
  std::unique_ptr<ChannelOwner> associate_send_channel_;
};

}  // namespace voe
}  // namespace webrtc
