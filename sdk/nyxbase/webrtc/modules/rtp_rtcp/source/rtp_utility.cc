/*
 * Reads RTP headers out of raw packets, tells RTCP packets apart by their first two bytes, and
 * compares payload names. ParseRtpHeader checks the length before it reads each variable part,
 * fills the caller's record as it goes, and hands a one-byte-form extension block to
 * ParseOneByteExtensions. That helper reports no result: a malformed element only ends the
 * extension parse, and the packet can still be accepted. Nothing here keeps state between calls.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

#include <strings.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"

namespace webrtc {

namespace {

const size_t kRtpFixedHeaderLength = 12;

// Parses the one-byte-form elements in [ptr, end) into |header|. An element
// whose data would run past |end| ends the parse, as a bad length does; the
// values parsed before it stay.
void ParseOneByteExtensions(const uint8_t* ptr, const uint8_t* end,
                            const RtpHeaderExtensionMap& map,
                            RTPHeader* header) {
  RTPHeaderExtension& ext = header->extension;
  while (ptr < end) {
    const uint8_t id = *ptr >> 4;
    // One less than the number of data bytes, so the length checks below look one short: byte 0x32
    // is id 3 with three data bytes, and the element takes 2 + 2 = 4 bytes in all.
    const uint8_t len = *ptr & 0x0f;
    if (id == 15) {
      LOG(LS_WARNING)
          << "RTP extension header 15 encountered. Terminate parsing.";
      return;
    }
    // The element's header and its len + 1 data bytes.
    if (end - ptr < 2 + len)
      return;
    const uint8_t* data = ptr + 1;
    RTPExtensionType type;
    // TypeOfId returns 0 when the id is registered; |type| is read only in that case.
    if (map.TypeOfId(id, &type) == 0) {
      switch (type) {
        case kRtpExtensionTransmissionTimeOffset: {
          if (len != 2) {
            LOG(LS_WARNING) << "Incorrect transmission time offset len: "
                            << static_cast<int>(len);
            return;
          }
          // Signed 24 bits, sign-extended.
          uint32_t v = ReadBigEndian24(data);
          // For example 0xFFFFFE becomes 0xFFFFFFFE, which is -2; 0x000005 stays 5.
          if (v & 0x800000)
            v |= 0xFF000000;
          ext.transmissionTimeOffset = static_cast<int32_t>(v);
          ext.hasTransmissionTimeOffset = true;
          break;
        }
        case kRtpExtensionAudioLevel:
          if (len != 0) {
            LOG(LS_WARNING) << "Incorrect audio level len: "
                            << static_cast<int>(len);
            return;
          }
          ext.audioLevel = data[0];
          ext.hasAudioLevel = true;
          break;
        case kRtpExtensionAbsoluteSendTime:
          if (len != 2) {
            LOG(LS_WARNING) << "Incorrect absolute send time len: "
                            << static_cast<int>(len);
            return;
          }
          ext.absoluteSendTime = ReadBigEndian24(data);
          ext.hasAbsoluteSendTime = true;
          break;
        case kRtpExtensionVideoRotation:
          if (len != 0) {
            LOG(LS_WARNING)
                << "Incorrect coordination of video coordination len: "
                << static_cast<int>(len);
            return;
          }
          ext.videoRotation = data[0];
          ext.hasVideoRotation = true;
          break;
        case kRtpExtensionTransportSequenceNumber:
          if (len != 1) {
            LOG(LS_WARNING) << "Incorrect peer connection sequence number len: "
                            << static_cast<int>(len);
            return;
          }
          ext.transportSequenceNumber = ReadBigEndian16(data);
          ext.hasTransportSequenceNumber = true;
          break;
        case kRtpExtensionVideoTemporalLayer:
        case kRtpExtensionVideoSpatialLayer:
        case kRtpExtensionVideoSvcLayer:
          if (len != 0) {
            LOG(LS_WARNING)
                << "Incorrect coordination of video coordination len: "
                << static_cast<int>(len);
            return;
          }
          if (type == kRtpExtensionVideoTemporalLayer) {
            ext.hasTemporalLayer = true;
            ext.temporalLayerId = data[0];
          } else if (type == kRtpExtensionVideoSpatialLayer) {
            ext.hasSpatialLayer = true;
            ext.spatialLayerId = data[0];
          } else {
            // One byte carries both layers, in the layout SvcLayerByte writes: 0xA0 gives temporal
            // layer 2 and no spatial layer. The ids are stored even when their flag is clear, so
            // readers must check the flag first.
            ext.hasTemporalLayer = (data[0] & 0x80) != 0;
            ext.temporalLayerId = (data[0] >> 4) & 0x07;
            ext.hasSpatialLayer = (data[0] & 0x08) != 0;
            ext.spatialLayerId = data[0] & 0x07;
          }
          break;
        default:
          // Unlike an unregistered id, a registered type without a case here ends the parse, and
          // the elements behind it are not read.
          LOG(LS_WARNING) << "Extension type not implemented: "
                          << static_cast<int>(type);
          return;
      }
    }
    // Ids that are not registered (0 included) are skipped, not an error.
    ptr += 2 + len;
    // Zero bytes after an element are padding; the bound keeps the scan inside the block when
    // padding fills it to the end.
    while (ptr < end && *ptr == 0)
      ++ptr;
  }
}

}  // namespace

bool ParseRtpHeader(const uint8_t* data, size_t length, RTPHeader* header,
                    const RtpHeaderExtensionMap* map) {
  if (!data || length < kRtpFixedHeaderLength)
    return false;
  if ((data[0] >> 6) != 2)
    return false;
  const bool has_padding = (data[0] & 0x20) != 0;
  const bool has_extension = (data[0] & 0x10) != 0;
  const uint8_t cc = data[0] & 0x0f;
  // Each CSRC takes 4 bytes: a count of 2 ends the list at byte 20, the largest count, 15, at byte
  // 72.
  const size_t csrc_end = kRtpFixedHeaderLength + 4u * cc;
  if (length < csrc_end)
    return false;

  header->markerBit = (data[1] & 0x80) != 0;
  header->payloadType = data[1] & 0x7f;
  header->sequenceNumber = ReadBigEndian16(data + 2);
  header->timestamp = ReadBigEndian32(data + 4);
  header->ssrc = ReadBigEndian32(data + 8);
  header->numCSRCs = cc;
  for (uint8_t i = 0; i < cc; ++i)
    header->arrOfCSRCs[i] = ReadBigEndian32(data + 12 + 4 * i);
  // The last byte of a padded packet holds the padding length. It is taken as it stands here and
  // checked against |length| only in the final return.
  header->paddingLength = has_padding ? data[length - 1] : 0;
  header->headerLength = static_cast<int>(csrc_end);

  RTPHeaderExtension& ext = header->extension;
  ext.hasTransmissionTimeOffset = false;
  ext.transmissionTimeOffset = 0;
  ext.hasAbsoluteSendTime = false;
  ext.absoluteSendTime = 0;
  ext.hasAudioLevel = false;
  ext.audioLevel = 0;
  ext.hasVideoRotation = false;
  ext.videoRotation = 0;

  if (has_extension) {
    const size_t left = length - csrc_end;
    if (left < 4)
      return false;
    header->headerLength += 4;
    const uint8_t* block = data + csrc_end;
    const uint16_t profile = ReadBigEndian16(block);
    const size_t words = ReadBigEndian16(block + 2);
    // The word count leaves out the block's own 4-byte header, so a count of 1 needs 8 bytes.
    if (left < 4 + 4 * words)
      return false;
    // A block of another form, or one without |map|, is stepped over: its elements are not read,
    // but its size still counts in headerLength.
    if (profile == kRtpOneByteHeaderExtensionId && map)
      ParseOneByteExtensions(block + 4, block + 4 + 4 * words, *map, header);
    header->headerLength += static_cast<int>(4 * words);
  }
  // Headers and padding may fill the packet exactly, leaving an empty payload. With 20 header
  // bytes and a padding byte of 90, a 100-byte packet fails, since 110 exceeds 100.
  return static_cast<size_t>(header->paddingLength + header->headerLength) <=
         length;
}

bool IsRtcpPacket(const uint8_t* data, size_t length) {
  if (!data || length < 4)
    return false;
  if ((data[0] >> 6) != 2)
    return false;
  // The whole byte is compared, marker bit included. An RTP packet with the marker set and payload
  // type 72 also has 200 here, so payload types 64, 67 and 72 to 79 can't be told from RTCP by
  // this test.
  switch (data[1]) {
    case 192:
    case 195:
    case 200:
    case 201:
    case 202:
    case 203:
    case 204:
    case 205:
    case 206:
    case 207:
      return true;
    default:
      return false;
  }
}

bool PayloadNameEquals(const char* a, const char* b, size_t n) {
  // The comparison stops early at a terminating zero in both strings, so |n| may exceed their
  // lengths. With |n| 3, "H264" and "h265" compare equal.
  return strncasecmp(a, b, n) == 0;
}

}  // namespace webrtc
