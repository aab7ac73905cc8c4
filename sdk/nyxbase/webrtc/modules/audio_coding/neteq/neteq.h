#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_mode.h"
#include "webrtc/modules/audio_coding/neteq/neteq_network_statistics.h"
#include "webrtc/modules/audio_coding/neteq/playout_mode.h"

namespace webrtc {

// What the last 10 ms block was.
enum NetEqOutputType {
  kOutputNormal,
  kOutputPlc,
  kOutputCng,
  kOutputPlcToCng,
  kOutputVadPassive
};

struct NetEqConfig {
  int sample_rate_hz = 16000;
  bool enable_audio_classifier = false;
  int max_packets_in_buffer = 50;
  int max_delay_ms = 2000;
  BackgroundNoiseMode background_noise_mode = kBackgroundNoiseOff;
  NetEqPlayoutMode playout_mode = kPlayoutOn;
  bool enable_fast_accelerate = false;
  // Delivers silence after every payload shorter than 24 bytes. Off by
  // default: Opus at low rates, Opus DTX, comfort noise and telephone
  // events are that short and must be heard.
  bool mute_short_payloads = false;

  // "sample_rate_hz=16000, enable_audio_classifier=false, ..."
  std::string ToString() const;
};

// The receive-side audio jitter buffer: takes every received RTP audio
// payload and gives exactly 10 ms of decoded, time-scaled, loss-concealed
// audio per GetAudio. Every operation holds the instance's lock, so the
// network thread and the audio thread may call it concurrently.
class NetEq {
 public:
  enum ReturnCodes { kOK = 0, kFail = -1, kNotImplemented = -2 };

  enum ErrorCodes {
    kNoError = 0,
    kErrOther = 1,
    kErrInvalidPayloadType = 2,
    kErrUnknownPayloadType = 3,
    kErrCodecNotSupported = 4,
    kErrDecoderExists = 5,
    kErrDecoderNotFound = 6,
    kErrInvalidSampleRate = 7,
    kErrInvalidPointer = 8,
    kErrAccelerate = 9,
    kErrPreemptiveExpand = 10,
    kErrComfortNoise = 11,
    kErrDecoderCode = 12,
    kErrOtherDecoder = 13,
    kErrInvalidOperation = 14,
    kErrDtmfParsing = 16,
    kErrDtmfInsert = 17,
    kErrSampleUnderrun = 19,
    kErrDecodedTooMuch = 20,
    kErrFrameSplit = 21,
    kErrRedundancySplit = 22,
    kErrPacketBufferCorruption = 23,
    kErrSyncPacketNotAccepted = 24
  };

  static NetEq* Create(const NetEqConfig& config);

  virtual ~NetEq() {}

  // |receive_timestamp| is the receiver's clock in RTP units (RTCP jitter).
  virtual int InsertPacket(const RTPHeader& rtp_header,
                           const uint8_t* payload,
                           size_t length_bytes,
                           uint32_t receive_timestamp) = 0;
  virtual int InsertSyncPacket(const RTPHeader& rtp_header,
                               uint32_t receive_timestamp) = 0;
  // One 10 ms block, interleaved, into |output_audio| of |max_length|
  // samples.
  virtual int GetAudio(size_t max_length,
                       int16_t* output_audio,
                       int* samples_per_channel,
                       int* num_channels,
                       NetEqOutputType* type) = 0;
  virtual int RegisterPayloadType(NetEqDecoder codec, uint8_t rtp_payload_type) = 0;
  // |decoder| stays the caller's.
  virtual int RegisterExternalDecoder(AudioDecoder* decoder,
                                      NetEqDecoder codec,
                                      uint8_t rtp_payload_type,
                                      int sample_rate_hz) = 0;
  virtual int RemovePayloadType(uint8_t rtp_payload_type) = 0;
  virtual bool SetMinimumDelay(int delay_ms) = 0;
  virtual bool SetMaximumDelay(int delay_ms) = 0;
  virtual int LeastRequiredDelayMs() const = 0;
  virtual int SetTargetDelay() = 0;
  virtual int TargetDelay() = 0;
  virtual int CurrentDelay() = 0;
  virtual void SetPlayoutMode(NetEqPlayoutMode mode) = 0;
  virtual NetEqPlayoutMode PlayoutMode() const = 0;
  virtual int NetworkStatistics(NetEqNetworkStatistics* stats) = 0;
  virtual void WaitingTimes(std::vector<int>* waiting_times) = 0;
  virtual void GetRtcpStatistics(RtcpReportStatistics* stats) = 0;
  virtual void GetRtcpStatisticsNoReset(RtcpReportStatistics* stats) = 0;
  virtual void EnableVad() = 0;
  virtual void DisableVad() = 0;
  virtual bool GetPlayoutTimestamp(uint32_t* timestamp) = 0;
  virtual int SetTargetNumberOfChannels() = 0;
  virtual int SetTargetSampleRate() = 0;
  virtual int LastError() const = 0;
  virtual int LastDecoderError() = 0;
  virtual void FlushBuffers() = 0;
  virtual void PacketBufferStatistics(int* current_num_packets,
                                      int* max_num_packets) const = 0;
  virtual int DecodedRtpInfo(int* sequence_number, uint32_t* timestamp) const = 0;

 protected:
  NetEq() {}

 private:
  NetEq(const NetEq&) = delete;
  NetEq& operator=(const NetEq&) = delete;
};

}  // namespace webrtc
