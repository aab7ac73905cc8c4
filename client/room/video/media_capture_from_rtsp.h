#pragma once

// Turns an RTSP stream into a camera and a microphone of the meeting: it
// owns an application-fed video capturer that the video page publishes as
// the RTSP camera, and drives the process-wide application-fed audio
// capturer that the audio page uses as the RTSP microphone. The frame
// operations convert the stream's frames into the capturers' inputs; they
// pass nothing on until the published capturer has started (or setActive).
//
// Threads: the capturer's start and stop notices and the RTSP client's
// notices arrive on the SDK's main thread, the frames on the thread that
// reads the stream, everything else on the GUI thread. The capturers lock
// their own state; the active flag is the only state shared here.

#include <stdint.h>

#include <atomic>
#include <string>

#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_fourcc.h"
#include "nyx/nyx_rtsp_client.h"

// Where the source gets its capturers: the SDK's, or a test's doubles.
class RtspCapturerFactory {
 public:
  virtual ~RtspCapturerFactory() = default;
  virtual vexo::nyx::FakeVideoCapturer* createVideo(
      vexo::nyx::FakeVideoCapturer::Listener* listener,
      vexo::nyx::FourCC fourcc) = 0;
  virtual void destroyVideo(vexo::nyx::FakeVideoCapturer* capturer) = 0;
  // The process-wide audio capturer.
  virtual vexo::nyx::FakeAudioCapturer* audio() = 0;
};

// The SDK's capturers.
RtspCapturerFactory* sdkRtspCapturers();

class MediaCaptureFromRtsp : public vexo::nyx::FakeVideoCapturer::Listener,
                             public vexo::nyx::RtspClient::IListenerStatus {
 public:
  // Codec numbers of the stream.
  static constexpr int kCodecH264 = 1;
  static constexpr int kCodecH265 = 3;
  static constexpr int kCodecRaw = 4;

  // |raw|: the stream arrives as decoded I420 pictures.
  explicit MediaCaptureFromRtsp(bool raw,
                                RtspCapturerFactory* capturers = nullptr);
  virtual ~MediaCaptureFromRtsp();

  MediaCaptureFromRtsp(const MediaCaptureFromRtsp&) = delete;
  MediaCaptureFromRtsp& operator=(const MediaCaptureFromRtsp&) = delete;

  static vexo::nyx::FourCC fourccForCodec(int codec);
  // Bytes of an I420 picture: the full luma plane and two chroma planes of
  // half the size rounded up (0 for a size that is not positive).
  static uint64_t i420Size(int width, int height);

  void recreateVideoCapturer();
  vexo::nyx::FakeVideoCapturer* getVideoCapturer() const { return video_; }
  vexo::nyx::FakeAudioCapturer* getAudioCapturer() const { return audio_; }
  bool isRaw() const { return raw_; }
  int getCodec() const { return codec_; }
  bool isActive() const { return active_; }

  void ensureAudioCapturer();
  // Starts (true) or stops the flow of frames and the RTSP microphone.
  void setActive(bool on);
  // Gives |client| this source's capturers, so its pictures and sound reach
  // them; none: a remembered client stops feeding them, and stays
  // remembered. The client's status listener is the video page's: the
  // page publishes the camera on the start result.
  void setRtspClient(vexo::nyx::RtspClient* client);
  vexo::nyx::RtspClient* rtspClient() const { return client_; }

  // The published capturer starts: frames flow from now on.
  bool onStart() override;
  void onStop() override;

  // One encoded access unit; |codec| 1 H.264, 3 H.265.
  virtual void onEncodedVideoFrame(int codec,
                                   int64_t timestamp,
                                   int width,
                                   int height,
                                   int flags,
                                   const uint8_t* data,
                                   uint32_t size);
  // One decoded I420 picture of |length| bytes; a picture shorter than its
  // size says is dropped.
  virtual void onRawVideoFrame(int64_t timestamp,
                               const uint8_t* data,
                               uint32_t length,
                               int strideY,
                               int strideUV,
                               int height,
                               int width,
                               int rotation,
                               int pixelFormat,
                               int flags);
  // One AAC frame of 1024 samples per channel.
  virtual void onAacAudioFrame(int64_t timestamp,
                               int profile,
                               int flags,
                               int sampleRate,
                               int channels,
                               const uint8_t* data,
                               uint32_t size);
  virtual void onPcmAudioFrame(int64_t timestamp,
                               int sampleRate,
                               int channels,
                               const uint8_t* data,
                               uint32_t size);

  // The RTSP client's notices; the source does not follow them.
  void onStartResult(int result,
                     std::string message,
                     int width,
                     int height) override;
  void onStopResult(int result, std::string message) override;

 private:
  RtspCapturerFactory* const capturers_;
  vexo::nyx::FakeVideoCapturer* video_ = nullptr;
  // Taken on first use, from the GUI or the stream's thread.
  std::atomic<vexo::nyx::FakeAudioCapturer*> audio_{nullptr};
  std::atomic<bool> active_{false};
  const bool raw_;
  vexo::nyx::RtspClient* client_ = nullptr;
  int codec_;
};
