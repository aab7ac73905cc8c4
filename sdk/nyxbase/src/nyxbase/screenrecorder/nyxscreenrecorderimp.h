#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>

#include "src/nyxbase/screenrecorder/nyxscreenrecorder.h"
#include "src/nyxbase/screenrecorder/nyxvideocapture.h"
#include "src/nyxbase/screenrecorder/nyxvideoencoder.h"
#include "webrtc/base/criticalsection.h"

class MediaFile;

namespace rtcimp {

// What a recorder is made of: its three parts with the functions that
// destroy them, and how it makes and frees its files.
struct NYXScreenRecorderParts {
  vexo::nyx::INYXAudioCapture* audioCapture = nullptr;
  void (*destroyAudioCapture)(vexo::nyx::INYXAudioCapture*) = nullptr;
  vexo::nyx::INYXVideoCapture* videoCapture = nullptr;
  void (*destroyVideoCapture)(vexo::nyx::INYXVideoCapture*) = nullptr;
  vexo::nyx::INYXVideoEncoder* videoEncoder = nullptr;
  void (*destroyVideoEncoder)(vexo::nyx::INYXVideoEncoder*) = nullptr;
  std::function<MediaFile*(const char* name)> createFile;
  std::function<void(MediaFile*)> destroyFile;

  // An MP4 file with H.264 video and PCM sound that the writer encodes to
  // AAC; recbox never overwrites an earlier file of the same name.
  static MediaFile* CreateMp4File(const char* name);
  static void DestroyFile(MediaFile* file);
  // A ".mp3" name asks for the sound alone.
  static bool IsSoundOnlyName(const std::string& name);
};

class NYXScreenRecorderImp : public vexo::nyx::INYXScreenRecorder,
                             public vexo::nyx::INYXAudioCapture::IListener,
                             public vexo::nyx::INYXVideoCapture::IListener,
                             public vexo::nyx::INYXVideoEncoder::IListener {
 public:
  // Takes the parts (all three set) and makes itself their listener.
  explicit NYXScreenRecorderImp(const NYXScreenRecorderParts& parts);
  ~NYXScreenRecorderImp() override;

  int32_t setListener(INYXScreenRecorder::IListener* listener) override;
  int32_t setAudioListener(
      vexo::nyx::INYXAudioCapture::IListener* listener) override;
  int32_t setRecorderFile(const char* name) override;
  int32_t setAudioInfo(uint32_t, uint8_t, uint8_t) override { return 1004; }
  int32_t setVideoEncodedType(vexo::nyx::VideoCodec) override { return 1004; }
  int32_t setVideoFrameRate(uint8_t) override { return 1004; }
  int32_t setFrameRate(uint8_t fps) override;
  int32_t setBitrate(int32_t bps) override;
  int32_t setVideoSize(int32_t width, int32_t height) override;
  int32_t setRecordedAudio(int32_t type) override;
  int32_t setRecordedScreen(const vexo::nyx::ScreenWindow& screen) override;
  int32_t setRecordedCamera(const vexo::nyx::Camera& camera) override;
  int32_t startScreenRecord() override;
  int32_t stopScreenRecord() override;
  int32_t pauseScreenRecord() override;
  int32_t restoreScreenRecord() override;
  bool isRecording() override;

  // vexo::nyx::INYXAudioCapture::IListener
  void onCapturedAudio(uint64_t timestamp,
                       int sampleRate,
                       int channels,
                       const int16_t* data,
                       uint32_t length) override;
  // vexo::nyx::INYXVideoCapture::IListener
  void onCapturedFrame(const cricket::VideoFrame* frame) override;
  void onCapturedFrameData(int64_t timestampNs,
                           const uint8_t* y,
                           const uint8_t* u,
                           const uint8_t* v,
                           int32_t width,
                           int32_t height,
                           int32_t yPitch,
                           int32_t uPitch,
                           int32_t vPitch,
                           int32_t rotation) override;
  // vexo::nyx::INYXVideoEncoder::IListener
  void onEncodedFrame(vexo::nyx::VideoCodec codec,
                      int64_t timeMs,
                      int32_t width,
                      int32_t height,
                      bool keyFrame,
                      const uint8_t* data,
                      int32_t length) override;

 private:
  int32_t createRecorderFile(const std::string& name);
  // The speaker and microphone pair of a kind of sound; false for none.
  bool MixOf(int32_t type, bool* speaker, bool* microphone) const;
  // Under |lock_|: a write the file refused closes it, as nothing after it
  // could be played; the recording then no longer reports itself running.
  void WriteFailedLocked(const char* what);
  void CloseFileLocked();

  NYXScreenRecorderParts parts_;
  vexo::nyx::INYXAudioCapture* audioCapture_;
  vexo::nyx::INYXVideoCapture* videoCapture_;
  vexo::nyx::INYXVideoEncoder* videoEncoder_;
  INYXScreenRecorder::IListener* listener_ = nullptr;
  vexo::nyx::INYXAudioCapture::IListener* audioListener_ = nullptr;
  rtc::CriticalSection lock_;
  MediaFile* mediaFile_ = nullptr;
  // Under lock_: the file takes sound only, so pictures of a chosen screen
  // or camera go to the listener but never to the file.
  bool soundOnlyFile_ = false;
  std::string fileName_;
  std::atomic<bool> recording_{false};
  // The parts were started and not yet stopped (also after a write failure
  // ended the recording).
  bool partsStarted_ = false;
  int32_t audioType_ = kAudioSpeakerAndMicrophone;
  vexo::nyx::ScreenWindow source_;
  uint32_t sampleRate_ = 16000;
  uint8_t channels_ = 1;
  uint8_t bitsPerSample_ = 16;
  uint8_t frameRate_ = 15;
  int32_t bitrate_ = 1024000;
  int32_t width_ = 1920;
  int32_t height_ = 1080;
};

}  // namespace rtcimp
