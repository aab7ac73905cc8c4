/*
 * Maps RTP payload types to codec records for a receiver and turns retransmission (RTX) packets
 * back into the originals. Changes to the map happen under crit_, and PublishPayload then copies
 * the entry into lookup_, so GetPayloadSpecifics and GetPayloadTypeFrequency can answer without
 * the lock. A strategy object supplies the rules that differ between audio and video. RED, RTX and
 * last-seen payload types are kept beside the map, with -1 for none. SetIncomingPayloadType feeds
 * RestoreRtxPacket, which uses the remembered type to choose the one a restored packet gets.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"

#include <string.h>
#include <strings.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/lock_order.h"

namespace webrtc {
namespace {

// Compares the first n characters only, ignoring case. With n the length of the expected name this
// is a prefix test: "vp8x" counts as VP8.
bool NameIs(const char* name, const char* expected, size_t n) {
  return strncasecmp(name, expected, n) == 0;
}

// Same length and equal ignoring case.
bool SameName(const char* stored, const char* name, size_t name_length) {
  return strlen(stored) == name_length &&
         strncasecmp(stored, name, name_length) == 0;
}

void CopyName(char* out, const char* name) {
  strncpy(out, name, kRtpPayloadNameSize - 1);
  // strncpy writes no terminator when the source fills the limit, so the last byte is set by hand.
  // Longer names are cut.
  out[kRtpPayloadNameSize - 1] = '\0';
}

// Rules for audio: a codec is identified by name, frequency, channels and rate, and may sit under
// one payload type at a time.
class RtpPayloadAudioStrategy : public RtpPayloadStrategy {
 public:
  bool CodecsMustBeUnique() const override { return true; }

  // A rate of 0 on either side matches any rate: stored 0 accepts 64000, and stored 64000 accepts
  // 0, but 32000 and 64000 do not match.
  bool PayloadIsCompatible(const PayloadRecord& payload, uint32_t frequency,
                           uint8_t channels, uint32_t rate) const override {
    return payload.audio && payload.typeSpecific.Audio.frequency == frequency &&
           payload.typeSpecific.Audio.channels == channels &&
           (payload.typeSpecific.Audio.rate == rate ||
            payload.typeSpecific.Audio.rate == 0 || rate == 0);
  }

  void UpdatePayloadRate(PayloadRecord* payload,
                         uint32_t rate) const override {
    payload->typeSpecific.Audio.rate = rate;
  }

  // The caller owns the returned record. The payload type argument is unused because the type is
  // the map key, not part of the record.
  PayloadRecord* CreatePayloadType(const char* payload_name, int8_t,
                                   uint32_t frequency, uint8_t channels,
                                   uint32_t rate) const override {
    PayloadRecord* payload = new PayloadRecord();
    CopyName(payload->name, payload_name);
    payload->audio = true;
    payload->typeSpecific.Audio.frequency = frequency;
    payload->typeSpecific.Audio.channels = channels;
    payload->typeSpecific.Audio.rate = rate;
    return payload;
  }

  int GetPayloadTypeFrequency(const PayloadRecord& payload) const override {
    return static_cast<int>(payload.typeSpecific.Audio.frequency);
  }
};

// Rules for video: the name alone identifies a codec, and the same codec may be registered under
// several payload types at once.
class RtpPayloadVideoStrategy : public RtpPayloadStrategy {
 public:
  bool CodecsMustBeUnique() const override { return false; }

  bool PayloadIsCompatible(const PayloadRecord& payload, uint32_t, uint8_t,
                           uint32_t) const override {
    return !payload.audio;
  }

  void UpdatePayloadRate(PayloadRecord* payload,
                         uint32_t rate) const override {
    payload->typeSpecific.Video.maxRate = rate;
  }

  PayloadRecord* CreatePayloadType(const char* payload_name, int8_t,
                                   uint32_t, uint8_t,
                                   uint32_t rate) const override {
    PayloadRecord* payload = new PayloadRecord();
    CopyName(payload->name, payload_name);
    payload->audio = false;
    // Derived once from the name, so that PublishPayload can pass the codec on as a number.
    payload->typeSpecific.Video.videoCodecType =
        VideoCodecTypeFromName(payload_name);
    payload->typeSpecific.Video.maxRate = rate;
    return payload;
  }

  int GetPayloadTypeFrequency(const PayloadRecord&) const override {
    // RTP video runs on a 90 kHz clock whatever the codec.
    return 90000;
  }
};

}  // namespace

// Returns a new object that the caller has to take ownership of.
RtpPayloadStrategy* RtpPayloadStrategy::Create(bool handling_audio) {
  if (handling_audio)
    return new RtpPayloadAudioStrategy();
  return new RtpPayloadVideoStrategy();
}

// Matches by prefix and without regard to case. RED and ULPFEC carry no codec of their own and
// give kRtpVideoNone, while an unknown name falls through to kRtpVideoGeneric.
RtpVideoCodecTypes VideoCodecTypeFromName(const char* name) {
  if (NameIs(name, "VP8", 3))
    return kRtpVideoVp8;
  if (NameIs(name, "H264", 4))
    return kRtpVideoH264;
  if (NameIs(name, "H265", 4))
    return kRtpVideoH265;
  if (NameIs(name, "I420", 4))
    return kRtpVideoGeneric;
  if (NameIs(name, "ULPFEC", 6) || NameIs(name, "RED", 3))
    return kRtpVideoNone;
  return kRtpVideoGeneric;
}

RTPPayloadRegistry::RTPPayloadRegistry(RtpPayloadStrategy* strategy)
    : crit_(CriticalSectionWrapper::CreateCriticalSection()),
      strategy_(strategy),
      red_payload_type_(-1),
      ulpfec_payload_type_(-1),
      incoming_payload_type_(-1),
      last_received_payload_type_(-1),
      last_received_media_payload_type_(-1),
      rtx_(false),
      rtx_payload_type_(-1),
      rtx_associated_payload_type_(-1),
      ssrc_rtx_(0) {}

RTPPayloadRegistry::~RTPPayloadRegistry() {
  // The map holds raw pointers to records made by CreatePayloadType, so they have to be deleted
  // one by one.
  for (auto& entry : payload_type_map_)
    delete entry.second;
}

int32_t RTPPayloadRegistry::RegisterReceivePayload(
    const char* payload_name, int8_t payload_type, uint32_t frequency,
    uint8_t channels, uint32_t rate, bool* created_new_payload_type) {
  *created_new_payload_type = false;
  // With the marker bit set these would read as RTCP packet types 192 and
  // 200..207, so a demultiplexer could not tell the two apart.
  if (payload_type == 64 || (payload_type >= 72 && payload_type <= 79)) {
    LOG(LS_ERROR) << "Can't register invalid receiver payload type: "
                  << static_cast<int>(payload_type);
    return -1;
  }
  const size_t name_length = strlen(payload_name);
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  auto it = payload_type_map_.find(payload_type);
  if (it != payload_type_map_.end()) {
    PayloadRecord* payload = it->second;
    // Registering the same codec again under its type succeeds and only refreshes the rate;
    // created_new_payload_type stays false. A different codec on a taken type is refused, and the
    // old entry stays in force.
    if (SameName(payload->name, payload_name, name_length) &&
        strategy_->PayloadIsCompatible(*payload, frequency, channels, rate)) {
      strategy_->UpdatePayloadRate(payload, rate);
      PublishPayload(payload_type);
      return 0;
    }
    LOG(LS_ERROR) << "Payload type already registered: "
                  << static_cast<int>(payload_type);
    return -1;
  }
  // For audio, an older entry for the same codec is removed first. Otherwise the codec would sit
  // under two types and ReceivePayloadType could return the old one.
  if (strategy_->CodecsMustBeUnique()) {
    DeregisterAudioCodecOrRedTypeRegardlessOfPayloadType(
        payload_name, name_length, frequency, channels, rate);
  }
  payload_type_map_[payload_type] = strategy_->CreatePayloadType(
      payload_name, payload_type, frequency, channels, rate);
  // PublishPayload reads the entry from the map, so it has to come after the insertion.
  PublishPayload(payload_type);
  *created_new_payload_type = true;
  if (NameIs(payload_name, "red", 3)) {
    red_payload_type_ = payload_type;
  } else if (NameIs(payload_name, "ulpfec", 6)) {
    ulpfec_payload_type_ = payload_type;
  }
  // A registration may change what a payload type means.
  last_received_payload_type_ = -1;
  // Forgetting the last media type also makes the next ReportMediaPayloadType return false, as for
  // a type not seen before.
  last_received_media_payload_type_ = -1;
  return 0;
}

void RTPPayloadRegistry::DeregisterAudioCodecOrRedTypeRegardlessOfPayloadType(
    const char* payload_name, size_t name_length, uint32_t frequency,
    uint8_t channels, uint32_t rate) {
  for (auto it = payload_type_map_.begin(); it != payload_type_map_.end();
       ++it) {
    PayloadRecord* payload = it->second;
    if (!SameName(payload->name, payload_name, name_length))
      continue;
    // An audio entry must match in its parameters as well, but for RED the name is enough. The
    // caller must hold crit_.
    if ((payload->audio &&
         strategy_->PayloadIsCompatible(*payload, frequency, channels,
                                        rate)) ||
        NameIs(payload_name, "red", 3)) {
      // The key is copied first because erase invalidates the iterator. For the same reason the
      // function returns right after the removal instead of continuing the loop.
      const int8_t erased_type = it->first;
      delete payload;
      payload_type_map_.erase(it);
      PublishPayload(erased_type);
      return;
    }
  }
}

// Returns 0 for a type that was not registered too. Removal deletes the record, which ends the
// life of any pointer PayloadTypeToPayload gave out for it.
int32_t RTPPayloadRegistry::DeRegisterReceivePayload(int8_t payload_type) {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  auto it = payload_type_map_.find(payload_type);
  if (it != payload_type_map_.end()) {
    delete it->second;
    payload_type_map_.erase(it);
    PublishPayload(payload_type);
  }
  return 0;
}

// Packs the map entry into two 64-bit words for readers without the lock. In kind, bit 0 means
// registered, bit 1 audio, bits 8 to 15 hold the channels, bits 16 to 23 the video codec and the
// upper half the frequency. In rates, the lower half is the audio frequency and the upper half the
// rate. Stereo audio at 48000 gives kind 0x203 in its lower half and 48000 in its upper. Callers
// hold crit_, so there is one writer at a time.
void RTPPayloadRegistry::PublishPayload(int8_t payload_type) {
  // Both words stay 0 if the type is no longer in the map, which readers take as not registered.
  uint64_t kind = 0;
  uint64_t rates = 0;
  auto it = payload_type_map_.find(payload_type);
  if (it != payload_type_map_.end()) {
    const PayloadRecord& payload = *it->second;
    const uint64_t frequency = static_cast<uint32_t>(
        strategy_->GetPayloadTypeFrequency(payload));
    kind = 1 | (frequency << 32);
    if (payload.audio) {
      kind |= 2 | (static_cast<uint64_t>(payload.typeSpecific.Audio.channels)
                   << 8);
      rates = payload.typeSpecific.Audio.frequency |
              (static_cast<uint64_t>(payload.typeSpecific.Audio.rate) << 32);
    } else {
      kind |= static_cast<uint64_t>(static_cast<uint8_t>(
                  payload.typeSpecific.Video.videoCodecType))
              << 16;
      rates = static_cast<uint64_t>(payload.typeSpecific.Video.maxRate) << 32;
    }
  }
  // The cast keeps a negative int8_t from becoming a negative index.
  PayloadLookup& lookup = lookup_[static_cast<uint8_t>(payload_type)];
  const uint32_t sequence = lookup.sequence.load(std::memory_order_relaxed);
  // An odd sequence tells readers that the words are being changed: 4 becomes 5 here and 6 at the
  // end. The release fence keeps this store ahead of the two data stores, so a reader that sees
  // new data can also see that the sequence moved.
  lookup.sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  lookup.kind.store(kind, std::memory_order_relaxed);
  lookup.rates.store(rates, std::memory_order_relaxed);
  // The release order publishes both words together with the even number that declares them
  // complete.
  lookup.sequence.store(sequence + 2, std::memory_order_release);
}

// Takes a consistent copy of both words without the lock, retrying while PublishPayload is at work
// on the entry. Returns whether the type is registered; the outputs are written either way.
bool RTPPayloadRegistry::ReadPayload(uint8_t payload_type, uint64_t* kind,
                                     uint64_t* rates) const {
  const PayloadLookup& lookup = lookup_[payload_type];
  for (;;) {
    const uint32_t before = lookup.sequence.load(std::memory_order_acquire);
    *kind = lookup.kind.load(std::memory_order_relaxed);
    *rates = lookup.rates.load(std::memory_order_relaxed);
    // Keeps the two data loads ahead of the second sequence load. Without it the check could pass
    // although the words were read during a change.
    std::atomic_thread_fence(std::memory_order_acquire);
    // An odd number means a write was under way, and a changed one that a write came in between.
    // In both cases the words may belong to different registrations.
    if ((before & 1) == 0 &&
        lookup.sequence.load(std::memory_order_relaxed) == before) {
      return (*kind & 1) != 0;
    }
  }
}

// Looks up the payload type from the codec, the reverse of the map's direction, by walking the
// entries and taking the first match. Returns -1 and leaves payload_type alone if there is none.
int32_t RTPPayloadRegistry::ReceivePayloadType(const char* payload_name,
                                               uint32_t frequency,
                                               uint8_t channels, uint32_t rate,
                                               int8_t* payload_type) const {
  const size_t name_length = strlen(payload_name);
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  for (const auto& entry : payload_type_map_) {
    const PayloadRecord* payload = entry.second;
    if (!SameName(payload->name, payload_name, name_length))
      continue;
    // Frequency, channels and rate are compared for audio only; a video entry matches by name.
    if (payload->audio) {
      const auto& audio = payload->typeSpecific.Audio;
      if (audio.frequency != frequency || audio.channels != channels)
        continue;
      // Only a requested rate of 0 matches any rate. Unlike in PayloadIsCompatible, a stored 0
      // does not match a request for 64000.
      if (rate != 0 && audio.rate != rate)
        continue;
    }
    *payload_type = entry.first;
    return 0;
  }
  return -1;
}

// Hands out the registry's own record, not a copy. It stays owned by the registry and is valid
// only until the type is removed, while GetPayloadSpecifics copies the values instead.
bool RTPPayloadRegistry::PayloadTypeToPayload(
    uint8_t payload_type, const PayloadRecord** payload) const {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  auto it = payload_type_map_.find(static_cast<int8_t>(payload_type));
  if (it == payload_type_map_.end())
    return false;
  *payload = it->second;
  return true;
}

bool RTPPayloadRegistry::GetPayloadSpecifics(
    uint8_t payload_type, RtpPayloadSpecifics* specifics) const {
  uint64_t kind = 0;
  uint64_t rates = 0;
  if (!ReadPayload(payload_type, &kind, &rates))
    return false;
  // Bit 1 says which half of the result to fill, undoing the packing in PublishPayload. The casts
  // cut off the neighbouring fields: kind >> 8 still has the bits above the channels in it until
  // it is narrowed to 8 bits.
  if (kind & 2) {
    specifics->Audio.frequency = static_cast<uint32_t>(rates);
    specifics->Audio.channels = static_cast<uint8_t>(kind >> 8);
    specifics->Audio.rate = static_cast<uint32_t>(rates >> 32);
  } else {
    specifics->Video.videoCodecType =
        static_cast<RtpVideoCodecTypes>(static_cast<uint8_t>(kind >> 16));
    specifics->Video.maxRate = static_cast<uint32_t>(rates >> 32);
  }
  return true;
}

// Takes no lock and returns -1 for a type that is not registered. The registered bit and the
// frequency are in the same atomic word and cannot come from different registrations, so the
// sequence check of ReadPayload is not needed.
int RTPPayloadRegistry::GetPayloadTypeFrequency(uint8_t payload_type) const {
  // One word holds all this needs.
  const uint64_t kind =
      lookup_[payload_type].kind.load(std::memory_order_acquire);
  if ((kind & 1) == 0)
    return -1;
  return static_cast<int>(static_cast<uint32_t>(kind >> 32));
}

int8_t RTPPayloadRegistry::RedPayloadType() const {
  return red_payload_type_.load(std::memory_order_acquire);
}

int8_t RTPPayloadRegistry::UlpfecPayloadType() const {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  return ulpfec_payload_type_;
}

int8_t RTPPayloadRegistry::LastReceivedPayloadType() const {
  return last_received_payload_type_.load(std::memory_order_acquire);
}

void RTPPayloadRegistry::SetLastReceivedPayloadType(int8_t last_payload_type) {
  last_received_payload_type_.store(last_payload_type,
                                    std::memory_order_release);
}

// Returns true if the type is the same as in the previous call, and otherwise remembers it and
// returns false. After 96, 96, 97 the results are false, true, false.
bool RTPPayloadRegistry::ReportMediaPayloadType(uint8_t media_payload_type) {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  if (last_received_media_payload_type_ ==
      static_cast<int8_t>(media_payload_type)) {
    return true;
  }
  last_received_media_payload_type_ = static_cast<int8_t>(media_payload_type);
  return false;
}

void RTPPayloadRegistry::SetIncomingPayloadType(const RTPHeader& header) {
  // RTX packets are left out so that the remembered type stays that of the stream itself.
  // RestoreRtxPacket compares it with the RED type and may fall back on it.
  if (!IsRtxInternal(header)) {
    incoming_payload_type_.store(static_cast<int8_t>(header.payloadType),
                                 std::memory_order_release);
  }
}

bool RTPPayloadRegistry::IsRed(const RTPHeader& header) const {
  const int8_t red = red_payload_type_.load(std::memory_order_acquire);
  // Without the test for a negative value, the -1 for no RED would be cast to 255 and compared as
  // if it were a type.
  return red >= 0 && header.payloadType == static_cast<uint8_t>(red);
}

bool RTPPayloadRegistry::IsRtx(const RTPHeader& header) const {
  return IsRtxInternal(header);
}

bool RTPPayloadRegistry::IsRtxInternal(const RTPHeader& header) const {
  // The SSRC can be loaded relaxed because SetRtxSsrc stores it before setting rtx_: a reader that
  // sees the flag from there sees the SSRC as well.
  return rtx_.load(std::memory_order_acquire) &&
         header.ssrc == ssrc_rtx_.load(std::memory_order_relaxed);
}

bool RTPPayloadRegistry::IsEncapsulated(const RTPHeader& header) const {
  return IsRed(header) || IsRtx(header);
}

void RTPPayloadRegistry::SetRtxSsrc(uint32_t ssrc) {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  // Must come before the flag, since IsRtxInternal reads both without the lock and would otherwise
  // compare against the old SSRC.
  ssrc_rtx_ = ssrc;
  rtx_ = true;
}

bool RTPPayloadRegistry::GetRtxSsrc(uint32_t* ssrc) const {
  // The SSRC is written out even if RTX is off, so the return value decides whether it means
  // anything.
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  *ssrc = ssrc_rtx_;
  return rtx_;
}

void RTPPayloadRegistry::SetRtxPayloadType(int payload_type,
                                           int associated_payload_type) {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  // A negative type is refused before anything changes, so an earlier RTX setup stays in force.
  if (payload_type < 0) {
    LOG(LS_ERROR) << "Invalid RTX payload type: " << payload_type;
    return;
  }
  rtx_ = true;
  rtx_payload_type_ = payload_type;
  // With VP8 and RED on one stream the last media type seen is not always
  // the one a retransmission repeats; the negotiated association is.
  rtx_associated_payload_type_ =
      associated_payload_type >= 0 && associated_payload_type <= 127
          ? associated_payload_type
          : -1;
}

bool RTPPayloadRegistry::RtxEnabled() const {
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  return rtx_;
}

// Rebuilds the original packet from an RTX packet, whose payload begins with the two-byte original
// sequence number. The header is copied, those two bytes are dropped, and sequence number, SSRC
// and payload type are put back. On entry packet_length is the length received, on success the
// restored length. The two buffers must not overlap, because memcpy is used.
bool RTPPayloadRegistry::RestoreRtxPacket(uint8_t* restored_packet,
                                          size_t restored_capacity,
                                          const uint8_t* packet,
                                          size_t* packet_length,
                                          uint32_t original_ssrc,
                                          const RTPHeader& header) const {
  const size_t length = *packet_length;
  // At least 12 header bytes are needed since fields up to byte 11 are rewritten. Negative padding
  // is ruled out before the cast, which would turn it into a huge number. With a 12-byte header
  // and no padding the shortest accepted packet is 14 bytes.
  if (header.headerLength < 12 || header.paddingLength < 0 ||
      length < static_cast<size_t>(header.headerLength) +
                   static_cast<size_t>(header.paddingLength) + 2) {
    return false;
  }
  const size_t header_length = static_cast<size_t>(header.headerLength);
  // Shorter by the two sequence number bytes: 114 bytes received restore to 112.
  const size_t restored_length = length - 2;
  if (restored_length > restored_capacity) {
    LOG(LS_WARNING) << "Restored RTX packet of " << restored_length
                    << " bytes does not fit in " << restored_capacity;
    return false;
  }
  const uint16_t original_sequence_number = static_cast<uint16_t>(
      (packet[header_length] << 8) | packet[header_length + 1]);
  memcpy(restored_packet, packet, header_length);
  // Skips the two sequence number bytes and moves the rest up, including any padding at the end.
  memcpy(restored_packet + header_length, packet + header_length + 2,
         length - header_length - 2);
  *packet_length = restored_length;
  // Sequence number and SSRC go into bytes 2 to 3 and 8 to 11 in network order. The timestamp in
  // bytes 4 to 7 stays as copied.
  restored_packet[2] = static_cast<uint8_t>(original_sequence_number >> 8);
  restored_packet[3] = static_cast<uint8_t>(original_sequence_number);
  restored_packet[8] = static_cast<uint8_t>(original_ssrc >> 24);
  restored_packet[9] = static_cast<uint8_t>(original_ssrc >> 16);
  restored_packet[10] = static_cast<uint8_t>(original_ssrc >> 8);
  restored_packet[11] = static_cast<uint8_t>(original_ssrc);

  // The copying above needs only the arguments, so the lock is held just for the choice of payload
  // type. By now packet_length has been changed, also for a caller that gets false below.
  RankedCriticalSectionScoped cs(crit_.get(), LockRank::kPayloadRegistry);
  if (!rtx_)
    return true;
  // The sender resends a packet as it sent it: while the stream's media
  // come wrapped in RED, so do its retransmissions, whatever media type
  // the RTX type was negotiated for.
  const int8_t incoming = incoming_payload_type_.load();
  const int8_t red = red_payload_type_.load();
  // The negotiated type comes first and the last incoming one is the fallback. With 96 negotiated
  // and RED at 116, an incoming 116 gives 116, while an incoming 96 gives 96.
  int media_payload_type = rtx_associated_payload_type_ >= 0
                               ? rtx_associated_payload_type_
                               : incoming;
  if (red >= 0 && incoming == red)
    media_payload_type = red;
  // Without an RTX payload type, or with neither a negotiated nor an incoming media type, there is
  // no type to write into the packet.
  if (rtx_payload_type_ == -1 || media_payload_type == -1) {
    LOG(LS_WARNING) << "Incorrect RTX configuration, dropping packet.";
    return false;
  }
  // Byte 1 holds the marker bit above the seven-bit payload type, so this store clears the marker
  // and it has to be set again from the header. Type 96 with the marker becomes 0xE0.
  restored_packet[1] = static_cast<uint8_t>(media_payload_type);
  if (header.markerBit)
    restored_packet[1] |= 0x80;
  return true;
}

}  // namespace webrtc
