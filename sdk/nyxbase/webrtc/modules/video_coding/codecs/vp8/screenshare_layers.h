#pragma once

// Two layers for screen sharing, chosen per frame by how far each layer
// has overspent its rate: layer 0 at the target rate, layer 1 up to the
// maximum, frames dropped when both are in debt. Layer 1 resyncs to the
// base layer now and then so that a receiver of layer 0 alone can climb.

#include "webrtc/base/timeutils.h"
#include "webrtc/modules/video_coding/codecs/vp8/temporal_layers.h"

namespace webrtc {

class ScreenshareLayers : public TemporalLayers {
 public:
  static constexpr int kMaxNumTemporalLayers = 2;

  ScreenshareLayers(int num_temporal_layers, uint8_t initial_tl0_pic_idx);

  int EncodeFlags(uint32_t timestamp) override;
  bool ConfigureBitrates(int bitrate_kbps,
                         int max_bitrate_kbps,
                         int framerate,
                         vpx_codec_enc_cfg* cfg) override;
  void FillFrameInfo(bool base_layer_sync,
                     CodecFrameInfoVP8* vp8_info,
                     uint32_t timestamp) override;
  void FrameEncoded(size_t size, uint32_t timestamp, int qp) override;
  int CurrentLayerId() const override { return 0; }
  bool UpdateConfiguration(vpx_codec_enc_cfg* cfg) override;

  // For tests: the bytes layer |layer| is in debt.
  int debt_bytes(int layer) const { return layers_[layer].debt_bytes; }

 private:
  enum class State { kNormal, kDropped, kQualityBoost };
  struct Layer {
    State state = State::kNormal;
    int enhanced_max_qp = -1;
    int last_qp = -1;
    int debt_bytes = 0;
    int target_rate_kbps = 0;
  };

  bool TimeToSync(int64_t unwrapped_timestamp) const;

  const int number_of_temporal_layers_;
  int active_layer_;
  int64_t last_timestamp_;
  int64_t last_sync_timestamp_;
  rtc::TimestampWrapAroundHandler time_wrap_handler_;
  int min_qp_;
  int max_qp_;
  int max_debt_bytes_;
  uint8_t tl0_pic_idx_;
  bool last_base_layer_sync_;
  Layer layers_[kMaxNumTemporalLayers];
};

}  // namespace webrtc
