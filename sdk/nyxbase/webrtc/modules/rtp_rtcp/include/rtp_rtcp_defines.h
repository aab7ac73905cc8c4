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

enum RtpVideoCodecTypes {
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

}  // namespace webrtc
