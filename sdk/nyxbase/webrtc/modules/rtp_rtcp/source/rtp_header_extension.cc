#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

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
  if (id < kRtpMinExtensionId || id > kRtpMaxExtensionId)
    return -1;
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    if (it->second.type != type)
      return -1;
    it->second.active = active;
    return 0;
  }
  entries_.emplace(id, ExtensionEntry(type, active));
  return 0;
}

int32_t RtpHeaderExtensionMap::Deregister(RTPExtensionType type) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.type == type) {
      entries_.erase(it);
      break;
    }
  }
  return 0;
}

bool RtpHeaderExtensionMap::SetActive(RTPExtensionType type, bool active) {
  for (auto& e : entries_) {
    if (e.second.type == type) {
      e.second.active = active;
      return true;
    }
  }
  return false;
}

bool RtpHeaderExtensionMap::IsRegistered(RTPExtensionType type) const {
  for (const auto& e : entries_) {
    if (e.second.type == type)
      return true;
  }
  return false;
}

int32_t RtpHeaderExtensionMap::TypeOfId(uint8_t id,
                                        RTPExtensionType* type) const {
  auto it = entries_.find(id);
  if (it == entries_.end())
    return -1;
  *type = it->second.type;
  return 0;
}

int32_t RtpHeaderExtensionMap::IdOfType(RTPExtensionType type,
                                        uint8_t* id) const {
  for (const auto& e : entries_) {
    if (e.second.type == type) {
      *id = e.first;
      return 0;
    }
  }
  return -1;
}

int RtpHeaderExtensionMap::BlockLengthInBytes() const {
  int length = 0;
  for (const auto& e : entries_) {
    if (e.second.active)
      length += e.second.length;
  }
  if (length > 0)
    length += kRtpOneByteHeaderLength;
  return AlignUpTo4(length);
}

int32_t RtpHeaderExtensionMap::OffsetInBlock(RTPExtensionType type) const {
  int32_t offset = kRtpOneByteHeaderLength;
  for (const auto& e : entries_) {
    if (e.second.type == type)
      return e.second.active ? offset : -1;
    if (e.second.active)
      offset += e.second.length;
  }
  // Unregistered, the empty map included: an offset here would let a
  // rewrite of the value land in the payload of a packet without the block.
  return -1;
}

RTPExtensionType RtpHeaderExtensionMap::FirstActive() const {
  for (const auto& e : entries_) {
    if (e.second.active)
      return e.second.type;
  }
  return kRtpExtensionNone;
}

RTPExtensionType RtpHeaderExtensionMap::NextActive(
    RTPExtensionType type) const {
  auto it = entries_.begin();
  for (; it != entries_.end(); ++it) {
    if (it->second.type == type)
      break;
  }
  if (it == entries_.end() || !it->second.active)
    return kRtpExtensionNone;
  for (++it; it != entries_.end(); ++it) {
    if (it->second.active)
      return it->second.type;
  }
  return kRtpExtensionNone;
}

int RtpHeaderExtensionMap::ActiveCount() const {
  int count = 0;
  for (const auto& e : entries_) {
    if (e.second.active)
      ++count;
  }
  return count;
}

void RtpHeaderExtensionMap::CopyTo(RtpHeaderExtensionMap* other) const {
  for (const auto& e : entries_) {
    auto it = other->entries_.find(e.first);
    if (it == other->entries_.end())
      other->entries_.emplace(e.first, e.second);
    else if (it->second.type == e.second.type)
      it->second.active = e.second.active;
  }
}

}  // namespace webrtc
