#pragma once

// Reading and writing the fixed fields of RTP and RTCP packets in place.
// Every reader answers false, leaving its output alone, for a null packet
// or output or a packet too short for the field.

#include <stddef.h>
#include <stdint.h>

namespace cricket {

const size_t kMinRtpPacketLen = 12;
const size_t kMinRtcpPacketLen = 4;
const size_t kMaxRtpPacketLen = 2048;

struct RtpHeader {
  int32_t payload_type;
  int32_t seq_num;
  uint32_t timestamp;
  uint32_t ssrc;
};

enum RtcpTypes {
  kRtcpTypeSR = 200,
  kRtcpTypeRR = 201,
  kRtcpTypeSDES = 202,
  kRtcpTypeBye = 203,
  kRtcpTypeApp = 204,
  kRtcpTypeRTPFB = 205,
  kRtcpTypePSFB = 206,
};

bool GetRtpPayloadType(const void* data, size_t len, int* value);
bool GetRtpSeqNum(const void* data, size_t len, int* value);
bool GetRtpTimestamp(const void* data, size_t len, uint32_t* value);
bool GetRtpSsrc(const void* data, size_t len, uint32_t* value);
// The fixed header, CSRCs and extension, each checked against |len|.
bool GetRtpHeaderLen(const void* data, size_t len, size_t* value);
bool GetRtcpType(const void* data, size_t len, int* value);
// False for SDES packets, which have no sender SSRC at bytes 4-7.
bool GetRtcpSsrc(const void* data, size_t len, uint32_t* value);
bool GetRtpHeader(const void* data, size_t len, RtpHeader* header);

// Writes nothing and answers false for a payload type above 127 or a
// sequence number outside 0..65535. |data| holds at least 12 bytes.
bool SetRtpHeader(void* data, size_t len, const RtpHeader& header);
bool SetRtpSsrc(void* data, size_t len, uint32_t value);

bool IsRtpPacket(const void* data, size_t len);

// Big-endian helpers; the writers fail only on a null buffer.
uint32_t GetBE32(const void* memory);
bool SetBE16(void* data, size_t offset, uint16_t value);
bool SetBE32(void* data, size_t offset, uint32_t value);

}  // namespace cricket
