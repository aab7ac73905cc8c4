/*
 * Orders packets for playout across the wrap-around of RTP counters and frees the lists that own
 * them.
 */
#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"

namespace webrtc {

bool NetEqPacket::PlaysBefore(const NetEqPacket& b) const {
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 the distance is 0x20, so the
  // packet at 0xFFFFFFF0 plays first.
  if (header.timestamp != b.header.timestamp)
    return static_cast<uint32_t>(b.header.timestamp - header.timestamp) <
           0x7FFFFFFFu;
  if (header.sequenceNumber != b.header.sequenceNumber)
    return static_cast<uint16_t>(b.header.sequenceNumber -
                                 header.sequenceNumber) < 0x7FFF;
  return b.sync || (!sync && primary && !b.primary);
}

void DeletePacketList(NetEqPacketList* list) {
  for (NetEqPacket* packet : *list)
    delete packet;
  list->clear();
}

bool IsNewerSequenceNumber(uint16_t a, uint16_t b) {
  const uint16_t d = static_cast<uint16_t>(a - b);
  if (d == 0x8000)
    return a > b;
  return d != 0 && d < 0x8000;
}

bool IsNewerTimestamp(uint32_t a, uint32_t b) {
  const uint32_t d = a - b;
  if (d == 0x80000000u)
    return a > b;
  return d != 0 && d < 0x80000000u;
}

}  // namespace webrtc
