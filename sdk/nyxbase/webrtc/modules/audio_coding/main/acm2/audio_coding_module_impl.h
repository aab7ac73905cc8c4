#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_coding/main/acm2/acm_receiver.h"
#include "webrtc/modules/audio_coding/main/acm2/acm_resampler.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/audio_coding/main/acm2/codec_manager.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {
namespace acm2 {

class AudioCodingModuleImpl : public AudioCodingModule {
 public:
  explicit AudioCodingModuleImpl(const AudioCodingModule::Config& config);
  // Over the given jitter buffer (owned) instead of one of the config's.
  AudioCodingModuleImpl(const AudioCodingModule::Config& config, NetEq* neteq);
  ~AudioCodingModuleImpl() override;

  int ResetEncoder() override;
  int RegisterSendCodec(const CodecInst& send_codec) override;
  void RegisterExternalSendCodec(
      AudioEncoderMutable* external_speech_encoder) override;
  int SendCodec(CodecInst* current_codec) const override;
  int SendFrequency() const override;
  int DeprecatedSendQuery() const override;
  void SetBitRate(int bitrate_bps) override;
  int DeadSendSetting(int value) override;
  int RegisterTransportCallback(AudioPacketizationCallback* transport) override;
  int Add10MsData(const AudioFrame& audio_frame) override;
  int AddEncodedData(uint32_t timestamp, const uint8_t* payload, size_t length,
                     uint8_t payload_type, int unused1, int unused2,
                     int unused3) override;
  int SetREDStatus(bool enable_red) override;
  bool REDStatus() const override;
  int SetCodecFEC(bool enable_codec_fec) override;
  bool CodecFEC() const override;
  int SetPacketLossRate(int loss_rate) override;
  int SetVAD(bool enable_dtx, bool enable_vad, ACMVADMode mode) override;
  int VAD(bool* dtx_enabled, bool* vad_enabled, ACMVADMode* mode) const override;
  int DeadSendSwitch(bool value) override;
  int DeadSendFlagQuery(bool* value) const override;
  int RegisterVADCallback(ACMVADCallback* vad_callback) override;

  int InitializeReceiver() override;
  int ResetReceiverStub() override;
  int ReceiveFrequency() const override;
  int PlayoutFrequency() const override;
  int RegisterReceiveCodec(const CodecInst& receive_codec) override;
  int UnregisterReceiveCodec(uint8_t payload_type) override;
  int ReceiveCodec(CodecInst* current_codec) const override;
  int IncomingPacket(const uint8_t* incoming_payload, size_t payload_length,
                     const WebRtcRTPHeader& rtp_info) override;
  int IncomingPayload(const uint8_t* incoming_payload, size_t payload_length,
                      uint8_t payload_type, uint32_t timestamp) override;
  int SetMinimumPlayoutDelay(int time_ms) override;
  int SetMaximumPlayoutDelay(int time_ms) override;
  int LeastRequiredDelayMs() const override;
  int SetPlayoutFlagStub(bool value) override;
  bool PlayoutFlagStub() const override;
  int PlayoutTimestamp(uint32_t* timestamp) override;
  int DeadIsacReceiveQuery() const override;
  int SetPlayoutMode(AudioPlayoutMode mode) override;
  AudioPlayoutMode PlayoutMode() const override;
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) override;

  int SetISACMaxRate(int max_bit_per_sec) override;
  int SetISACMaxPayloadSize(int max_size_bytes) override;
  int DeadIsacSendSetting(int value1, int value2, int value3) override;
  int SetOpusApplication(OpusApplicationMode application) override;
  int SetOpusMaxPlaybackRate(int frequency_hz) override;
  int EnableOpusDtx() override;
  int DisableOpusDtx() override;

  int GetNetworkStatistics(AudioNetworkStatistics* statistics) override;
  int SetInitialPlayoutDelay(int delay_ms) override;
  int EnableNack(size_t max_nack_list_size) override;
  void DisableNack() override;
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const override;
  void GetDecodingCallStatistics(AudioDecodingCallStats* stats) const override;

 private:
  // One block ready for the encoder: its timestamp, samples and format.
  struct InputData {
    uint32_t input_timestamp;
    const int16_t* audio;
    uint16_t length_per_channel;
    uint16_t audio_channel;
    // Room for the up- or down-mixed block.
    int16_t buffer[960 * 2];
  };

  int Add10MsDataInternal(const AudioFrame& audio_frame, InputData* input_data);
  int Encode(const InputData& input_data);
  // Down-mixes and resamples to the encoder's format into the preprocess
  // frame; |ptr_out| is the block to encode.
  int PreprocessToAddData(const AudioFrame& in_frame, const AudioFrame** ptr_out);
  int InitializeReceiverSafe();
  bool HaveValidEncoder(const char* caller_name) const;

  const std::unique_ptr<CriticalSectionWrapper> acm_crit_sect_;
  int id_;
  uint32_t expected_codec_ts_;
  uint32_t expected_in_ts_;
  ACMResampler resampler_;
  AcmReceiver receiver_;
  int last_logged_bitrate_kbps_;
  bool first_bitrate_log_;
  CodecManager codec_manager_;
  uint8_t previous_pltype_;
  std::unique_ptr<WebRtcRTPHeader> aux_rtp_header_;
  bool receiver_initialized_;
  AudioFrame preprocess_frame_;
  bool first_10ms_data_;
  bool first_frame_;
  uint32_t last_timestamp_;
  uint32_t last_rtp_timestamp_;
  const std::unique_ptr<CriticalSectionWrapper> callback_crit_sect_;
  AudioPacketizationCallback* packetization_callback_;
  ACMVADCallback* vad_callback_;
};

}  // namespace acm2
}  // namespace webrtc
