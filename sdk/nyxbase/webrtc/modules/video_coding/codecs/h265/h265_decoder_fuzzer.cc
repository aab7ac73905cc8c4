// The H.265 decoder (and under it the hevcdec layer over libde265) over
// arbitrary access units: whatever the stream claims, the picture handed
// on lies inside its planes.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/h265/h265_impl.h"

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

// Access units are separated by 0xFF 0xFF 0xFF.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::H265DecoderImpl decoder;
  TouchingCallback callback;
  webrtc::VideoCodecSettings settings;
  settings.codecType = webrtc::kVideoCodecH265;
  if (decoder.InitDecode(&settings, 1) != 0)
    return 0;
  decoder.RegisterDecodedImageCallback(&callback);
  webrtc::CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = webrtc::kVideoCodecH265;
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
