#include "webrtc/common_types.h"

#include <string.h>

namespace webrtc {

const char* FrameTypeName(FrameType type) {
  switch (type) {
    case kEmptyFrame:
      return "empty";
    case kAudioFrameSpeech:
      return "audio_speech";
    case kAudioFrameCN:
      return "audio_cn";
    case kVideoFrameKey:
      return "video_key";
    case kVideoFrameDelta:
      return "video_delta";
  }
  return "";
}

RTPHeaderExtension::RTPHeaderExtension() {
  hasTransmissionTimeOffset = false;
  transmissionTimeOffset = 0;
  hasAbsoluteSendTime = false;
  absoluteSendTime = 0;
  hasTransportSequenceNumber = false;
  transportSequenceNumber = 0;
  hasAudioLevel = false;
  audioLevel = 0;
  hasVideoRotation = false;
  videoRotation = 0;
  hasTemporalLayer = false;
  temporalLayerId = 0;
  hasSpatialLayer = false;
  spatialLayerId = 0;
}

RTPHeader::RTPHeader()
    : markerBit(false),
      payloadType(0),
      sequenceNumber(0),
      timestamp(0),
      ssrc(0),
      numCSRCs(0),
      paddingLength(0),
      headerLength(0),
      payload_type_frequency(0) {
  memset(arrOfCSRCs, 0, sizeof(arrOfCSRCs));
}

VideoCodec::VideoCodec() : plType(0), maxBitrate(0) {
  memset(plName, 0, sizeof(plName));
}

}  // namespace webrtc
