#pragma once

#include <map>
#include <memory>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/neteq/cng_decoder_source.h"

namespace webrtc {
namespace test {

// A decoder registry reduced to what comfort noise needs: payload types
// mapped to decoders the test owns, and the active comfort-noise one.
class FakeCngDecoderSource : public CngDecoderSource {
 public:
  void Add(uint8_t payload_type, AudioDecoder* decoder, bool comfort_noise = true) {
    decoders_[payload_type] = decoder;
    comfort_noise_[payload_type] = comfort_noise;
  }

  bool IsComfortNoise(uint8_t payload_type) override {
    auto it = comfort_noise_.find(payload_type);
    return it != comfort_noise_.end() && it->second;
  }

  AudioDecoder* GetDecoder(uint8_t payload_type) override {
    auto it = decoders_.find(payload_type);
    return it == decoders_.end() ? nullptr : it->second;
  }
  int SetActiveCngDecoder(uint8_t payload_type) override {
    if (!GetDecoder(payload_type))
      return -5;
    active_ = payload_type;
    return 0;
  }
  AudioDecoder* GetActiveCngDecoder() override {
    return active_ < 0 ? nullptr : GetDecoder(static_cast<uint8_t>(active_));
  }

 private:
  std::map<uint8_t, AudioDecoder*> decoders_;
  std::map<uint8_t, bool> comfort_noise_;
  int active_ = -1;
};

}  // namespace test
}  // namespace webrtc
