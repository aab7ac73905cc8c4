#pragma once

// What travels with an encoded video frame between the codecs and RTP: the
// picture size and packet position of a payload, and the codec's own fields.

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// "None" values of the VP8 fields.
const int16_t kNoPictureId = -1;
const int16_t kNoTl0PicIdx = -1;
const uint8_t kNoTemporalIdx = 0xFF;
const int kNoKeyIdx = -1;

struct RtpVideoHeaderVp8 {
  // Every optional field to "none", the flags to false, partition 0.
  void InitRtpVideoHeaderVp8() {
    nonReference = false;
    pictureId = kNoPictureId;
    tl0PicIdx = kNoTl0PicIdx;
    temporalIdx = kNoTemporalIdx;
    layerSync = false;
    keyIdx = kNoKeyIdx;
    partitionId = 0;
    beginningOfPartition = false;
  }

  bool nonReference;
  int16_t pictureId;    // 7 or 15 bits; kNoPictureId when absent
  int16_t tl0PicIdx;    // kNoTl0PicIdx when absent
  uint8_t temporalIdx;  // kNoTemporalIdx when absent
  bool layerSync;
  int32_t keyIdx;  // 5 bits; kNoKeyIdx when absent
  int32_t partitionId;
  bool beginningOfPartition;
};

// How an H.264 or H.265 payload carries its NAL units.
enum H264PacketizationTypes {
  kH264SingleNalu = 0,  // one NAL unit
  kH264StapA = 1,       // aggregation packet (STAP-A or AP)
  kH264FuA = 2,         // fragmentation unit (FU-A or FU)
};

// Also used for H.265.
struct RtpVideoHeaderH264 {
  // The first NAL unit's type of an aggregation packet, the original type of
  // a fragment.
  uint8_t nalu_type;
  int32_t packetization_type;  // H264PacketizationTypes
  // Layer ids the encoder side fills and the sender writes into the layer
  // header extensions.
  bool has_temporal_layer;
  uint8_t temporal_layer_id;
  bool has_spatial_layer;
  uint8_t spatial_layer_id;
};

union RtpVideoTypeHeader {
  RtpVideoHeaderVp8 VP8;
  RtpVideoHeaderH264 H264;
};

struct RtpVideoHeader {
  uint16_t width;  // 0 when not known
  uint16_t height;
  int32_t rotation;  // degrees: 0, 90, 180 or 270; sender side only
  bool isFirstPacket;
  // The payload ends a NAL unit (H.264 and H.265 receive side).
  bool lastPacketOfNalu;
  uint8_t simulcastIdx;
  RtpVideoCodecTypes codec;
  RtpVideoTypeHeader codecHeader;
};

}  // namespace webrtc
