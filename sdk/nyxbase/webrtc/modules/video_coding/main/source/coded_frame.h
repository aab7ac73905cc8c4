#pragma once

// An encoded frame as the receive side hands it to a decoder: the encoded
// image with the codec's per-frame facts and, for H.264 and H.265, where
// its NAL units lie. It owns its buffer.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

namespace webrtc {

class VCMCodedFrame : public EncodedImage {
 public:
  VCMCodedFrame();
  virtual ~VCMCodedFrame();

  // Everything to its unset value; the buffer is kept for reuse.
  void Reset();
  // Grows the buffer to |size| bytes, keeping what is in it.
  void VerifyAndAllocate(size_t size);

  const uint8_t* Buffer() const { return _buffer; }
  size_t Length() const { return _length; }
  uint32_t TimeStamp() const { return _timeStamp; }
  int64_t RenderTimeMs() const { return _renderTimeMs; }
  void SetRenderTime(int64_t ms) { _renderTimeMs = ms; }
  uint8_t PayloadType() const { return _payloadType; }
  bool MissingFrame() const { return _missingFrame; }
  VideoCodecType Codec() const { return _codec; }
  const CodecFrameInfo& CodecSpecific() const { return _codecSpecificInfo; }
  const RTPFragmentationHeader& FragmentationHeader() const {
    return _fragmentation;
  }

 protected:
  // Takes the codec's facts of a packet that carries payload.
  void CopyCodecSpecific(const RtpVideoHeader& header);

  int64_t _renderTimeMs;
  uint8_t _payloadType;
  bool _missingFrame;
  CodecFrameInfo _codecSpecificInfo;
  VideoCodecType _codec;
  RTPFragmentationHeader _fragmentation;
  int _rotation;
  bool _rotation_set;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(VCMCodedFrame);
};

}  // namespace webrtc
