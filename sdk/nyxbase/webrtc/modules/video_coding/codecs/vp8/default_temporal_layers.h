#pragma once

// The fixed temporal-layer patterns of one to four layers.

#include "webrtc/modules/video_coding/codecs/vp8/temporal_layers.h"

namespace webrtc {

class DefaultTemporalLayers : public TemporalLayers {
 public:
  DefaultTemporalLayers(int number_of_temporal_layers,
                        uint8_t initial_tl0_pic_idx);

  int EncodeFlags(uint32_t timestamp) override;
  bool ConfigureBitrates(int bitrate_kbps,
                         int max_bitrate_kbps,
                         int framerate,
                         vpx_codec_enc_cfg* cfg) override;
  void FillFrameInfo(bool base_layer_sync,
                     CodecFrameInfoVP8* vp8_info,
                     uint32_t timestamp) override;
  void FrameEncoded(size_t /*size*/, uint32_t /*timestamp*/, int /*qp*/) override {}
  int CurrentLayerId() const override;
  bool UpdateConfiguration(vpx_codec_enc_cfg* /*cfg*/) override {
    return false;
  }

 private:
  static constexpr int kMaxPatternLength = 16;

  const int number_of_temporal_layers_;
  int temporal_ids_length_;
  int temporal_ids_[kMaxPatternLength];
  int temporal_pattern_length_;
  int temporal_pattern_[kMaxPatternLength];
  uint8_t tl0_pic_idx_;
  // Starts at 255 so that the first frame takes entry 0.
  uint8_t pattern_idx_;
  uint32_t timestamp_;
  bool last_base_layer_sync_;
};

}  // namespace webrtc
