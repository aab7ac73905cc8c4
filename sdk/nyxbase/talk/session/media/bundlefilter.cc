#include "talk/session/media/bundlefilter.h"

#include "talk/media/base/rtputils.h"
#include "webrtc/base/logging.h"

namespace cricket {

bool BundleFilter::DemuxPacket(const char* data, size_t len) {
  if (!IsRtpPacket(data, len))
    return false;
  int payload_type = 0;
  if (!GetRtpPayloadType(data, len, &payload_type))
    return false;
  // Streams play no part: a packet of another channel's payload type is
  // not ours, and authentication decides the rest.
  return FindPayloadType(payload_type);
}

void BundleFilter::AddPayloadType(int payload_type) {
  payload_types_.insert(payload_type);
}

bool BundleFilter::AddStream(const StreamParams& stream) {
  if (FindStream(stream.first_ssrc())) {
    LOG(LS_WARNING) << "Stream already added to filter";
    return false;
  }
  streams_.push_back(stream);
  return true;
}

bool BundleFilter::RemoveStream(uint32_t ssrc) {
  return RemoveStreamBySsrc(&streams_, ssrc);
}

bool BundleFilter::FindStream(uint32_t ssrc) const {
  return GetStreamBySsrc(streams_, ssrc) != nullptr;
}

}  // namespace cricket
