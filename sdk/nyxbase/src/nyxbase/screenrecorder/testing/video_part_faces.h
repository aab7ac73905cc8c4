#pragma once

// The faces of the screen recorder's video parts (screen capture and video
// encoder) as the recorder calls them. They stand in until the parts
// themselves are in the tree; the recorder includes nothing else of them.

#include <stdint.h>

#include <vector>

#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace cricket {
class VideoFrame;
}

namespace vexo {
namespace nyx {

class NYXBASE_API INYXVideoCapture {
 public:
  class IListener {
   public:
    virtual void onCapturedFrame(const cricket::VideoFrame*) {}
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

  static INYXVideoCapture* create();
  static void destroy(INYXVideoCapture* capture);
  static int32_t getScreenWnds(std::vector<ScreenWindow>& windows);
  static int32_t getCameras(std::vector<Camera>& cameras);

  virtual int32_t setListener(IListener* listener) = 0;
  virtual int32_t setFrameRate(uint8_t fps) = 0;
  virtual int32_t setVideoSize(int32_t width, int32_t height) = 0;
  virtual int32_t setDevice(const ScreenWindow& device) = 0;
  virtual int32_t start() = 0;
  virtual int32_t pause(bool paused) = 0;
  virtual int32_t stop() = 0;
  virtual bool isStarted() = 0;

 protected:
  INYXVideoCapture() = default;
  INYXVideoCapture(const INYXVideoCapture&) = default;
  INYXVideoCapture& operator=(const INYXVideoCapture&) = default;
  virtual ~INYXVideoCapture() {}
};

class NYXBASE_API INYXVideoEncoder {
 public:
  class IListener {
   public:
    virtual void onEncodedFrame(VideoCodec codec,
                                int64_t timeMs,
                                int32_t width,
                                int32_t height,
                                bool keyFrame,
                                const uint8_t* data,
                                int32_t length) = 0;
  };

  static INYXVideoEncoder* create();
  static void destroy(INYXVideoEncoder* encoder);

  virtual int32_t setListener(IListener* listener) = 0;
  virtual int32_t setBitrate(int32_t bps) = 0;
  virtual int32_t setFrameRate(uint8_t fps) = 0;
  virtual int32_t setVideoCodec(VideoCodec codec) = 0;
  virtual int32_t inputFrame(const cricket::VideoFrame* frame) = 0;
  virtual int32_t inputFrameData(int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t) = 0;
  virtual int32_t pause(bool paused) = 0;
  virtual int32_t start() = 0;
  virtual int32_t stop() = 0;

 protected:
  INYXVideoEncoder() = default;
  INYXVideoEncoder(const INYXVideoEncoder&) = default;
  INYXVideoEncoder& operator=(const INYXVideoEncoder&) = default;
  virtual ~INYXVideoEncoder() {}
};

}  // namespace nyx
}  // namespace vexo
