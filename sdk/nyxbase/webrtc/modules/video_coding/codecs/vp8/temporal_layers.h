#pragma once

// The temporal-layer pattern of one VP8 stream: which references each
// frame may use and update, the layer rates, and the layer information
// each encoded frame carries to the receiver.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

struct vpx_codec_enc_cfg;

namespace webrtc {

class TemporalLayers {
 public:
  virtual ~TemporalLayers() {}

  // libvpx frame flags for the frame at |timestamp|; negative drops it.
  virtual int EncodeFlags(uint32_t timestamp) = 0;
  // Rates in kbit/s; |cfg| may be null. False when the layer count is not
  // supported.
  virtual bool ConfigureBitrates(int bitrate_kbps,
                                 int max_bitrate_kbps,
                                 int framerate,
                                 vpx_codec_enc_cfg* cfg) = 0;
  virtual void FillFrameInfo(bool base_layer_sync,
                             CodecFrameInfoVP8* vp8_info,
                             uint32_t timestamp) = 0;
  virtual void FrameEncoded(size_t size, uint32_t timestamp, int qp) = 0;
  virtual int CurrentLayerId() const = 0;
  // True when it changed |cfg|.
  virtual bool UpdateConfiguration(vpx_codec_enc_cfg* cfg) = 0;
};

// Handed to the encoder through the settings' extra options.
class TemporalLayersFactory {
 public:
  virtual ~TemporalLayersFactory() {}
  virtual TemporalLayers* Create(int temporal_layers,
                                 uint8_t initial_tl0_pic_idx) const;
};

}  // namespace webrtc
