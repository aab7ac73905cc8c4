/*
 * Passes the audio and video that an RTSP client delivers by callback on to the SDK's fake
 * capturers. The video capturer is created through a factory in the constructor and destroyed
 * through the same factory; the audio capturer is fetched when first needed and not destroyed
 * here. Frames pass only while active_ is set, which setActive switches and onStart turns on. The
 * raw flag decides which video callback has any effect, encoded or raw, while both audio callbacks
 * work in either mode.
 */
#include "room/video/media_capture_from_rtsp.h"

namespace {

using vexo::nyx::FakeAudioCapturer;
using vexo::nyx::FakeVideoCapturer;
using vexo::nyx::FourCC;

// The default factory, used when the constructor is given none. Video capturers are made and
// destroyed in pairs; audio is one shared instance, so it has no destroy call.
class SdkRtspCapturers : public RtspCapturerFactory {
 public:
  FakeVideoCapturer* createVideo(FakeVideoCapturer::Listener* listener,
                                 FourCC fourcc) override {
    return FakeVideoCapturer::Create(listener, fourcc, false);
  }
  void destroyVideo(FakeVideoCapturer* capturer) override {
    FakeVideoCapturer::Destroy(capturer);
  }
  FakeAudioCapturer* audio() override { return FakeAudioCapturer::Instance(); }
};

}  // namespace

RtspCapturerFactory* sdkRtspCapturers() {
  // Built on the first call and kept until the program ends, so the pointer stays valid for each
  // capture that holds it.
  static SdkRtspCapturers capturers;
  return &capturers;
}

MediaCaptureFromRtsp::MediaCaptureFromRtsp(bool raw,
                                           RtspCapturerFactory* capturers)
    : capturers_(capturers ? capturers : sdkRtspCapturers()),
      raw_(raw),
      codec_(raw ? kCodecRaw : kCodecH264) {
  recreateVideoCapturer();
}

MediaCaptureFromRtsp::~MediaCaptureFromRtsp() {
  active_ = false;
  if (video_)
    capturers_->destroyVideo(video_);
  video_ = nullptr;
}

// Anything but H264 and H265, the raw codec included, maps to I420.
FourCC MediaCaptureFromRtsp::fourccForCodec(int codec) {
  switch (codec) {
    case kCodecH264:
      return vexo::nyx::FOURCC_H264;
    case kCodecH265:
      return vexo::nyx::FOURCC_H265;
    default:
      return vexo::nyx::FOURCC_I420;
  }
}

// Bytes of a tightly packed I420 picture: a full Y plane and two chroma planes with halved sides,
// rounded up. 1280 x 720 gives 921600 + 2 * 640 * 360 = 1382400; 3 x 3 gives 9 + 2 * 2 * 2 = 17.
// The sides are widened before multiplying so that large ones don't overflow int. Zero or negative
// sides give 0, which the caller takes as no picture.
uint64_t MediaCaptureFromRtsp::i420Size(int width, int height) {
  if (width <= 0 || height <= 0)
    return 0;
  const uint64_t w = uint64_t(width);
  const uint64_t h = uint64_t(height);
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

// Reads codec_, so that must be set first. This object becomes the listener of the new capturer.
void MediaCaptureFromRtsp::recreateVideoCapturer() {
  if (video_)
    capturers_->destroyVideo(video_);
  video_ = capturers_->createVideo(this, fourccForCodec(codec_));
}

void MediaCaptureFromRtsp::ensureAudioCapturer() {
  if (audio_.load())
    return;
  FakeAudioCapturer* expected = nullptr;
  // When two threads get here together, the first pointer stored stays. A null from the factory
  // leaves audio_ empty, and the next call tries again.
  audio_.compare_exchange_strong(expected, capturers_->audio());
}

void MediaCaptureFromRtsp::setActive(bool on) {
  active_ = on;
  ensureAudioCapturer();
  if (FakeAudioCapturer* audio = audio_.load())
    audio->enable(on);
}

// A client gets both capturers; null takes them away from the client set last, which must still
// exist at that point.
void MediaCaptureFromRtsp::setRtspClient(vexo::nyx::RtspClient* client) {
  if (client) {
    client_ = client;
    ensureAudioCapturer();
    client_->setVideoCapturer(video_);
    client_->setAudioCapturer(audio_.load());
  } else if (client_) {
    client_->setVideoCapturer(nullptr);
    client_->setAudioCapturer(nullptr);
  }
}

bool MediaCaptureFromRtsp::onStart() {
  active_ = true;
  return true;
}

void MediaCaptureFromRtsp::onStop() {}

void MediaCaptureFromRtsp::onEncodedVideoFrame(int codec,
                                               int64_t timestamp,
                                               int width,
                                               int height,
                                               int /*flags*/,
                                               const uint8_t* data,
                                               uint32_t size) {
  if (!active_ || !data || !size || raw_ || !video_)
    return;
  // A stream may change codec midway: the same capturer is switched to the new format before the
  // frame goes in. From the H264 start, a first H265 frame sets FOURCC_H265 and later ones skip
  // this.
  if (codec != codec_) {
    codec_ = codec;
    video_->setFourFormat(fourccForCodec(codec));
  }
  video_->inputEncodedFrame(uint64_t(timestamp), width, height, data, size);
}

void MediaCaptureFromRtsp::onRawVideoFrame(int64_t timestamp,
                                           const uint8_t* data,
                                           uint32_t length,
                                           int /*strideY*/,
                                           int /*strideUV*/,
                                           int height,
                                           int width,
                                           int /*rotation*/,
                                           int /*pixelFormat*/,
                                           int /*flags*/) {
  if (!active_ || !data || !length || !raw_ || width == 0 || !video_)
    return;
  const uint64_t size = i420Size(width, height);
  // Only whole pictures: a shorter buffer would be read past its end.
  if (size == 0 || size > length || size > UINT32_MAX)
    return;
  // Passes the computed picture size, not the buffer's length, so bytes after the picture are left
  // out.
  video_->inputCapturedFrame(uint64_t(timestamp), vexo::nyx::FOURCC_I420,
                             width, height, data, uint32_t(size), 0, false);
}

void MediaCaptureFromRtsp::onAacAudioFrame(int64_t /*timestamp*/,
                                           int /*profile*/,
                                           int /*flags*/,
                                           int sampleRate,
                                           int channels,
                                           const uint8_t* data,
                                           uint32_t size) {
  if (!active_ || !data || !size)
    return;
  ensureAudioCapturer();
  FakeAudioCapturer* audio = audio_.load();
  // Accepts one to eight channels, which also keeps the sample count below positive and small.
  if (!audio || channels <= 0 || channels > 8)
    return;
  // Counts 1024 samples per channel, the usual length of an AAC frame: stereo gives 2048.
  audio->inputAACFrame(0, sampleRate, channels, data, size, channels * 1024);
}

void MediaCaptureFromRtsp::onPcmAudioFrame(int64_t timestamp,
                                           int sampleRate,
                                           int channels,
                                           const uint8_t* data,
                                           uint32_t size) {
  if (!active_ || !data || !size)
    return;
  // Audio may arrive before setActive or setRtspClient has fetched the capturer.
  ensureAudioCapturer();
  if (FakeAudioCapturer* audio = audio_.load())
    audio->inputCapturedFrame(uint64_t(timestamp), sampleRate, channels, data,
                              size);
}

void MediaCaptureFromRtsp::onStartResult(int, std::string, int, int) {}

void MediaCaptureFromRtsp::onStopResult(int, std::string) {}
