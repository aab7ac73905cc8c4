// The I420 decoder over arbitrary images: the size header is read from the
// sender's bytes and must never lead past the image.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/i420/i420.h"

namespace {

class CountingCallback : public webrtc::DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(webrtc::VideoFrame& frame) override {
    // Touch the last byte of each plane, so that a wrong size shows.
    sum += frame.buffer(
        webrtc::kYPlane)[frame.allocated_size(webrtc::kYPlane) - 1];
    sum += frame.buffer(
        webrtc::kVPlane)[frame.allocated_size(webrtc::kVPlane) - 1];
    return 0;
  }
  unsigned sum = 0;
};

}  // namespace

// Each refused image logs one line; a run of thousands need not print them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that the sanitizer sees any read past the image.
  std::vector<uint8_t> bytes(data, data + size);
  webrtc::I420Decoder decoder;
  CountingCallback callback;
  webrtc::VideoCodecSettings settings;
  settings.width = 16;
  settings.height = 16;
  decoder.InitDecode(&settings, 1);
  decoder.RegisterDecodedImageCallback(&callback);
  uint8_t empty = 0;
  webrtc::EncodedImage image(bytes.empty() ? &empty : bytes.data(),
                             bytes.size(), bytes.size());
  image._completeFrame = true;
  decoder.Decode(image, false, nullptr, nullptr, 0);
  return 0;
}
