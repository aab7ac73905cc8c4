#pragma once

#include <vector>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"

namespace webrtc {

// AAC frames (ADTS or raw) through FAAD2. The library decoder is opened on
// the first payload and reopened once when a frame fails.
class AudioDecoderACC : public AudioDecoder {
 public:
  explicit AudioDecoderACC(int channels);
  ~AudioDecoderACC() override;

  int Init() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override;

  // Opens and configures a new library decoder and lets it read the
  // payload's header; 0 on success.
  int InitDecoderByEncodedData(int sample_rate_hz,
                               size_t length,
                               const uint8_t* payload);

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;

 private:
  // One decode of |encoded|; answers the samples written to |decoded| (all
  // channels of this decoder) and the library's error code.
  int DecodeFrame(const uint8_t* encoded,
                  size_t encoded_len,
                  int16_t* decoded,
                  unsigned char* error,
                  void** pcm);
  void CloseDecoder();

  const int channels_;
  void* decoder_;  // FAAD2 handle
  // Room for two channels: FAAD2 turns mono into two equal channels.
  std::vector<int16_t> scratch_;
};

}  // namespace webrtc
