#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module_typedefs.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"

namespace webrtc {

class AudioEncoderMutable;
class Clock;

// Takes over each encoded payload for sending. Called under the module's
// callback lock; must not call back into the module's send operations.
class AudioPacketizationCallback {
 public:
  virtual ~AudioPacketizationCallback() {}
  // |frame_type| 0 empty, 1 speech, 2 comfort noise; |fragmentation| lists
  // the blocks of a RED payload, else none. The answer is ignored.
  virtual int32_t SendData(FrameType frame_type,
                           uint8_t payload_type,
                           uint32_t timestamp,
                           const uint8_t* payload_data,
                           size_t payload_len_bytes,
                           const RTPFragmentationHeader* fragmentation) = 0;
};

// Told the frame type of every payload handed to SendData.
class ACMVADCallback {
 public:
  virtual ~ACMVADCallback() {}
  virtual int32_t InFrameType(FrameType frame_type) = 0;
};

// The audio coding module of one voice channel: 10 ms of captured PCM in,
// encoded payloads out through the packetization callback; received payloads
// in, 10 ms of playout audio out at the rate asked for. Results are 0 for
// success and -1 for failure unless said otherwise.
//
// The capture, network, playout and API threads may call concurrently: the
// send side and the settings share the module lock, the receive side has the
// receiver's own, so playout never waits for encoding.
class AudioCodingModule {
 public:
  struct Config {
    Config();
    int id;
    NetEqConfig neteq_config;
    Clock* clock;  // not owned
  };

  // A module with the real-time clock and a jitter buffer of 100 packets,
  // 3000 ms at most, fading background noise.
  static AudioCodingModule* Create(int id);
  // A module over |clock|, which must outlive it.
  static AudioCodingModule* Create(int id, Clock* clock);
  static AudioCodingModule* Create(const Config& config);

  // The codec table.
  static int NumberOfCodecs();
  static int Codec(int list_id, CodecInst* codec);
  static int Codec(const char* payload_name, CodecInst* codec,
                   int sampling_freq_hz, int channels);
  static int Codec(const char* payload_name, int sampling_freq_hz,
                   int channels);
  static bool IsCodecValid(const CodecInst& codec);

  virtual ~AudioCodingModule() {}

  // Send side.
  virtual int ResetEncoder() = 0;
  virtual int RegisterSendCodec(const CodecInst& send_codec) = 0;
  virtual void RegisterExternalSendCodec(
      AudioEncoderMutable* external_speech_encoder) = 0;
  virtual int SendCodec(CodecInst* current_send_codec) const = 0;
  virtual int SendFrequency() const = 0;
  // Unused by every caller: -1.
  virtual int DeprecatedSendQuery() const = 0;
  virtual void SetBitRate(int bitrate_bps) = 0;
  // Unused by every caller: -1.
  virtual int DeadSendSetting(int value) = 0;
  virtual int RegisterTransportCallback(
      AudioPacketizationCallback* transport) = 0;
  // Bytes handed to the callback, 0 when no packet was completed, -1 for a
  // bad block or no send codec.
  virtual int Add10MsData(const AudioFrame& audio_frame) = 0;
  // A payload the application encoded itself; the last three values are
  // taken and not used.
  virtual int AddEncodedData(uint32_t timestamp,
                             const uint8_t* payload,
                             size_t length,
                             uint8_t payload_type,
                             int unused1,
                             int unused2,
                             int unused3) = 0;
  virtual int SetREDStatus(bool enable_red) = 0;
  virtual bool REDStatus() const = 0;
  virtual int SetCodecFEC(bool enable_codec_fec) = 0;
  virtual bool CodecFEC() const = 0;
  virtual int SetPacketLossRate(int packet_loss_rate) = 0;
  virtual int SetVAD(bool enable_dtx, bool enable_vad, ACMVADMode vad_mode) = 0;
  virtual int VAD(bool* dtx_enabled, bool* vad_enabled,
                  ACMVADMode* vad_mode) const = 0;
  // Unused by every caller: -1.
  virtual int DeadSendSwitch(bool value) = 0;
  virtual int DeadSendFlagQuery(bool* value) const = 0;
  virtual int RegisterVADCallback(ACMVADCallback* vad_callback) = 0;

  // Receive side.
  virtual int InitializeReceiver() = 0;
  virtual int ResetReceiverStub() = 0;
  virtual int ReceiveFrequency() const = 0;
  virtual int PlayoutFrequency() const = 0;
  virtual int RegisterReceiveCodec(const CodecInst& receive_codec) = 0;
  virtual int UnregisterReceiveCodec(uint8_t payload_type) = 0;
  virtual int ReceiveCodec(CodecInst* current_receive_codec) const = 0;
  virtual int IncomingPacket(const uint8_t* incoming_payload,
                             size_t payload_len_bytes,
                             const WebRtcRTPHeader& rtp_info) = 0;
  // A payload without an RTP header: one is made up (sequence numbers from
  // 4660, the first call's payload type). One thread only. Always 0.
  virtual int IncomingPayload(const uint8_t* incoming_payload,
                              size_t payload_len_byte,
                              uint8_t payload_type,
                              uint32_t timestamp) = 0;
  virtual int SetMinimumPlayoutDelay(int time_ms) = 0;
  virtual int SetMaximumPlayoutDelay(int time_ms) = 0;
  virtual int LeastRequiredDelayMs() const = 0;
  virtual int SetPlayoutFlagStub(bool value) = 0;
  virtual bool PlayoutFlagStub() const = 0;
  virtual int PlayoutTimestamp(uint32_t* timestamp) = 0;
  // Unused by every caller: -1.
  virtual int DeadIsacReceiveQuery() const = 0;
  virtual int SetPlayoutMode(AudioPlayoutMode mode) = 0;
  virtual AudioPlayoutMode PlayoutMode() const = 0;
  // 10 ms of playout at |desired_freq_hz| (-1: the jitter buffer's rate).
  virtual int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) = 0;

  // Codec tuning.
  virtual int SetISACMaxRate(int max_rate_bps) = 0;
  virtual int SetISACMaxPayloadSize(int max_payload_len_bytes) = 0;
  // Unused by every caller: -1.
  virtual int DeadIsacSendSetting(int value1, int value2, int value3) = 0;
  virtual int SetOpusApplication(OpusApplicationMode application) = 0;
  virtual int SetOpusMaxPlaybackRate(int frequency_hz) = 0;
  virtual int EnableOpusDtx() = 0;
  virtual int DisableOpusDtx() = 0;

  // Statistics, delay and NACK.
  virtual int GetNetworkStatistics(AudioNetworkStatistics* network_statistics) = 0;
  virtual int SetInitialPlayoutDelay(int delay_ms) = 0;
  virtual int EnableNack(size_t max_nack_list_size) = 0;
  virtual void DisableNack() = 0;
  virtual std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const = 0;
  virtual void GetDecodingCallStatistics(AudioDecodingCallStats* stats) const = 0;
};

}  // namespace webrtc
