#pragma once

#include <stdint.h>

#include <array>
#include <optional>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// Profile of the one-byte header-extension form.
const uint16_t kRtpOneByteHeaderExtensionId = 0xBEDE;
// Size of the block header (profile and length).
const int kRtpOneByteHeaderLength = 4;
// Valid extension ids of the one-byte form.
const int kRtpMinExtensionId = 1;
const int kRtpMaxExtensionId = 14;

// One registered extension: its type, the size of its element including the
// one-byte element header, and whether the sender writes it.
struct ExtensionEntry {
  ExtensionEntry(RTPExtensionType type, bool active);

  RTPExtensionType type;
  uint8_t length;
  bool active;
};

// The element size of |type| with its header: 4 for the 3-byte values, 3 for
// the transport sequence number, 2 for the 1-byte values, 0 otherwise.
uint8_t ExtensionEntryLength(RTPExtensionType type);

// Negotiated extension ids (1..14) and their types, in ascending id order.
// A lookup by type takes the lowest id that carries it. Not locked: the
// owner serialises calls.
class RtpHeaderExtensionMap {
 public:
  RtpHeaderExtensionMap();
  ~RtpHeaderExtensionMap();

  int32_t Register(RTPExtensionType type, uint8_t id);
  int32_t RegisterInactive(RTPExtensionType type, uint8_t id);
  // -1 for an id outside 1..14 or one that holds another type; an id that
  // holds the same type only takes the new active flag.
  int32_t Register(RTPExtensionType type, uint8_t id, bool active);
  // Removes the lowest id carrying |type|; 0 also when none does.
  int32_t Deregister(RTPExtensionType type);
  bool SetActive(RTPExtensionType type, bool active);
  bool IsRegistered(RTPExtensionType type) const;
  int32_t TypeOfId(uint8_t id, RTPExtensionType* type) const;
  int32_t IdOfType(RTPExtensionType type, uint8_t* id) const;

  // Bytes the active extensions take in a packet: elements plus block
  // header, aligned to 4; 0 when none is active.
  int BlockLengthInBytes() const;
  // Where |type|'s element starts, counted from the block's 0xBEDE word; -1
  // when the type is not registered or inactive.
  int32_t OffsetInBlock(RTPExtensionType type) const;

  RTPExtensionType FirstActive() const;
  RTPExtensionType NextActive(RTPExtensionType type) const;
  int ActiveCount() const;
  int Size() const;

  // Adds this map's entries to |other| where its ids are free, and copies
  // the active flag where |other| has the same type under the same id.
  void CopyTo(RtpHeaderExtensionMap* other) const;

  void Erase();

 private:
  // Indexed by id; slot 0 and 15 stay empty. A flat table keeps the
  // per-element lookup of the parse to one index.
  std::array<std::optional<ExtensionEntry>, kRtpMaxExtensionId + 1> entries_;
};

}  // namespace webrtc
