// Application-fed samples through the frame's conversion: the first eight
// bytes choose the FourCC, the size, the display size and the rotation;
// the rest is the sample. Nothing may be read past the sample, whatever
// its claimed size.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "talk/media/base/videocommon.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/logging.h"

namespace {

const uint32_t kFourccs[] = {
    cricket::FOURCC_I420, cricket::FOURCC_YV12, cricket::FOURCC_NV12,
    cricket::FOURCC_NV21, cricket::FOURCC_YUY2, cricket::FOURCC_UYVY,
    cricket::FOURCC_I422, cricket::FOURCC_I444, cricket::FOURCC_ARGB,
    cricket::FOURCC_BGRA, cricket::FOURCC_ABGR, cricket::FOURCC_24BG,
    cricket::FOURCC_RAW,  cricket::FOURCC_M420, cricket::FOURCC_MJPG,
    cricket::FOURCC_H264, cricket::FOURCC_I411, cricket::FOURCC_BGGR,
    cricket::FOURCC_I400, cricket::FOURCC_RGBP,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    return true;
  }();
  (void)quiet;
  if (size < 8)
    return 0;
  const uint32_t fourcc = kFourccs[data[0] % (sizeof(kFourccs) / 4)];
  const int w = 1 + data[1] % 64;
  int h = 1 + data[2] % 64;
  if (data[3] & 1)
    h = -h;
  const int dw = 1 + data[4] % 72;  // Sometimes wider than the sample.
  const int dh = 1 + data[5] % 72;
  const int rotation = (data[6] % 4) * 90;
  const bool apply = data[7] & 1;
  // The sample in a buffer of its own exact size, so that ASan sees any
  // read past it.
  std::vector<uint8_t> sample(data + 8, data + size);
  cricket::WebRtcVideoFrame frame;
  if (frame.Reset(fourcc, w, h, dw, dh, sample.data(), sample.size(), 1, 1, 0,
                  0, static_cast<webrtc::VideoRotation>(rotation), apply)) {
    const cricket::VideoFrame* upright = frame.GetCopyWithRotationApplied();
    if (upright) {
      std::vector<uint8_t> out(upright->GetWidth() * upright->GetHeight() * 2 +
                               16);
      upright->CopyToBuffer(out.data(), out.size());
    }
  }
  return 0;
}
