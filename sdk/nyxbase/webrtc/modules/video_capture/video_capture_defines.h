#pragma once

// Records and callbacks shared by the camera listing and the capture module.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {

// Longest camera unique id, in bytes.
constexpr int kVideoCaptureUniqueNameLength = 1024;
// Longest product id, in bytes.
constexpr int kVideoCaptureProductIdLength = 128;
// Capture delay when the camera is not in the delay table, and the largest
// one ever reported.
constexpr int kDefaultCaptureDelay = 120;
constexpr int kMaxCaptureDelay = 270;

// "No codec": raw frames.
constexpr int32_t kVideoCodecNone = 8;

// One camera format.
struct VideoCaptureCapability {
  int32_t width = 0;
  // As the camera's header gives it (negative: bottom-up rows).
  int32_t height = 0;
  int32_t maxFPS = 0;
  int32_t expectedCaptureDelay = 0;
  RawVideoType rawType = kVideoUnknown;
  int32_t codecType = kVideoCodecNone;
  bool interlaced = false;

  // Equal in everything but the expected delay, which does not change what
  // the camera is asked for.
  bool SameRequest(const VideoCaptureCapability& other) const {
    return width == other.width && height == other.height &&
           maxFPS == other.maxFPS && rawType == other.rawType &&
           codecType == other.codecType && interlaced == other.interlaced;
  }
};

// Frames and delay changes of a capture module.
class VideoCaptureDataCallback {
 public:
  virtual void OnIncomingCapturedFrame(int32_t id,
                                       const VideoFrame& videoFrame) = 0;
  virtual void OnCaptureDelayChanged(int32_t id, int32_t delay) = 0;

 protected:
  virtual ~VideoCaptureDataCallback() {}
};

// Reports of a capture module: the measured frame rate, and the no-picture
// alarm (0 raised, 1 cleared).
enum VideoCaptureAlarm { Raised = 0, Cleared = 1 };

class VideoCaptureFeedBack {
 public:
  virtual void OnCaptureFrameRate(int32_t id, uint32_t frameRate) = 0;
  virtual void OnNoPictureAlarm(int32_t id, VideoCaptureAlarm alarm) = 0;

 protected:
  virtual ~VideoCaptureFeedBack() {}
};

// The intake of raw samples.
class VideoCaptureExternal {
 public:
  virtual int32_t IncomingFrame(uint8_t* videoFrame,
                                size_t videoFrameLength,
                                const VideoCaptureCapability& frameInfo,
                                int64_t captureTime = 0) = 0;

 protected:
  virtual ~VideoCaptureExternal() {}
};

}  // namespace webrtc
