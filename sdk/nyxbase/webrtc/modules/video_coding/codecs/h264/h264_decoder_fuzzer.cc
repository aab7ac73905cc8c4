// The H.264 decoder over arbitrary access units: whatever the library makes
// of them, the picture handed on must lie inside the frame it describes.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_impl.h"

namespace {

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
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

// The input is split into access units at every 0xFF 0xFF 0xFF so that a
// seed can carry parameter sets and several pictures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::H264DecoderImpl decoder;
  TouchingCallback callback;
  webrtc::VideoCodecSettings settings;
  settings.codecType = webrtc::kVideoCodecH264;
  settings.width = 64;
  settings.height = 64;
  if (decoder.InitDecode(&settings, 1) != 0)
    return 0;
  decoder.RegisterDecodedImageCallback(&callback);
  webrtc::CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = webrtc::kVideoCodecH264;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    const bool end = i == size;
    if (!end && !(i + 2 < size && data[i] == 0xFF && data[i + 1] == 0xFF &&
                  data[i + 2] == 0xFF)) {
      continue;
    }
    if (i > start) {
      std::vector<uint8_t> unit(data + start, data + i);
      webrtc::EncodedImage image(unit.data(), unit.size(), unit.size());
      decoder.Decode(image, false, nullptr, &info, 0);
    }
    start = i + 3;
    i += 2;
  }
  return 0;
}
