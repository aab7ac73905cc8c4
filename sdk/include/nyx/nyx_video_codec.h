#pragma once

// The video codecs in one table: the number (VideoCodec), the name the
// settings, the options and the logs use, the name the base layer puts
// first in the session descriptions, and the RTP payload types the room
// announces a stream with (the negotiated one and the one of frames the
// capturer already encoded). Every conversion between these forms reads
// this table.

#include <stdint.h>

#include <string>

#include "nyx/nyx_video_options.h"

namespace vexo {
namespace nyx {

struct VideoCodecEntry {
  VideoCodec codec;
  const char* name;          // "vp8"
  const char* priorityName;  // "VP8"
  int32_t payloadType;
  int32_t encodedPayloadType;  // -1: no pre-encoded form
};

inline constexpr VideoCodecEntry kVideoCodecs[] = {
    {codec_vp8, "vp8", "VP8", 100, -1},
    {codec_h264, "h264", "H264", 107, 120},
    {codec_vp9, "vp9", "VP9", 101, -1},
    {codec_h265, "h265", "H265", 119, 119},
};

// The entry of |codec|; null for a number outside the table.
inline const VideoCodecEntry* FindVideoCodec(int32_t codec) {
  for (const VideoCodecEntry& entry : kVideoCodecs) {
    if (entry.codec == codec)
      return &entry;
  }
  return nullptr;
}

// The entry whose name is |name| exactly ("vp8"); null for none.
inline const VideoCodecEntry* FindVideoCodecByName(const std::string& name) {
  for (const VideoCodecEntry& entry : kVideoCodecs) {
    if (name == entry.name)
      return &entry;
  }
  return nullptr;
}

// The entry whose priority name is |name| exactly ("VP8"); null for none.
inline const VideoCodecEntry* FindVideoCodecByPriorityName(
    const std::string& name) {
  for (const VideoCodecEntry& entry : kVideoCodecs) {
    if (name == entry.priorityName)
      return &entry;
  }
  return nullptr;
}

// The entry that announces |payloadType|, in either form; null for none.
inline const VideoCodecEntry* FindVideoCodecByPayload(int32_t payloadType) {
  for (const VideoCodecEntry& entry : kVideoCodecs) {
    if (entry.payloadType == payloadType ||
        (entry.encodedPayloadType >= 0 &&
         entry.encodedPayloadType == payloadType))
      return &entry;
  }
  return nullptr;
}

}  // namespace nyx
}  // namespace vexo
