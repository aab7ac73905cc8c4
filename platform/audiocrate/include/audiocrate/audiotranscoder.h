#pragma once

// The audio library's transcoder: 16-bit PCM of one codec record into AAC
// frames with ADTS headers of another, synchronously, handing each frame to
// a callback during Transcode.

#include <stdint.h>

#include <functional>

#include "nyx/nyx_audio_codec.h"

#define AUDIOCRATE_API __attribute__((visibility("default")))

namespace vexo {

class AUDIOCRATE_API AudioTranscoder {
 public:
  // Receives (frame bytes, length, the value given to Transcode).
  using OutputCallback =
      std::function<void(const uint8_t* data, uint16_t length, uint32_t value)>;

  // A transcoder from |from| (16-bit PCM) to |to| (AAC), owned by the
  // caller; null when either is not supported.
  static AudioTranscoder* Create(const nyx::AudioCodecInst& from,
                                 const nyx::AudioCodecInst& to);

  AudioTranscoder() {}
  AudioTranscoder(const AudioTranscoder&) = default;
  AudioTranscoder& operator=(const AudioTranscoder&) = default;
  virtual ~AudioTranscoder() {}

  virtual void SetOutputCallback(OutputCallback callback) = 0;
  // Feeds |length| bytes of PCM; the result counts the frames delivered, or
  // is negative on an error.
  virtual int32_t Transcode(uint32_t value,
                            const uint8_t* data,
                            uint32_t length) = 0;
};

// The library's plain encoder interface; nothing in the system uses it.
class AUDIOCRATE_API AudioEncoder {
 public:
  AudioEncoder() {}
  AudioEncoder(const AudioEncoder&) = default;
  AudioEncoder& operator=(const AudioEncoder&) = default;
  virtual ~AudioEncoder() {}

  virtual int32_t Init(const nyx::AudioCodecInst& codec) = 0;
  virtual int32_t Encode(const int16_t* pcm,
                         uint32_t samples,
                         uint8_t* out,
                         uint32_t outSize) = 0;
  virtual int32_t Flush(uint8_t* out, uint32_t outSize) = 0;
  virtual int32_t Reset() = 0;
  virtual int32_t FrameSamples() const = 0;
  virtual int32_t MaxOutputBytes() const = 0;
  virtual int32_t SetBitRate(int32_t bitRate) = 0;
  virtual int32_t GetCodec(nyx::AudioCodecInst* codec) const = 0;
};

}  // namespace vexo
