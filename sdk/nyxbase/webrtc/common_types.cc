/*
 * Gives the shared media records their empty state, compares codec configurations and names frame
 * types for traces. The constructors clear what they own so that a reader never meets an
 * indeterminate value. Equality works field by field through two helpers, one for the VP8 block
 * and one for a simulcast layer, and inequality is its negation.
 */
#include "webrtc/common_types.h"

#include <string.h>
#include <strings.h>

namespace webrtc {

// Returns string literals, so the caller must not free them. With no default case, an unlisted
// value leaves the switch and reaches the empty string.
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

// The extension member clears itself through its own default constructor; the CSRC array is
// cleared in the body.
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

// Clearing the raw bytes also covers the whole codec union and the name. This works only while the
// record has no virtual methods or members with constructors of their own, such as a std::string.
VideoCodecSettings::VideoCodecSettings() {
  // A plain record: the zeroed bytes are the empty configuration (VP8,
  // no name, no simulcast streams, real-time mode).
  memset(static_cast<void*>(this), 0, sizeof(*this));
}

namespace {

// Compares members rather than memory, since padding bytes may differ between equal records. A
// field added to the struct counts only once it is listed here.
bool SameVp8(const VideoCodecVP8& a, const VideoCodecVP8& b) {
  return a.pictureLossIndicationOn == b.pictureLossIndicationOn &&
         a.feedbackModeOn == b.feedbackModeOn && a.complexity == b.complexity &&
         a.resilience == b.resilience &&
         a.numberOfTemporalLayers == b.numberOfTemporalLayers &&
         a.denoisingOn == b.denoisingOn &&
         a.errorConcealmentOn == b.errorConcealmentOn &&
         a.automaticResizeOn == b.automaticResizeOn &&
         a.frameDroppingOn == b.frameDroppingOn &&
         a.keyFrameInterval == b.keyFrameInterval;
}

bool SameStream(const SimulcastStream& a, const SimulcastStream& b) {
  return a.width == b.width && a.height == b.height &&
         a.numberOfTemporalLayers == b.numberOfTemporalLayers &&
         a.maxBitrate == b.maxBitrate && a.targetBitrate == b.targetBitrate &&
         a.minBitrate == b.minBitrate && a.qpMax == b.qpMax;
}

}  // namespace

bool operator==(const VideoCodecSettings& a, const VideoCodecSettings& b) {
  // strncasecmp stops after kPayloadNameSize characters, so a name that fills its array without a
  // terminator is not read past its end.
  if (a.codecType != b.codecType ||
      strncasecmp(a.plName, b.plName, kPayloadNameSize) != 0 ||
      a.plType != b.plType || a.width != b.width || a.height != b.height ||
      a.startBitrate != b.startBitrate || a.maxBitrate != b.maxBitrate ||
      a.minBitrate != b.minBitrate || a.targetBitrate != b.targetBitrate ||
      a.maxFramerate != b.maxFramerate || a.qpMax != b.qpMax ||
      a.numberOfSimulcastStreams != b.numberOfSimulcastStreams ||
      a.mode != b.mode) {
    return false;
  }
  // The codec types are already known to match, so both unions are read through the same member.
  if (a.codecType == kVideoCodecVP8 &&
      !SameVp8(a.codecSpecific.VP8, b.codecSpecific.VP8)) {
    return false;
  }
  // The counts agree here; never past the four entries.
  const int streams = b.numberOfSimulcastStreams < kMaxSimulcastStreams
                          ? b.numberOfSimulcastStreams
                          : kMaxSimulcastStreams;
  // Entries past the count are ignored: with a count of 2, differences in entries 2 and 3 do not
  // matter, and a count of 0 compares none.
  for (int i = 0; i < streams; ++i) {
    if (!SameStream(a.simulcastStream[i], b.simulcastStream[i]))
      return false;
  }
  return true;
}

bool operator!=(const VideoCodecSettings& a, const VideoCodecSettings& b) {
  return !(a == b);
}

}  // namespace webrtc
