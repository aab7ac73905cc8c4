/*
 * Reads and writes RTP and RTCP header fields at fixed byte offsets in network byte order. Values
 * are assembled and split one byte at a time, so a packet buffer needs no alignment and the host's
 * byte order does not matter. The packet readers check pointers and length first and touch the
 * output only after that. The whole-header functions use the same offsets as the single-field
 * ones, and no state is kept between calls.
 */
#include "talk/media/base/rtputils.h"

namespace cricket {

namespace {

const size_t kRtpPayloadTypeOffset = 1;
const size_t kRtpSeqNumOffset = 2;
const size_t kRtpTimestampOffset = 4;
const size_t kRtpSsrcOffset = 8;
const size_t kRtcpPayloadTypeOffset = 1;
const size_t kRtcpSsrcOffset = 4;

const uint8_t* Bytes(const void* data) {
  return static_cast<const uint8_t*>(data);
}

uint16_t GetBE16(const void* memory) {
  const uint8_t* p = Bytes(memory);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

uint32_t GetBE32(const void* memory) {
  const uint8_t* p = Bytes(memory);
  return (static_cast<uint32_t>(p[0]) << 24) |
         (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

bool SetBE16(void* data, size_t offset, uint16_t value) {
  if (!data)
    return false;
  uint8_t* p = static_cast<uint8_t*>(data) + offset;
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
  return true;
}

bool SetBE32(void* data, size_t offset, uint32_t value) {
  if (!data)
    return false;
  uint8_t* p = static_cast<uint8_t*>(data) + offset;
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
  return true;
}

// The top bit of byte 1 is the marker, not part of the type, so it is masked off: 0xEF gives 0x6F.
bool GetRtpPayloadType(const void* data, size_t len, int* value) {
  if (!data || !value || len < kMinRtpPacketLen)
    return false;
  *value = Bytes(data)[kRtpPayloadTypeOffset] & 0x7F;
  return true;
}

bool GetRtpSeqNum(const void* data, size_t len, int* value) {
  if (!data || !value || len < kMinRtpPacketLen)
    return false;
  *value = GetBE16(Bytes(data) + kRtpSeqNumOffset);
  return true;
}

bool GetRtpTimestamp(const void* data, size_t len, uint32_t* value) {
  if (!data || !value || len < kMinRtpPacketLen)
    return false;
  *value = GetBE32(Bytes(data) + kRtpTimestampOffset);
  return true;
}

bool GetRtpSsrc(const void* data, size_t len, uint32_t* value) {
  if (!data || !value || len < kMinRtpPacketLen)
    return false;
  *value = GetBE32(Bytes(data) + kRtpSsrcOffset);
  return true;
}

// Grows the length part by part and compares it with |len| before reading further. With first byte
// 0x92 there are two CSRCs and an extension: 12 + 8 = 20, the word count is read at byte 22, and a
// count of 3 gives 20 + 4 + 12 = 36.
bool GetRtpHeaderLen(const void* data, size_t len, size_t* value) {
  if (!data || !value || len < kMinRtpPacketLen)
    return false;
  const uint8_t* p = Bytes(data);
  size_t header_size = kMinRtpPacketLen + 4 * (p[0] & 0x0F);
  if (len < header_size)
    return false;
  if (p[0] & 0x10) {
    if (len < header_size + 4)
      return false;
    // Counts 32-bit words after the 4-byte extension header. At most 65535, so the sum cannot
    // overflow size_t.
    size_t words = GetBE16(p + header_size + 2);
    header_size += 4 + 4 * words;
    if (len < header_size)
      return false;
  }
  *value = header_size;
  return true;
}

bool GetRtpHeader(const void* data, size_t len, RtpHeader* header) {
  if (!data || !header || len < kMinRtpPacketLen)
    return false;
  // The results can be ignored: each reader repeats the check just passed.
  GetRtpPayloadType(data, len, &header->payload_type);
  GetRtpSeqNum(data, len, &header->seq_num);
  GetRtpTimestamp(data, len, &header->timestamp);
  GetRtpSsrc(data, len, &header->ssrc);
  return true;
}

bool GetRtcpType(const void* data, size_t len, int* value) {
  if (!data || !value || len < kMinRtcpPacketLen)
    return false;
  *value = Bytes(data)[kRtcpPayloadTypeOffset];
  return true;
}

bool GetRtcpSsrc(const void* data, size_t len, uint32_t* value) {
  // The SSRC ends at byte 8, four bytes past the minimum that is enough for the type.
  if (!data || !value || len < kMinRtcpPacketLen + 4)
    return false;
  if (Bytes(data)[kRtcpPayloadTypeOffset] == kRtcpTypeSDES)
    return false;
  *value = GetBE32(Bytes(data) + kRtcpSsrcOffset);
  return true;
}

bool SetRtpHeader(void* data, size_t len, const RtpHeader& header) {
  if (!data || len < kMinRtpPacketLen)
    return false;
  // Checked before the first write, so a refused header leaves the packet as it was, and the
  // narrowing casts below lose nothing.
  if (header.payload_type < 0 || header.payload_type > 127 ||
      header.seq_num < 0 || header.seq_num > 65535)
    return false;
  uint8_t* p = static_cast<uint8_t*>(data);
  // Version 2 with no padding, extension or CSRCs, so the header is exactly 12 bytes.
  p[0] = 0x80;
  p[1] = static_cast<uint8_t>(header.payload_type & 0x7F);
  SetBE16(p, kRtpSeqNumOffset, static_cast<uint16_t>(header.seq_num));
  SetBE32(p, kRtpTimestampOffset, header.timestamp);
  SetBE32(p, kRtpSsrcOffset, header.ssrc);
  return true;
}

bool SetRtpSsrc(void* data, size_t len, uint32_t value) {
  if (!data || len < kMinRtpPacketLen)
    return false;
  return SetBE32(data, kRtpSsrcOffset, value);
}

bool IsRtpPacket(const void* data, size_t len) {
  if (!data || len < kMinRtpPacketLen)
    return false;
  // The version is the top two bits, so first bytes 0x80 to 0xBF pass.
  return (Bytes(data)[0] >> 6) == 2;
}

}  // namespace cricket
