#pragma once

// Values the RTP/RTCP module shares with its neighbours: header-extension
// types, storage kinds, video codec types and the saved send state.

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Every RTP and RTCP packet buffer of the media stack.
const size_t IP_PACKET_SIZE = 1450;

// Header-extension types. The values are the stack's own; only the ids
// negotiated for them travel on the wire.
enum RTPExtensionType {
  kRtpExtensionNone = 0,
  kRtpExtensionTransmissionTimeOffset = 1,
  kRtpExtensionAudioLevel = 2,
  kRtpExtensionAbsoluteSendTime = 3,
  kRtpExtensionVideoRotation = 4,
  kRtpExtensionTransportSequenceNumber = 5,
  kRtpExtensionVideoTemporalLayer = 6,
  kRtpExtensionVideoSpatialLayer = 7,
  kRtpExtensionVideoSvcLayer = 8,
};

// What the packet history does with a built packet.
enum StorageType {
  kDontStore = 0,
  kDontRetransmit = 1,
  kAllowRetransmission = 2,
};

// Any int: the receiver hands on the type a payload was registered with,
// and a type outside these makes no packetizer or depacketizer.
enum RtpVideoCodecTypes : int {
  kRtpVideoNone = 0,
  kRtpVideoGeneric = 1,
  kRtpVideoVp8 = 2,
  kRtpVideoH264 = 3,
  kRtpVideoH265 = 4,
};

// State of the video-orientation extension on the send side.
enum CvoMode {
  kCvoNone = 0,
  kCvoRegisteredButInactive = 1,
  kCvoActivated = 2,
};

// A send payload type as registered with the sender.
const size_t kRtpPayloadNameSize = 32;
struct PayloadRecord {
  struct AudioPayload {
    uint32_t frequency;
    uint8_t channels;
    uint32_t rate;
  };
  struct VideoPayload {
    RtpVideoCodecTypes videoCodecType;
    uint32_t maxRate;
  };

  // The last character is always 0.
  char name[kRtpPayloadNameSize];
  bool audio;
  union {
    AudioPayload Audio;
    VideoPayload Video;
  } typeSpecific;
};

// The send state saved across re-creation of a sender.
struct RtpState {
  RtpState()
      : sequence_number(0),
        start_timestamp(0),
        timestamp(0),
        capture_time_ms(-1),
        last_timestamp_time_ms(-1),
        media_has_been_sent(false) {}

  uint16_t sequence_number;
  uint32_t start_timestamp;
  uint32_t timestamp;
  int64_t capture_time_ms;
  int64_t last_timestamp_time_ms;
  bool media_has_been_sent;
};

// A report block about a received stream: what the RTCP sender reports and
// the form in which received blocks are handed out. |sourceSSRC| is the
// stream reported on, |remoteSSRC| the sender of the report.
struct RtcpReportBlock {
  RtcpReportBlock()
      : remoteSSRC(0),
        sourceSSRC(0),
        fractionLost(0),
        cumulativeLost(0),
        extendedHighSeqNum(0),
        jitter(0),
        lastSR(0),
        delaySinceLastSR(0) {}

  uint32_t remoteSSRC;
  uint32_t sourceSSRC;
  uint8_t fractionLost;
  uint32_t cumulativeLost;
  uint32_t extendedHighSeqNum;
  uint32_t jitter;
  uint32_t lastSR;
  uint32_t delaySinceLastSR;
};

// The VoIP metrics report block of an extended report (RFC 3611), the
// fields after the source SSRC without the reserved byte.
struct RtcpVoipMetric {
  uint8_t lossRate;
  uint8_t discardRate;
  uint8_t burstDensity;
  uint8_t gapDensity;
  uint16_t burstDuration;
  uint16_t gapDuration;
  uint16_t roundTripDelay;
  uint16_t endSystemDelay;
  uint8_t signalLevel;
  uint8_t noiseLevel;
  uint8_t RERL;
  uint8_t Gmin;
  uint8_t Rfactor;
  uint8_t extRfactor;
  uint8_t MOSLQ;
  uint8_t MOSCQ;
  uint8_t RXconfig;
  uint16_t JBnominal;
  uint16_t JBmax;
  uint16_t JBabsMax;
};

}  // namespace webrtc
