#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>

namespace webrtc {

// Decoder types of the jitter buffer and the codec table (values 0 to 35).
enum NetEqDecoder {
  kDecoderPCMu = 0,
  kDecoderPCMa,
  kDecoderPCMu_2ch,
  kDecoderPCMa_2ch,
  kDecoderILBC,
  kDecoderISAC,
  kDecoderISACswb,
  kDecoderISACfb,
  kDecoderPCM16B,
  kDecoderPCM16Bwb,
  kDecoderPCM16Bswb32kHz,
  kDecoderPCM16Bswb48kHz,
  kDecoderPCM16B_2ch,
  kDecoderPCM16Bwb_2ch,
  kDecoderPCM16Bswb32kHz_2ch,
  kDecoderPCM16Bswb48kHz_2ch,
  kDecoderPCM16B_5ch,
  kDecoderG722,
  kDecoderG722_2ch,
  kDecoderRED,
  kDecoderAVT,
  kDecoderCNGnb,
  kDecoderCNGwb,
  kDecoderCNGswb32kHz,
  kDecoderCNGswb48kHz,
  kDecoderArbitrary,
  kDecoderOpus,
  kDecoderOpus_2ch,
  kDecoderAAC16kHz,
  kDecoderAAC32kHz,
  kDecoderAAC48kHz,
  kDecoderAAC16kHz_2ch,
  kDecoderAAC32kHz_2ch,
  kDecoderAAC48kHz_2ch,
  kDecoderAAC44kHz,
  kDecoderAAC44kHz_2ch,
};

// The process-wide audio decoding switch, true at start. While it is false
// every Decode fails at once (DecodeRedundant still decodes). Engine option
// 38 writes it from any thread, hence the atomic.
extern std::atomic<bool> g_audio_decoding_enabled;

// A decoder of received payloads, one per registered payload type, driven by
// the jitter buffer from its thread.
class AudioDecoder {
 public:
  enum SpeechType { kSpeech = 1, kComfortNoise = 2 };
  // The answer of an operation a decoder does not provide.
  enum { kNotImplemented = -2 };

  AudioDecoder() {}
  virtual ~AudioDecoder() {}

  // Decodes |encoded| into |decoded| (interleaved), which holds
  // |max_decoded_bytes|. Answers the samples written (all channels) or -1;
  // -1 at once when the payload's duration does not fit the output.
  virtual int Decode(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     size_t max_decoded_bytes,
                     int16_t* decoded,
                     SpeechType* speech_type);
  // The same for the redundant (FEC) data of a payload.
  virtual int DecodeRedundant(const uint8_t* encoded,
                              size_t encoded_len,
                              int sample_rate_hz,
                              size_t max_decoded_bytes,
                              int16_t* decoded,
                              SpeechType* speech_type);

  virtual bool HasDecodePlc() const;
  // Conceals |num_frames| lost frames into |decoded|; answers the samples.
  virtual int DecodePlc(int num_frames, int16_t* decoded);
  virtual int Init() = 0;
  virtual int IncomingPacket(const uint8_t* payload,
                             size_t payload_len,
                             uint16_t rtp_sequence_number,
                             uint32_t rtp_timestamp,
                             uint32_t arrival_timestamp);
  virtual int ErrorCode();
  // Samples per channel in the payload, or a negative answer.
  virtual int PacketDuration(const uint8_t* encoded, size_t encoded_len) const;
  virtual int PacketDurationRedundant(const uint8_t* encoded,
                                      size_t encoded_len) const;
  virtual bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const;
  // The comfort-noise decoder's state; only that decoder has one.
  virtual void* CngDecoderInstance();
  virtual size_t Channels() const = 0;

  // A codec's speech type value as the interface reports it.
  static SpeechType ConvertSpeechType(int16_t type);

 protected:
  virtual int DecodeInternal(const uint8_t* encoded,
                             size_t encoded_len,
                             int sample_rate_hz,
                             int16_t* decoded,
                             SpeechType* speech_type);
  virtual int DecodeRedundantInternal(const uint8_t* encoded,
                                      size_t encoded_len,
                                      int sample_rate_hz,
                                      int16_t* decoded,
                                      SpeechType* speech_type);

 private:
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;
};

// The sample rate of a decoder type; -1 for RED, AVT, arbitrary and unknown.
int CodecSampleRateHz(NetEqDecoder codec_type);
// True for every type from 0 to 35.
bool CodecSupported(NetEqDecoder codec_type);

}  // namespace webrtc
