#pragma once

// The screen recorder's picture source: a whole screen, one window or one
// camera, captured on a thread of its own, brought to the requested size
// and handed to a listener both as a media-stack frame and as I420 planes.
// Also lists what can be captured.

#include <stdint.h>

#include <vector>

#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace cricket {
class VideoFrame;
}  // namespace cricket

namespace vexo {
namespace nyx {

class NYXBASE_API INYXVideoCapture {
 public:
  // Called on the capture's delivery thread. The frame and the planes
  // belong to the capture and are valid only during the call.
  class IListener {
   public:
    virtual void onCapturedFrame(const cricket::VideoFrame* frame);
    virtual void onCapturedFrameData(int64_t timeStamp,
                                     const uint8_t* y,
                                     const uint8_t* u,
                                     const uint8_t* v,
                                     int32_t width,
                                     int32_t height,
                                     int32_t yPitch,
                                     int32_t uPitch,
                                     int32_t vPitch,
                                     int32_t rotation) = 0;

   protected:
    ~IListener() = default;
  };

  static INYXVideoCapture* create();
  static void destroy(INYXVideoCapture* capture);

  // Screens first ("Desktop_primary", "Desktop_1", ...), then windows;
  // appended to |list|.
  static int32_t getScreenWnds(std::vector<ScreenWindow>& list);
  // Cameras by name; appended to |list|.
  static int32_t getCameras(std::vector<Camera>& list);

  virtual int32_t setListener(IListener* listener) = 0;
  virtual int32_t setFrameRate(uint8_t frameRate) = 0;
  virtual int32_t setVideoSize(int32_t width, int32_t height) = 0;
  // A Camera is passed the same way: the id is what selects the source.
  virtual int32_t setDevice(const ScreenWindow& device) = 0;
  virtual int32_t start() = 0;
  virtual int32_t pause(bool paused) = 0;
  virtual int32_t stop() = 0;
  virtual bool isStarted() = 0;

 protected:
  virtual ~INYXVideoCapture() = default;
};

}  // namespace nyx
}  // namespace vexo
