#pragma once

#include <stdint.h>

#include <vector>

#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"
#include "src/nyxbase/screenrecorder/nyxaudiocapture.h"
#include "src/nyxbase/screenrecorder/nyxaudiocodec.h"

namespace vexo {
namespace nyx {

// Records the desktop, one window or one camera with the sound of the
// microphone, the speakers or both into an MP4 file.
class NYXBASE_API INYXScreenRecorder {
 public:
  // Called on the recorder's worker threads.
  class IListener {
   public:
    virtual void onEncodedFrame(VideoCodec codec,
                                int64_t timeMs,
                                int32_t width,
                                int32_t height,
                                bool keyFrame,
                                const uint8_t* data,
                                int32_t length) = 0;
    virtual void onCapturedFrameData(int64_t timestampNs,
                                     const uint8_t* y,
                                     const uint8_t* u,
                                     const uint8_t* v,
                                     int32_t width,
                                     int32_t height,
                                     int32_t yPitch,
                                     int32_t uPitch,
                                     int32_t vPitch,
                                     int32_t rotation) = 0;
  };

  // Kinds of recorded sound.
  enum AudioType : int32_t {
    kAudioNone = 0,
    kAudioSpeakerAndMicrophone = 1,
    kAudioMicrophone = 2,
    kAudioSpeaker = 3,
  };

  static INYXScreenRecorder* create();
  static void destroy(INYXScreenRecorder* recorder);
  static int32_t getScreenWindows(std::vector<ScreenWindow>& windows);
  static int32_t getCameras(std::vector<Camera>& cameras);

  virtual int32_t reservedOperation(int32_t) { return 1004; }
  virtual int32_t setListener(IListener* listener) = 0;
  virtual int32_t setAudioListener(INYXAudioCapture::IListener* listener) = 0;
  virtual int32_t setRecorderFile(const char* name) = 0;
  virtual int32_t setAudioEncodedType(AudioCodec) { return 1004; }
  virtual int32_t setAudioInfo(uint32_t, uint8_t, uint8_t) { return 1004; }
  virtual int32_t setVideoEncodedType(VideoCodec) { return 1004; }
  virtual int32_t setVideoFrameRate(uint8_t) { return 1004; }
  virtual int32_t setFrameRate(uint8_t fps) = 0;
  virtual int32_t setBitrate(int32_t bps) = 0;
  virtual int32_t setVideoSize(int32_t width, int32_t height) = 0;
  virtual int32_t setRecordedAudio(int32_t type) = 0;
  virtual int32_t setRecordedScreen(const ScreenWindow& screen) = 0;
  virtual int32_t setRecordedCamera(const Camera& camera) = 0;
  virtual int32_t startScreenRecord() = 0;
  virtual int32_t stopScreenRecord() = 0;
  virtual int32_t pauseScreenRecord() = 0;
  virtual int32_t restoreScreenRecord() = 0;
  virtual bool isRecording() = 0;

 protected:
  INYXScreenRecorder() = default;
  INYXScreenRecorder(const INYXScreenRecorder&) = default;
  INYXScreenRecorder& operator=(const INYXScreenRecorder&) = default;
  virtual ~INYXScreenRecorder() {}
};

}  // namespace nyx
}  // namespace vexo
