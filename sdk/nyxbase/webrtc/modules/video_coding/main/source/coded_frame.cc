/*
 * Manages an encoded frame's storage and codec facts: the buffer only grows and survives Reset, so
 * one object can serve frame after frame, while packet headers fill in the codec facts step by
 * step.
 */
#include "webrtc/modules/video_coding/main/source/coded_frame.h"

#include <string.h>

namespace webrtc {

VCMCodedFrame::VCMCodedFrame() : EncodedImage() {
  Reset();
}

VCMCodedFrame::~VCMCodedFrame() {
  delete[] _buffer;
  _buffer = nullptr;
}

void VCMCodedFrame::Reset() {
  _renderTimeMs = -1;
  _timeStamp = 0;
  _payloadType = 0;
  _frameType = kDeltaFrame;
  _encodedWidth = 0;
  _encodedHeight = 0;
  _completeFrame = false;
  _missingFrame = false;
  // _buffer and _size are left alone, so the old bytes remain but no longer count as content.
  _length = 0;
  memset(&_codecSpecificInfo, 0, sizeof(_codecSpecificInfo));
  _codecSpecificInfo.codecType = kVideoCodecUnknown;
  _codec = kVideoCodecUnknown;
  _rotation = 0;
  _rotation_set = false;
  _fragmentation.fragmentationVectorSize = 0;
  rotation_ = kVideoRotation_0;
}

void VCMCodedFrame::VerifyAndAllocate(size_t size) {
  if (size <= _size)
    return;
  uint8_t* buffer = new uint8_t[size];
  if (_buffer != nullptr) {
    // Copies the whole old capacity, not just _length bytes. A pointer taken from Buffer() before
    // this is stale afterwards.
    memcpy(buffer, _buffer, _size);
    delete[] _buffer;
  }
  _buffer = buffer;
  _size = size;
}

void VCMCodedFrame::CopyCodecSpecific(const RtpVideoHeader& header) {
  switch (header.codec) {
    case kRtpVideoVp8: {
      CodecFrameInfoVP8& vp8 = _codecSpecificInfo.codecSpecific.VP8;
      const RtpVideoHeaderVp8& in = header.codecHeader.VP8;
      // The unset values are written only when the frame was not VP8 yet. Later packets overwrite
      // just the fields their header carries, so one without a picture id keeps the earlier id.
      if (_codecSpecificInfo.codecType != kVideoCodecVP8) {
        _codecSpecificInfo.codecType = kVideoCodecVP8;
        vp8.picture_id = -1;
        vp8.temporal_idx = 0;
        vp8.layer_sync = false;
        vp8.key_idx = -1;
      }
      vp8.non_reference = in.nonReference;
      if (in.pictureId != kNoPictureId)
        vp8.picture_id = in.pictureId;
      if (in.temporalIdx != kNoTemporalIdx) {
        vp8.temporal_idx = in.temporalIdx;
        vp8.layer_sync = in.layerSync;
      }
      if (in.keyIdx != kNoKeyIdx)
        vp8.key_idx = static_cast<int8_t>(in.keyIdx);
      break;
    }
    case kRtpVideoH264:
      _codecSpecificInfo.codecType = kVideoCodecH264;
      break;
    case kRtpVideoH265:
      _codecSpecificInfo.codecType = kVideoCodecH265;
      break;
    default:
      _codecSpecificInfo.codecType = kVideoCodecUnknown;
      break;
  }
}

}  // namespace webrtc
