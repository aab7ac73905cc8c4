#pragma once

// Whether an incoming RTP packet belongs to a channel, by the payload types
// the channel announced; and the remote streams it receives. Worker thread
// only.

#include <stddef.h>
#include <stdint.h>

#include <set>

#include "talk/media/base/streamparams.h"

namespace cricket {

class BundleFilter {
 public:
  BundleFilter() {}

  // RTP packets only: RTCP never reaches the filter.
  bool DemuxPacket(const char* data, size_t len);
  void AddPayloadType(int payload_type);
  bool AddStream(const StreamParams& stream);
  bool RemoveStream(uint32_t ssrc);

  bool FindPayloadType(int pt) const { return payload_types_.count(pt) > 0; }
  bool FindStream(uint32_t ssrc) const;
  const StreamParamsVec& streams() const { return streams_; }

 private:
  std::set<int> payload_types_;
  StreamParamsVec streams_;
};

}  // namespace cricket
