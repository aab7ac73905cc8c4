// Camera samples are device input: the first two bytes pick the pixel
// layout, the frame size and the rotation, the rest is the sample. The
// intake must drop what does not fit (wrong length, undecodable JPEG) with
// a log line and never read beyond the sample.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/video_capture/video_capture_impl.h"

namespace {

using webrtc::videocapturemodule::VideoCaptureImpl;

class IntakeOnly : public VideoCaptureImpl {
 public:
  IntakeOnly() : VideoCaptureImpl(0) {}
};

class Sink : public webrtc::VideoCaptureDataCallback {
 public:
  void OnIncomingCapturedFrame(int32_t,
                               const webrtc::VideoFrame& frame) override {
    // Touch the whole picture the module says it made.
    for (int plane = 0; plane < webrtc::kNumOfPlanes; ++plane) {
      const auto type = static_cast<webrtc::PlaneType>(plane);
      const int size = frame.allocated_size(type);
      const uint8_t* p = frame.buffer(type);
      for (int i = 0; i < size; i += 4096)
        sum_ += p[i];
    }
  }
  void OnCaptureDelayChanged(int32_t, int32_t) override {}

 private:
  volatile unsigned sum_ = 0;
};

const webrtc::RawVideoType kTypes[] = {
    webrtc::kVideoYUY2, webrtc::kVideoUYVY, webrtc::kVideoI420,
    webrtc::kVideoRGB24, webrtc::kVideoMJPEG, webrtc::kVideoIYUV,
    webrtc::kVideoRGB565, webrtc::kVideoUnknown};
const webrtc::VideoRotation kRotations[] = {
    webrtc::kVideoRotation_0, webrtc::kVideoRotation_90,
    webrtc::kVideoRotation_180, webrtc::kVideoRotation_270};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  static IntakeOnly* module = [] {
    IntakeOnly* m = new rtc::RefCountedObject<IntakeOnly>();
    m->AddRef();
    static Sink sink;
    m->RegisterCaptureDataCallback(sink);
    return m;
  }();
  webrtc::VideoCaptureCapability info;
  info.rawType = kTypes[data[0] & 7];
  info.width = 2 + 2 * ((data[0] >> 3) & 15);
  info.height = 2 + 2 * (data[1] & 15);
  if (data[1] & 0x80)
    info.height = -info.height;
  info.codecType = (data[1] & 0x40) ? 2 : webrtc::kVideoCodecNone;
  module->SetCaptureRotation(kRotations[(data[1] >> 4) & 3]);
  // A copy of exactly the sample's bytes, so that a read past it is seen.
  std::vector<uint8_t> sample(data + 2, data + size);
  module->IncomingFrame(sample.data(), sample.size(), info);
  return 0;
}
