#include "webrtc/base/asyncpacketsocket.h"

#include "webrtc/base/timeutils.h"

namespace rtc {

PacketTime CreatePacketTime(int64_t not_before) {
  return PacketTime(static_cast<int64_t>(TimeMicros()), not_before);
}

AsyncPacketSocket::AsyncPacketSocket() {}

AsyncPacketSocket::~AsyncPacketSocket() {}

}  // namespace rtc
