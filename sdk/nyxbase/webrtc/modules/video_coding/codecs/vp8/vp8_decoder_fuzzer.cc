// The VP8 decoder over arbitrary frames: the first frame is taken as a key
// frame so that the library parses the headers.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8_impl.h"

namespace {

// Reads the last byte of the Y and V planes, so that a plane shorter than its stated size shows up
// under a memory checker.
class TouchingCallback : public webrtc::DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(webrtc::VideoFrame& frame) override {
    sum += frame.buffer(
        webrtc::kYPlane)[frame.allocated_size(webrtc::kYPlane) - 1];
    sum += frame.buffer(
        webrtc::kVPlane)[frame.allocated_size(webrtc::kVPlane) - 1];
    return 0;
  }
  unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Runs once before the inputs and silences the log.
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

// Frames are length-prefixed with two bytes, little-endian.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A new decoder for each input keeps results independent of earlier inputs.
  webrtc::VP8DecoderImpl decoder;
  TouchingCallback callback;
  webrtc::VideoCodecSettings settings;
  settings.codecType = webrtc::kVideoCodecVP8;
  if (decoder.InitDecode(&settings, 1) != 0)
    return 0;
  decoder.RegisterDecodedImageCallback(&callback);
  size_t at = 0;
  bool first = true;
  while (at + 2 <= size) {
    // The bytes 0x34 0x12 give 0x1234, or 4660.
    const size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    // A frame cut short ends the input.
    if (length > size - at)
      break;
    // A heap copy of exact length lets a memory checker catch reads past the frame.
    std::vector<uint8_t> frame(data + at, data + at + length);
    at += length;
    webrtc::EncodedImage image(frame.data(), frame.size(), frame.size());
    image._frameType = first ? webrtc::kKeyFrame : webrtc::kDeltaFrame;
    image._completeFrame = true;
    first = false;
    // The result is ignored so that later frames also meet a decoder that has just failed.
    decoder.Decode(image, false, nullptr, nullptr, 0);
  }
  return 0;
}
