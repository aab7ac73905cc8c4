#pragma once

// What the receive path hands upward: a received payload's header and the
// engine-side receivers of payloads, stream changes and telephone events.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"

namespace webrtc {

// The media parameters of a payload type: audio or video, as the payload
// record holding it says.
union RtpPayloadSpecifics {
  PayloadRecord::AudioPayload Audio;
  PayloadRecord::VideoPayload Video;
};

struct WebRtcRTPAudioHeader {
  uint8_t numEnergy;
  uint8_t arrOfEnergy[kRtpCsrcSize];
  bool isCNG;
  uint8_t channel;
};

union RTPTypeHeader {
  WebRtcRTPAudioHeader Audio;
  RtpVideoHeader Video;
};

// A received payload's header as it travels to the engine: the RTP receiver
// fills the parsed header, the frame type and the audio or video part; the
// video engine stamps the capture time before the coding module takes it.
struct WebRtcRTPHeader {
  WebRtcRTPHeader()
      : frameType(kEmptyFrame),
        ntp_time_ms(0),
        codec(kVideoCodecUnknown),
        rotation(0),
        simulcastIdx(0) {
    memset(&type, 0, sizeof(type));
  }
  // The same with |header| taken over: copied once instead of cleared and
  // then assigned, for every received packet.
  explicit WebRtcRTPHeader(const RTPHeader& rtp_header)
      : header(rtp_header),
        frameType(kEmptyFrame),
        ntp_time_ms(0),
        codec(kVideoCodecUnknown),
        rotation(0),
        simulcastIdx(0) {
    memset(&type, 0, sizeof(type));
  }

  RTPHeader header;
  FrameType frameType;  // kEmptyFrame, kVideoFrameKey or kVideoFrameDelta
  RTPTypeHeader type;
  int64_t ntp_time_ms;
  VideoCodecType codec;
  int rotation;
  uint8_t simulcastIdx;
};

// Receives depacketized payloads.
class RtpPayloadSink {
 public:
  virtual ~RtpPayloadSink() {}
  virtual int32_t OnReceivedPayloadData(const uint8_t* payload_data,
                                        size_t payload_size,
                                        const WebRtcRTPHeader* rtp_header) = 0;
  virtual bool OnRecoveredPacket(const uint8_t* packet, size_t packet_length) = 0;
};

// Told about changes of the received stream.
class RtpStreamListener {
 public:
  virtual ~RtpStreamListener() {}
  // 0 or -1.
  virtual int32_t OnInitializeDecoder(int32_t id, int8_t payload_type,
                                      const char* payload_name,
                                      int frequency, uint8_t channels,
                                      uint32_t rate) = 0;
  virtual void OnIncomingSSRCChanged(int32_t id, uint32_t ssrc) = 0;
  virtual void OnIncomingCSRCChanged(int32_t id, uint32_t csrc,
                                     bool added) = 0;
};

class RtpTelephoneEventListener {
 public:
  virtual void OnPlayTelephoneEvent(int32_t id, uint8_t event,
                                    uint16_t length_ms, uint8_t volume) = 0;
  virtual ~RtpTelephoneEventListener() {}
};

// Lets the voice engine decide whether telephone-event packets reach the
// decoder.
class TelephoneEventHandler {
 public:
  virtual ~TelephoneEventHandler() {}
  virtual void SetForwardToDecoder(bool forward_to_decoder) = 0;
  virtual bool ForwardToDecoder() const = 0;
  virtual bool IsTelephoneEventPayloadType(int8_t payload_type) const = 0;
};

enum RtpAliveState {
  kRtpDead = 0,
  kRtpNoRtp = 1,
};

// Process-wide listeners that do nothing, used where a creator gives none.
RtpPayloadSink* NullRtpPayloadSink();
RtpStreamListener* NullRtpStreamListener();
RtpTelephoneEventListener* NullRtpTelephoneEventListener();

}  // namespace webrtc
