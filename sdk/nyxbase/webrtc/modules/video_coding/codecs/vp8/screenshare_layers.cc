/*
 * Splits a VP8 screen-sharing stream into a base and an upper layer by byte budget rather than by
 * a fixed pattern. EncodeFlags normally puts a frame in the lowest layer whose debt is within
 * max_debt_bytes_, and lets elapsed time pay debts off; FrameEncoded adds the bytes produced.
 * Both, like UpdateConfiguration and FillFrameInfo, work on active_layer_, so the calls for one
 * frame must not be mixed with another's. ConfigureBitrates supplies the rates and the debt limit
 * beforehand.
 */
#include "webrtc/modules/video_coding/codecs/vp8/screenshare_layers.h"

#include <vpx/vpx_encoder.h>

#include <algorithm>

namespace webrtc {

namespace {

const int kLayer0Flags = 0xE20000;  // refresh last, refer to last only
const int kLayer1SyncFlags = 0xA60000;  // refer to last only, refresh golden
const int kLayer1Flags = 0xA40000;
const int64_t kOneSecond90Khz = 90000;
const int kFirstFrameElapsedMs = 200;
const int kMaxQpDeltaForSync = 8;

}  // namespace

ScreenshareLayers::ScreenshareLayers(int num_temporal_layers,
                                     uint8_t initial_tl0_pic_idx)
    : number_of_temporal_layers_(
          std::min(std::max(num_temporal_layers, 1), kMaxNumTemporalLayers)),
      active_layer_(-1),
      last_timestamp_(-1),
      last_sync_timestamp_(-1),
      min_qp_(-1),
      max_qp_(-1),
      max_debt_bytes_(0),
      tl0_pic_idx_(initial_tl0_pic_idx),
      last_base_layer_sync_(false) {}

bool ScreenshareLayers::ConfigureBitrates(int bitrate_kbps,
                                          int max_bitrate_kbps,
                                          int framerate,
                                          vpx_codec_enc_cfg* cfg) {
  layers_[0].target_rate_kbps = bitrate_kbps;
  layers_[1].target_rate_kbps = max_bitrate_kbps;
  int target_for_debt = bitrate_kbps;
  if (cfg) {
    // The codec may run above the base rate: with 100 and 1000 kbps it gets min(250, 500) = 250.
    const int codec_target = static_cast<int>(
        std::min(2.5 * bitrate_kbps, max_bitrate_kbps / 2.0));
    const bool boosting =
        active_layer_ >= 0 &&
        layers_[active_layer_].state == State::kQualityBoost;
    if (!boosting) {
      min_qp_ = cfg->rc_min_quantizer;
      max_qp_ = cfg->rc_max_quantizer;
      layers_[0].enhanced_max_qp = min_qp_ + (max_qp_ - min_qp_) * 80 / 100;
      layers_[1].enhanced_max_qp = min_qp_ + (max_qp_ - min_qp_) * 85 / 100;
    }
    cfg->rc_target_bitrate = std::max(bitrate_kbps, codec_target);
    target_for_debt = codec_target;
  }
  const int fps = std::max(framerate, 1);
  // Room for about four average frames: 250 kbps at 5 fps is 6250 bytes a frame, so the limit is
  // 25000.
  max_debt_bytes_ = 4 * (target_for_debt * 1000 / (8 * fps));
  return true;
}

// A sync is due at once while layer 1 has no QP, then after more than 10 s in any case, or from 5
// s on if the base layer's QP is less than 8 above layer 1's.
bool ScreenshareLayers::TimeToSync(int64_t timestamp) const {
  if (layers_[1].last_qp == -1)
    return true;
  const int64_t since_sync = timestamp - last_sync_timestamp_;
  if (since_sync > 10 * kOneSecond90Khz)
    return true;
  return since_sync >= 5 * kOneSecond90Khz &&
         layers_[0].last_qp - layers_[1].last_qp < kMaxQpDeltaForSync;
}

int ScreenshareLayers::EncodeFlags(uint32_t timestamp) {
  if (number_of_temporal_layers_ <= 1)
    return 0;
  const int64_t unwrapped = time_wrap_handler_.Unwrap(timestamp);
  // After a drop by the encoder the same layer is tried again, whatever the debts.
  if (active_layer_ < 0 || layers_[active_layer_].state != State::kDropped) {
    if (layers_[0].debt_bytes <= max_debt_bytes_)
      active_layer_ = 0;
    else if (layers_[1].debt_bytes <= max_debt_bytes_)
      active_layer_ = 1;
    else
      active_layer_ = -1;
  }
  int flags;
  if (active_layer_ == 0) {
    flags = kLayer0Flags;
  } else if (active_layer_ == 1) {
    if (TimeToSync(unwrapped)) {
      last_sync_timestamp_ = unwrapped;
      flags = kLayer1SyncFlags;
    } else {
      flags = kLayer1Flags;
    }
  } else {
    // Both layers are over the debt limit, so there are no flags to give.
    flags = -1;
  }
  const int64_t elapsed_ms = last_timestamp_ == -1
                                 ? kFirstFrameElapsedMs
                                 : (unwrapped - last_timestamp_) / 90;
  for (Layer& layer : layers_) {
    // kbps times ms over 8 gives bytes: 100 kbps over 200 ms pays 2500. This comes after the
    // choice of layer, so it counts for the next frame.
    const int64_t paid = layer.target_rate_kbps * elapsed_ms / 8;
    layer.debt_bytes =
        static_cast<int>(std::max<int64_t>(layer.debt_bytes - paid, 0));
  }
  last_timestamp_ = unwrapped;
  return flags;
}

void ScreenshareLayers::FrameEncoded(size_t size,
                                     uint32_t /*timestamp*/,
                                     int qp) {
  if (active_layer_ < 0)
    return;
  Layer& active = layers_[active_layer_];
  // No data means the frame was dropped; the layer's next frame with data earns it a quality
  // boost.
  if (size == 0) {
    active.state = State::kDropped;
    return;
  }
  if (active.state == State::kDropped)
    active.state = State::kQualityBoost;
  if (qp != -1)
    active.last_qp = qp;
  if (active_layer_ == 0) {
    // Layer 1's rate covers the whole stream, so base bytes count against both.
    layers_[0].debt_bytes += static_cast<int>(size);
    layers_[1].debt_bytes += static_cast<int>(size);
  } else {
    layers_[1].debt_bytes += static_cast<int>(size);
  }
}

bool ScreenshareLayers::UpdateConfiguration(vpx_codec_enc_cfg* cfg) {
  if (max_qp_ == -1)
    return false;
  int max_qp = max_qp_;
  if (active_layer_ >= 0) {
    Layer& active = layers_[active_layer_];
    if (active.state == State::kQualityBoost && active.enhanced_max_qp != -1) {
      max_qp = active.enhanced_max_qp;
      // The boost is used up here; the next call puts max_qp_ back unless another is due.
      active.state = State::kNormal;
    }
  }
  if (static_cast<int>(cfg->rc_max_quantizer) == max_qp)
    return false;
  cfg->rc_max_quantizer = max_qp;
  return true;
}

void ScreenshareLayers::FillFrameInfo(bool base_layer_sync,
                                      CodecFrameInfoVP8* vp8_info,
                                      uint32_t timestamp) {
  if (number_of_temporal_layers_ <= 1) {
    vp8_info->temporal_idx = 255;
    vp8_info->layer_sync = false;
    vp8_info->tl0_pic_idx = -1;
    return;
  }
  const int64_t unwrapped = time_wrap_handler_.Unwrap(timestamp);
  vp8_info->temporal_idx =
      static_cast<uint8_t>(active_layer_ < 0 ? 0 : active_layer_);
  if (base_layer_sync ||
      (last_base_layer_sync_ && vp8_info->temporal_idx != 0)) {
    vp8_info->temporal_idx = base_layer_sync ? 0 : vp8_info->temporal_idx;
    last_sync_timestamp_ = unwrapped;
  }
  if (base_layer_sync)
    vp8_info->temporal_idx = 0;
  // Equal only if EncodeFlags or the branch above marked this very time stamp, so timestamp must
  // be the one given to EncodeFlags.
  vp8_info->layer_sync = unwrapped == last_sync_timestamp_;
  if (vp8_info->temporal_idx == 0)
    ++tl0_pic_idx_;
  last_base_layer_sync_ = base_layer_sync;
  vp8_info->tl0_pic_idx = tl0_pic_idx_;
}

}  // namespace webrtc
