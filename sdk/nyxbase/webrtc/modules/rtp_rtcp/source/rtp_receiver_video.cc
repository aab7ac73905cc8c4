#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_video.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

int CvoToRotation(uint8_t cvo_byte) {
  switch (cvo_byte) {
    case 1:
      return 90;
    case 2:
      return 180;
    case 3:
      return 270;
    default:
      return 0;
  }
}

RtpReceiveStrategy* RtpReceiveStrategy::CreateVideoStrategy(
    RtpPayloadSink* sink) {
  return new RtpVideoReceiveStrategy(sink);
}

RtpVideoReceiveStrategy::RtpVideoReceiveStrategy(RtpPayloadSink* sink)
    : RtpReceiveStrategy(sink) {
  for (int type = 0; type <= kRtpVideoH265; ++type) {
    depacketizers_[type].reset(
        RtpDepacketizer::Create(static_cast<RtpVideoCodecTypes>(type)));
  }
}

int32_t RtpVideoReceiveStrategy::ParseRtpPacket(
    WebRtcRTPHeader* rtp_header, const RtpPayloadSpecifics& specific_payload,
    bool, const uint8_t* payload, size_t payload_length, int64_t, bool) {
  TRACE_EVENT2("disabled-by-default-webrtc_rtp", "Video::ParseRtp", "seqnum",
               rtp_header->header.sequenceNumber, "timestamp",
               rtp_header->header.timestamp);
  rtp_header->type.Video.codec = specific_payload.Video.videoCodecType;
  const size_t padding = static_cast<size_t>(rtp_header->header.paddingLength);
  const size_t data_length =
      payload_length > padding ? payload_length - padding : 0;
  if (payload == nullptr || data_length == 0) {
    return sink_->OnReceivedPayloadData(nullptr, 0, rtp_header) == 0 ? 0 : -1;
  }
  const int codec = static_cast<int>(rtp_header->type.Video.codec);
  RtpDepacketizer* depacketizer = codec >= 0 && codec <= kRtpVideoH265
                                      ? depacketizers_[codec].get()
                                      : nullptr;
  if (!depacketizer) {
    LOG(LS_ERROR) << "Failed to create depacketizer.";
    return -1;
  }
  // The codec's header replaces all of the video header (the first-packet
  // flag included: the payload tells), as from a new ParsedPayload; it is
  // parsed in place.
  RtpVideoHeader* video = &rtp_header->type.Video;
  memset(video, 0, sizeof(*video));
  ParsedPayload parsed_payload;
  if (!depacketizer->ParseInto(&parsed_payload, video, payload, data_length))
    return -1;
  rtp_header->frameType = parsed_payload.frame_type;
  const RTPHeaderExtension& extension = rtp_header->header.extension;
  video->rotation =
      extension.hasVideoRotation ? CvoToRotation(extension.videoRotation) : 0;
  return sink_->OnReceivedPayloadData(parsed_payload.payload,
                                      parsed_payload.payload_length,
                                      rtp_header) == 0
             ? 0
             : -1;
}

int32_t RtpVideoReceiveStrategy::InvokeOnInitializeDecoder(
    RtpStreamListener* listener, int32_t id, int8_t payload_type,
    const char* payload_name, const RtpPayloadSpecifics&) const {
  if (listener->OnInitializeDecoder(id, payload_type, payload_name, 90000, 1,
                                    0) == -1) {
    LOG(LS_ERROR) << "Failed to created decoder for payload type: "
                  << static_cast<int>(payload_type);
    return -1;
  }
  return 0;
}

}  // namespace webrtc
