#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <vector>

#include "webrtc/common_types.h"

namespace webrtc {

// One single-frame audio packet on its way from the insert path through the
// payload divider and packet queue to the decoder.
struct NetEqPacket {
  RTPHeader header;
  std::vector<uint8_t> payload;
  bool primary = true;  // false for a redundant copy (RED block, in-band FEC)
  int waiting_time = 0;  // 10 ms blocks spent in the queue
  bool sync = false;

  int payload_length() const { return static_cast<int>(payload.size()); }

  // True when |this| plays before |b|: earlier timestamp, then earlier
  // sequence number, then a primary copy before a redundant one and any
  // packet before a sync packet.
  bool PlaysBefore(const NetEqPacket& b) const;
};

// The list of owned packets passed between the insert path's stages.
typedef std::list<NetEqPacket*> NetEqPacketList;

// Deletes every packet of |list| and empties it.
void DeletePacketList(NetEqPacketList* list);

// RTP wrap-around comparisons: |a| newer than |b| when the forward distance
// is below half the range; at exactly half, the numerically larger wins.
bool IsNewerSequenceNumber(uint16_t a, uint16_t b);
bool IsNewerTimestamp(uint32_t a, uint32_t b);

}  // namespace webrtc
