/*
 * Keeps a table from extension id to type and works out from it how the active extensions are laid
 * out in a packet. Queries walk the slots in ascending id order, so sizes, offsets and the active
 * walk agree on the order of elements. An inactive entry keeps its id and can still be looked up,
 * but takes no bytes in the block.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

// The switch has no default, so a value outside the enum falls through to 0, and an entry of such
// a type adds nothing to block sizes.
uint8_t ExtensionEntryLength(RTPExtensionType type) {
  switch (type) {
    case kRtpExtensionTransmissionTimeOffset:
    case kRtpExtensionAbsoluteSendTime:
      return 4;
    case kRtpExtensionTransportSequenceNumber:
      return 3;
    case kRtpExtensionAudioLevel:
    case kRtpExtensionVideoRotation:
    case kRtpExtensionVideoTemporalLayer:
    case kRtpExtensionVideoSpatialLayer:
    case kRtpExtensionVideoSvcLayer:
      return 2;
    case kRtpExtensionNone:
      break;
  }
  return 0;
}

ExtensionEntry::ExtensionEntry(RTPExtensionType type, bool active)
    : type(type), length(ExtensionEntryLength(type)), active(active) {}

RtpHeaderExtensionMap::RtpHeaderExtensionMap() {}

RtpHeaderExtensionMap::~RtpHeaderExtensionMap() {}

int32_t RtpHeaderExtensionMap::Register(RTPExtensionType type, uint8_t id) {
  return Register(type, id, true);
}

int32_t RtpHeaderExtensionMap::RegisterInactive(RTPExtensionType type,
                                                uint8_t id) {
  return Register(type, id, false);
}

int32_t RtpHeaderExtensionMap::Register(RTPExtensionType type, uint8_t id,
                                        bool active) {
  // Must come before the table is indexed: there are 15 slots, so id 15 would already lie past the
  // end. Refusing 0 keeps slot 0 empty.
  if (id < kRtpMinExtensionId || id > kRtpMaxExtensionId)
    return -1;
  std::optional<ExtensionEntry>& slot = entries_[id];
  if (slot) {
    // Only the slot is compared, so one type may be registered under several ids.
    if (slot->type != type)
      return -1;
    slot->active = active;
    return 0;
  }
  slot.emplace(type, active);
  return 0;
}

int32_t RtpHeaderExtensionMap::Deregister(RTPExtensionType type) {
  for (std::optional<ExtensionEntry>& slot : entries_) {
    if (slot && slot->type == type) {
      // Stops at the first match; a type held by ids 1 and 14 needs two calls to disappear.
      slot.reset();
      break;
    }
  }
  return 0;
}

bool RtpHeaderExtensionMap::SetActive(RTPExtensionType type, bool active) {
  for (std::optional<ExtensionEntry>& slot : entries_) {
    if (slot && slot->type == type) {
      slot->active = active;
      return true;
    }
  }
  return false;
}

bool RtpHeaderExtensionMap::IsRegistered(RTPExtensionType type) const {
  for (const std::optional<ExtensionEntry>& slot : entries_) {
    if (slot && slot->type == type)
      return true;
  }
  return false;
}

int32_t RtpHeaderExtensionMap::TypeOfId(uint8_t id,
                                        RTPExtensionType* type) const {
  // Id 0 passes the range test but finds its empty slot. On -1 |type| is left unwritten.
  if (id > kRtpMaxExtensionId || !entries_[id])
    return -1;
  *type = entries_[id]->type;
  return 0;
}

int32_t RtpHeaderExtensionMap::IdOfType(RTPExtensionType type,
                                        uint8_t* id) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] && entries_[i]->type == type) {
      *id = static_cast<uint8_t>(i);
      return 0;
    }
  }
  return -1;
}

// Two active 4-byte elements give 8 + 4 = 12; adding a 2-byte and a 3-byte one gives 17, aligned
// to 20. The header is added only when an element is present, so an empty block stays at 0.
int RtpHeaderExtensionMap::BlockLengthInBytes() const {
  int length = 0;
  for (const std::optional<ExtensionEntry>& slot : entries_) {
    if (slot && slot->active)
      length += slot->length;
  }
  if (length > 0)
    length += kRtpOneByteHeaderLength;
  return AlignUpTo4(length);
}

// Sums the active elements with lower ids on top of the 4-byte block header. With 4-byte elements
// at ids 1 and 3 and an inactive one at 2, the element of id 3 starts at 8.
int32_t RtpHeaderExtensionMap::OffsetInBlock(RTPExtensionType type) const {
  int32_t offset = kRtpOneByteHeaderLength;
  for (const std::optional<ExtensionEntry>& slot : entries_) {
    if (!slot)
      continue;
    if (slot->type == type)
      return slot->active ? offset : -1;
    if (slot->active)
      offset += slot->length;
  }
  // Unregistered, the empty map included: an offset here would let a
  // rewrite of the value land in the payload of a packet without the block.
  return -1;
}

RTPExtensionType RtpHeaderExtensionMap::FirstActive() const {
  for (const std::optional<ExtensionEntry>& slot : entries_) {
    if (slot && slot->active)
      return slot->type;
  }
  return kRtpExtensionNone;
}

// Finds the position again from |type| on each call, so the walk keeps no state. An unregistered
// or inactive |type| ends it at once, even when active entries follow.
RTPExtensionType RtpHeaderExtensionMap::NextActive(
    RTPExtensionType type) const {
  size_t i = 0;
  for (; i < entries_.size(); ++i) {
    if (entries_[i] && entries_[i]->type == type)
      break;
  }
  if (i == entries_.size() || !entries_[i]->active)
    return kRtpExtensionNone;
  for (++i; i < entries_.size(); ++i) {
    if (entries_[i] && entries_[i]->active)
      return entries_[i]->type;
  }
  return kRtpExtensionNone;
}

int RtpHeaderExtensionMap::ActiveCount() const {
  int count = 0;
  for (const std::optional<ExtensionEntry>& slot : entries_) {
    if (slot && slot->active)
      ++count;
  }
  return count;
}

// Counts inactive entries too, unlike ActiveCount.
int RtpHeaderExtensionMap::Size() const {
  int count = 0;
  for (const std::optional<ExtensionEntry>& slot : entries_) {
    if (slot)
      ++count;
  }
  return count;
}

// Only the id decides what is free, so |other| can end up with a type under a second id. A
// different type under the same id is left alone.
void RtpHeaderExtensionMap::CopyTo(RtpHeaderExtensionMap* other) const {
  for (size_t i = kRtpMinExtensionId; i <= kRtpMaxExtensionId; ++i) {
    if (!entries_[i])
      continue;
    std::optional<ExtensionEntry>& theirs = other->entries_[i];
    if (!theirs)
      theirs = entries_[i];
    else if (theirs->type == entries_[i]->type)
      theirs->active = entries_[i]->active;
  }
}

void RtpHeaderExtensionMap::Erase() {
  for (std::optional<ExtensionEntry>& slot : entries_)
    slot.reset();
}

}  // namespace webrtc
