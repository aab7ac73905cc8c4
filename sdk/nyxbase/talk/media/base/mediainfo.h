#pragma once

// What the voice and video statistics records share: the SSRCs a stream
// uses and its packet, byte and loss counts, per sending and per receiving
// stream.

#include <stdint.h>

#include <string>
#include <vector>

namespace cricket {

struct SsrcInfo {
  uint32_t ssrc = 0;
  double timestamp = 0;
};

struct MediaSenderInfo {
  int64_t bytes_sent = 0;
  int32_t packets_sent = 0;
  int32_t packets_lost = 0;
  float fraction_lost = 0;
  int64_t rtt_ms = 0;
  std::string codec_name;
  std::vector<SsrcInfo> local_ssrcs;
  std::vector<SsrcInfo> remote_ssrcs;
};

struct MediaReceiverInfo {
  int64_t bytes_received = 0;
  int32_t packets_received = 0;
  int32_t packets_lost = 0;
  float fraction_lost = 0;
  std::string codec_name;
  std::vector<SsrcInfo> local_ssrcs;
  std::vector<SsrcInfo> remote_ssrcs;
};

}  // namespace cricket
