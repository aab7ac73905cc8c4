// The four frame operations of the RTSP source take whatever a stream
// reader hands them: random sizes, codecs, channel counts and lengths.
// Whatever the bytes, nothing is read past the buffer (the capturer double
// touches every byte it gets), nothing crashes, and a picture goes on only
// with its whole I420 size.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "room/video/media_capture_from_rtsp.h"
#include "testing/fake_rtsp_client.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T take() {
    T value{};
    const size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
    memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  bool empty() const { return size_ == 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  FakeRtspCapturers capturers;
  MediaCaptureFromRtsp source(in.take<uint8_t>() & 1, &capturers);
  source.setActive(true);
  int ops = 0;
  while (!in.empty() && ops++ < 64) {
    const uint8_t op = in.take<uint8_t>() % 4;
    const int a = in.take<int16_t>();
    const int b = in.take<int16_t>();
    const int c = in.take<int8_t>();
    // The buffer is as long as the frame says, never longer.
    const uint32_t length = in.take<uint16_t>() % 8192;
    std::vector<uint8_t> buffer(length, 1);
    const uint8_t* bytes = length ? buffer.data() : nullptr;
    FakeVideoCapturerDouble* video = capturers.video();
    const int rawBefore = video->rawFrames;
    const int aacBefore = capturers.audioCapturer.aacFrames;
    switch (op) {
      case 0:
        source.onEncodedVideoFrame(c, 0, a, b, 0, bytes, length);
        break;
      case 1:
        source.onRawVideoFrame(0, bytes, length, 0, 0, b, a, 0, 0, 0);
        if (video->rawFrames != rawBefore &&
            (video->lastSize > length ||
             video->lastSize != MediaCaptureFromRtsp::i420Size(a, b))) {
          fprintf(stderr, "a %dx%d picture went on with %u of %u bytes\n", a,
                  b, video->lastSize, length);
          abort();
        }
        break;
      case 2:
        source.onAacAudioFrame(0, 0, 0, a, c, bytes, length);
        if (capturers.audioCapturer.aacFrames != aacBefore &&
            capturers.audioCapturer.lastSamples != c * 1024) {
          fprintf(stderr, "AAC of %d channels went on with %d samples\n", c,
                  capturers.audioCapturer.lastSamples);
          abort();
        }
        break;
      default:
        source.onPcmAudioFrame(0, a, c, bytes, length);
        break;
    }
  }
  return 0;
}
