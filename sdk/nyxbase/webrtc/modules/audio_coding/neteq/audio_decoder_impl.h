/*
 * Declares one AudioDecoder subclass per codec, with extra ones where the channel layout changes,
 * and the factory that chooses among them. The public Decode() of the base class leads to the
 * protected DecodeInternal() of the subclass, and PacketDuration() with Channels() tells how much
 * output a payload needs. G.711 and PCM16B keep no state between packets, so their Init() has
 * nothing to do. The other classes own a codec state from constructor to destructor, and Init()
 * must prepare it before use.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/codecs/g722/g722_interface.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

namespace webrtc {

// The decoders the jitter buffer makes for each decoder type.

class AudioDecoderPcmU : public AudioDecoder {
 public:
  AudioDecoderPcmU() {}
  // Nothing to reset: each byte decodes on its own.
  int Init() override { return 0; }
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;
};

class AudioDecoderPcmA : public AudioDecoder {
 public:
  AudioDecoderPcmA() {}
  int Init() override { return 0; }
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;
};

// Changes the channel count and nothing else. The inherited PacketDuration() divides by the
// overridden Channels(), and decoding needs no change because interleaved samples come out in the
// order they went in.
class AudioDecoderPcmUMultiCh : public AudioDecoderPcmU {
 public:
  explicit AudioDecoderPcmUMultiCh(size_t channels) : channels_(channels) {}
  size_t Channels() const override { return channels_; }

 private:
  const size_t channels_;
};

// The A-law counterpart: only Channels() differs from the mono class.
class AudioDecoderPcmAMultiCh : public AudioDecoderPcmA {
 public:
  explicit AudioDecoderPcmAMultiCh(size_t channels) : channels_(channels) {}
  size_t Channels() const override { return channels_; }

 private:
  const size_t channels_;
};

// Raw 16-bit samples at any sampling rate; the rate passed to DecodeInternal() is not used.
class AudioDecoderPcm16B : public AudioDecoder {
 public:
  AudioDecoderPcm16B() {}
  int Init() override { return 0; }
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;
};

// Takes any channel count from its creator, which must not be 0 because PacketDuration() divides
// by it.
class AudioDecoderPcm16BMultiCh : public AudioDecoderPcm16B {
 public:
  explicit AudioDecoderPcm16BMultiCh(size_t channels) : channels_(channels) {}
  size_t Channels() const override { return channels_; }

 private:
  const size_t channels_;
};

// Mono G.722. The state adapts from packet to packet, so payloads of one stream must go to one
// object in order.
class AudioDecoderG722 : public AudioDecoder {
 public:
  AudioDecoderG722();
  ~AudioDecoderG722() override;
  int Init() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;

 private:
  // Owned; null until the constructor has created it, and decoding is refused while it is null.
  G722DecInst* dec_state_;
};

// Runs two mono decoders over one payload in which the channels alternate by nibble.
// DecodeInternal() uses SplitStereoPacket() to separate them and interleaves the two results
// again.
class AudioDecoderG722Stereo : public AudioDecoder {
 public:
  AudioDecoderG722Stereo();
  ~AudioDecoderG722Stereo() override;
  int Init() override;
  // Samples per channel, so that the capacity test guards the output.
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  // Multiplied by the per-channel PacketDuration() this gives the total output: 320 bytes last 320
  // samples per channel, so 640 in all.
  size_t Channels() const override { return 2; }

  // Splits an interleaved payload into the left bytes followed by the right
  // bytes; an odd last byte is left out.
  static void SplitStereoPacket(const uint8_t* encoded,
                                size_t encoded_len,
                                uint8_t* encoded_deinterleaved);

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;

 private:
  // One adaptive state per channel, both owned here; decoding is refused unless both exist.
  G722DecInst* dec_state_left_;
  G722DecInst* dec_state_right_;
};

class AudioDecoderIlbc : public AudioDecoder {
 public:
  AudioDecoderIlbc();
  ~AudioDecoderIlbc() override;
  // Tells the jitter buffer that DecodePlc() can be asked to conceal lost frames.
  bool HasDecodePlc() const override { return true; }
  int DecodePlc(int num_frames, int16_t* decoded) override;
  int Init() override;
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;

 private:
  IlbcDecoderInstance* dec_state_;
};

// Opus for one or two channels. It overrides the public Decode() and DecodeRedundant() as well as
// the internal ones, because the codec has to know the size of the output, which the internal
// calls do not carry.
class AudioDecoderOpus : public AudioDecoder {
 public:
  explicit AudioDecoderOpus(size_t num_channels);
  ~AudioDecoderOpus() override;

  // Both note the output's capacity for the codec, which never writes past
  // it (concealment included).
  int Decode(const uint8_t* encoded,
             size_t encoded_len,
             int sample_rate_hz,
             size_t max_decoded_bytes,
             int16_t* decoded,
             SpeechType* speech_type) override;
  int DecodeRedundant(const uint8_t* encoded,
                      size_t encoded_len,
                      int sample_rate_hz,
                      size_t max_decoded_bytes,
                      int16_t* decoded,
                      SpeechType* speech_type) override;
  int Init() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  // Length of the error-correction data when the payload has any, else that of the packet itself,
  // matching what DecodeRedundantInternal() decodes.
  int PacketDurationRedundant(const uint8_t* encoded,
                              size_t encoded_len) const override;
  bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override { return channels_; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;
  int DecodeRedundantInternal(const uint8_t* encoded,
                              size_t encoded_len,
                              int sample_rate_hz,
                              int16_t* decoded,
                              SpeechType* speech_type) override;

 private:
  OpusDecInst* dec_state_;
  // Passed to the codec at creation and used to turn its per-channel counts into totals.
  const size_t channels_;
  // Output room in samples over all channels, valid for the call in progress. It is 0 until the
  // first Decode() or DecodeRedundant(), so the internal methods must be reached through those
  // two.
  size_t capacity_samples_;
};

// Holds the comfort-noise decoder state the jitter buffer drives itself.
class AudioDecoderCng : public AudioDecoder {
 public:
  AudioDecoderCng();
  ~AudioDecoderCng() override;
  int Init() override;
  // Always answers -1, as does DecodeInternal(); neither touches the state.
  int IncomingPacket(const uint8_t* payload,
                     size_t payload_len,
                     uint16_t rtp_sequence_number,
                     uint32_t rtp_timestamp,
                     uint32_t arrival_timestamp) override;
  // Lends out the state, which stays owned by this object: the pointer must not be freed by the
  // caller or used after the decoder is gone.
  void* CngDecoderInstance() override { return dec_state_; }
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;

 private:
  CNG_dec_inst* dec_state_;
};

// A new decoder for |codec_type| owned by the caller, not yet initialised;
// none for RED, AVT, arbitrary, iSAC (not built here) and unknown types.
AudioDecoder* CreateAudioDecoder(NetEqDecoder codec_type);

}  // namespace webrtc
