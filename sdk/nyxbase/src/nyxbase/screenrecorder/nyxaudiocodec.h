#pragma once

#include <stdint.h>

#include "nyx_export.h"

namespace vexo {
namespace nyx {

// The audio codecs by the values the recorder's parts take.
enum AudioCodec : int32_t {
  audio_codec_aac = 1,
  audio_codec_opus = 3,
  audio_codec_isac = 4,
  audio_codec_pcma = 5,
  audio_codec_pcmu = 6,
};

// Decodes single audio packets; |codec| is an AudioCodec value.
class NYXBASE_API INYXAudioDecoder {
 public:
  static INYXAudioDecoder* create();
  static void destroy(INYXAudioDecoder* decoder);

  virtual int32_t decode(int32_t codec,
                         uint64_t timestamp,
                         int sampleRate,
                         int channels,
                         const uint8_t* data,
                         uint32_t length,
                         uint32_t capacity,
                         int16_t* output,
                         int* decoded) = 0;

 protected:
  INYXAudioDecoder() = default;
  INYXAudioDecoder(const INYXAudioDecoder&) = default;
  INYXAudioDecoder& operator=(const INYXAudioDecoder&) = default;
  virtual ~INYXAudioDecoder() {}
};

// An audio encoder face that nothing drives yet: every operation answers 0.
class NYXBASE_API INYXAudioEncoder {
 public:
  static INYXAudioEncoder* create();
  static void destroy(INYXAudioEncoder* encoder);

  virtual int32_t setListener(void* listener) = 0;
  virtual int32_t inputAudioData(uint64_t timestamp,
                                 int sampleRate,
                                 int channels,
                                 const int16_t* data,
                                 uint32_t length) = 0;
  virtual int32_t setCodecType(int32_t codec) = 0;
  virtual int32_t start() = 0;
  virtual int32_t stop() = 0;

 protected:
  INYXAudioEncoder() = default;
  INYXAudioEncoder(const INYXAudioEncoder&) = default;
  INYXAudioEncoder& operator=(const INYXAudioEncoder&) = default;
  virtual ~INYXAudioEncoder() {}
};

}  // namespace nyx
}  // namespace vexo
