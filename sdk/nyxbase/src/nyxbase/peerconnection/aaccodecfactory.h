#pragma once

// A small, stable face of the SDK's AAC encoder for the engine's live
// pipeline: it needs nothing of the media stack. An encoder takes exactly
// one 10 ms block (samplesPer10Ms samples per channel) per encode call and
// writes a whole AAC frame when one is complete (0 bytes until then), at
// most maxEncodedBytes. Encoders are made and destroyed only through the
// factory; each belongs to the one caller that made it.
//
//   rtcimp::AudioEncoder* encoder = rtcimp::AACCodecFactory::CreateEncoder(
//       vexo::nyx::AudioCodecInst(0, "AAC", 44100, 1024, 1, 32000));
//   std::vector<uint8_t> out(encoder->maxEncodedBytes());
//   int bytes = encoder->encode(0, pcm, encoder->samplesPer10Ms(),
//                               out.size(), out.data());
//   rtcimp::AACCodecFactory::DestroyeEncoder(encoder);

#include <stddef.h>
#include <stdint.h>

#include "nyx/nyx_audio_codec.h"
#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API AudioEncoder {
 public:
  AudioEncoder();
  AudioEncoder(const AudioEncoder& other);
  AudioEncoder& operator=(const AudioEncoder& other);

  // Input rate in Hz and channel count.
  virtual int sampleRate() = 0;
  virtual int channels() = 0;
  // Samples per channel of one 10 ms input block.
  virtual int samplesPer10Ms() = 0;
  // The most bytes one encode call writes.
  virtual int maxEncodedBytes() = 0;
  // Encodes one block of |samplesPerChannel| (= samplesPer10Ms)
  // interleaved samples into |encoded|, which holds |maxEncodedBytes|
  // bytes; the bytes written.
  virtual int encode(uint32_t rtpTimestamp,
                     const int16_t* audio,
                     size_t samplesPerChannel,
                     size_t maxEncodedBytes,
                     uint8_t* encoded) = 0;

 protected:
  // Through AACCodecFactory::DestroyeEncoder only.
  virtual ~AudioEncoder();

  friend class AACCodecFactory;
};

class NYXBASE_API AACCodecFactory {
 public:
  AACCodecFactory& operator=(const AACCodecFactory& other);

  // An AAC-LC encoder for the record's rate, channel count, payload type
  // and bit rate (|rate|), owned by the caller; null only when memory runs
  // out. A record the encoder cannot take gives an encoder that answers 0
  // to every query and encodes nothing.
  static AudioEncoder* CreateEncoder(const vexo::nyx::AudioCodecInst& codec);
  // Null is ignored.
  static void DestroyeEncoder(AudioEncoder* encoder);
};

}  // namespace rtcimp
