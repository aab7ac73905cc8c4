/*
 * Assigns temporal layers to the frames of a VP8 stream with one to four layers, by walking a
 * fixed repeating table. ConfigureBitrates has to run first, as it loads the tables for the layer
 * count and can write the bitrate split into the libvpx configuration. For each frame EncodeFlags
 * then steps pattern_idx_ and returns the reference flags, and FillFrameInfo reads the same index
 * to label the frame; it must therefore be called before the next EncodeFlags.
 */
#include "webrtc/modules/video_coding/codecs/vp8/default_temporal_layers.h"

#include <string.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>


namespace webrtc {

namespace {

// The reference and update rules each pattern entry stands for, as libvpx
// frame flags.
const int kFlags[] = {
    0xE20000,  // 0: base layer, refresh last only
    0xA60000,  // 1
    0xA40000,  // 2
    0x660000,  // 3
    0x440000,  // 4
    0xD40000,  // 5
    0xF40000,  // 6
    0xD60000,  // 7
    0xC20000,  // 8
    0x860000,  // 9
    0x840000,  // 10
    0x820000,  // 11
    0xC00000,  // 12
};

}  // namespace

// Nothing here deletes the new object; it passes to the caller.
TemporalLayers* TemporalLayersFactory::Create(
    int temporal_layers,
    uint8_t initial_tl0_pic_idx) const {
  return new DefaultTemporalLayers(temporal_layers, initial_tl0_pic_idx);
}

DefaultTemporalLayers::DefaultTemporalLayers(int number_of_temporal_layers,
                                             uint8_t initial_tl0_pic_idx)
    : number_of_temporal_layers_(number_of_temporal_layers),
      temporal_ids_length_(0),
      temporal_pattern_length_(0),
      tl0_pic_idx_(initial_tl0_pic_idx),
      pattern_idx_(255),
      timestamp_(0),
      last_base_layer_sync_(false) {
  memset(temporal_ids_, 0, sizeof(temporal_ids_));
  memset(temporal_pattern_, 0, sizeof(temporal_pattern_));
}

bool DefaultTemporalLayers::ConfigureBitrates(int bitrate_kbps,
                                              int /*max_bitrate_kbps*/,
                                              int /*framerate*/,
                                              vpx_codec_enc_cfg* cfg) {
  struct Layout {
    int targets[4];  // percent, cumulative
    int decimators[4];
    int ids_length;
    int ids[8];
    int pattern_length;
    int pattern[16];
  };
  // For three layers at 1000 kbps the cumulative shares give 400, 600 and 1000; layer 0 gets every
  // fourth frame (ids 0, 2, 1, 2), matching its decimator of 4.
  static const Layout kLayouts[] = {
      {{100}, {1}, 1, {0}, 1, {12}},
      {{60, 100}, {2, 1}, 2, {0, 1}, 8, {11, 9, 8, 10, 8, 10, 8, 5}},
      {{40, 60, 100}, {4, 2, 1}, 4, {0, 2, 1, 2}, 8,
       {11, 7, 9, 5, 8, 5, 10, 5}},
      {{25, 40, 60, 100}, {8, 4, 2, 1}, 8, {0, 3, 2, 3, 1, 3, 2, 3}, 16,
       {0, 5, 3, 5, 1, 5, 4, 5, 0, 5, 4, 5, 2, 5, 4, 5}},
  };
  // A refused layer count leaves the tables and cfg as they were.
  if (number_of_temporal_layers_ < 1 || number_of_temporal_layers_ > 4)
    return false;
  const Layout& layout = kLayouts[number_of_temporal_layers_ - 1];
  temporal_ids_length_ = layout.ids_length;
  memcpy(temporal_ids_, layout.ids, sizeof(layout.ids));
  temporal_pattern_length_ = layout.pattern_length;
  memcpy(temporal_pattern_, layout.pattern, sizeof(layout.pattern));
  if (cfg) {
    cfg->ts_number_layers = number_of_temporal_layers_;
    for (int i = 0; i < number_of_temporal_layers_; ++i) {
      cfg->ts_target_bitrate[i] = bitrate_kbps * layout.targets[i] / 100;
      cfg->ts_rate_decimator[i] = layout.decimators[i];
    }
    cfg->ts_periodicity = layout.ids_length;
    for (int i = 0; i < layout.ids_length; ++i)
      cfg->ts_layer_id[i] = layout.ids[i];
  }
  return true;
}

// Layer of the frame for which EncodeFlags was last called; 0 until the tables are loaded.
int DefaultTemporalLayers::CurrentLayerId() const {
  if (temporal_ids_length_ == 0)
    return 0;
  return temporal_ids_[pattern_idx_ % temporal_ids_length_];
}

int DefaultTemporalLayers::EncodeFlags(uint32_t /*timestamp*/) {
  // The 8-bit index wraps from 255 to 0 without a jump in the pattern, because every table length
  // (1, 2, 4, 8 or 16) divides 256; a new length must do so too.
  ++pattern_idx_;
  if (temporal_pattern_length_ == 0)
    return kFlags[12];
  return kFlags[temporal_pattern_[pattern_idx_ % temporal_pattern_length_]];
}

void DefaultTemporalLayers::FillFrameInfo(bool base_layer_sync,
                                          CodecFrameInfoVP8* vp8_info,
                                          uint32_t timestamp) {
  if (number_of_temporal_layers_ <= 1) {
    vp8_info->temporal_idx = 255;
    vp8_info->layer_sync = false;
    vp8_info->tl0_pic_idx = -1;
    return;
  }
  if (base_layer_sync) {
    vp8_info->temporal_idx = 0;
    vp8_info->layer_sync = true;
  } else {
    vp8_info->temporal_idx = static_cast<uint8_t>(CurrentLayerId());
    const int entry =
        temporal_pattern_length_
            ? temporal_pattern_[pattern_idx_ % temporal_pattern_length_]
            : 12;
    // Entry 5 also occurs in the patterns of two and three layers, but counts as a sync only with
    // four.
    vp8_info->layer_sync = entry == 1 || entry == 3 || entry == 7 ||
                           entry == 9 ||
                           (entry == 5 && number_of_temporal_layers_ == 4);
    // After a sync of the base layer every upper layer must resync too.
    if (last_base_layer_sync_ && vp8_info->temporal_idx != 0)
      vp8_info->layer_sync = true;
  }
  last_base_layer_sync_ = base_layer_sync;
  // Steps once per time stamp, so a repeated call for the same base frame reports the same index;
  // the 8-bit index wraps from 255 to 0.
  if (vp8_info->temporal_idx == 0 && timestamp != timestamp_) {
    timestamp_ = timestamp;
    ++tl0_pic_idx_;
  }
  vp8_info->tl0_pic_idx = tl0_pic_idx_;
}

}  // namespace webrtc
