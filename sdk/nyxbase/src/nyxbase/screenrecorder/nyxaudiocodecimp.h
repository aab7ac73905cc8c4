#pragma once

#include <stdint.h>

#include <memory>

#include "src/nyxbase/screenrecorder/nyxaudiocodec.h"

namespace webrtc {
class AudioDecoder;
}

namespace rtcimp {

// Decodes packets with the audio coding layer's decoder for the codec of
// the call; a call with another codec than the last makes a new decoder.
class NYXAudioDecoderImp : public vexo::nyx::INYXAudioDecoder {
 public:
  NYXAudioDecoderImp();
  ~NYXAudioDecoderImp() override;

  int32_t decode(int32_t codec,
                 uint64_t timestamp,
                 int sampleRate,
                 int channels,
                 const uint8_t* data,
                 uint32_t length,
                 uint32_t capacity,
                 int16_t* output,
                 int* decoded) override;

  // The decoder for a codec value, or null for a value it does not know.
  static std::unique_ptr<webrtc::AudioDecoder> MakeDecoder(int32_t codec,
                                                           int sampleRate,
                                                           int channels);

 private:
  std::unique_ptr<webrtc::AudioDecoder> decoder_;
  int32_t codec_ = -1;
};

class NYXAudioEncoderImp : public vexo::nyx::INYXAudioEncoder {
 public:
  int32_t setListener(void*) override { return 0; }
  int32_t inputAudioData(uint64_t, int, int, const int16_t*, uint32_t) override {
    return 0;
  }
  int32_t setCodecType(int32_t) override { return 0; }
  int32_t start() override { return 0; }
  int32_t stop() override { return 0; }
};

}  // namespace rtcimp
