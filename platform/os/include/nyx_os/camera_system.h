#pragma once

// Cameras of the machine as the video capture module asks about them: the
// devices with their names and paths, the formats each offers (with the
// exact frame durations it can be set to), and a stream of raw samples of
// one chosen format.
//
// The process uses one camera system at a time: the real one of this
// machine (V4L2) unless a test has installed another, e.g. a
// VirtualCameraSystem.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "nyx_os_export.h"

namespace nyx_os {

// Pixel layouts a camera announces for a format.
enum class CameraSubtype {
  kI420,
  kIYUV,
  kRGB24,
  kYUY2,
  kRGB565,
  kMJPG,
  kDvsl,  // DV formats, decoded to YUY2 before they reach a sink
  kDvsd,
  kDvhd,
  kUYVY,
  kHDYC,
  kOther,
};

// The kind of header that describes a format: the plain one, or the second
// kind that also carries interlace flags.
enum class CameraHeader {
  kVideoInfo,
  kVideoInfo2,
  kOther,
};

// The header's compression code of an uncompressed RGB format.
constexpr uint32_t kCameraCompressionRgb = 0;

// A FourCC in the byte order headers store it ('Y','U','Y','2').
constexpr uint32_t CameraFourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// One format, as offered by a camera or by a sink.
struct CameraMediaType {
  bool video = true;
  CameraHeader header = CameraHeader::kVideoInfo;
  CameraSubtype subtype = CameraSubtype::kOther;
  uint32_t compression = 0;
  int32_t width = 0;
  // As the header gives it: positive for bottom-up RGB rows.
  int32_t height = 0;
  // Average time of one frame, in units of 100 ns; 0 when unknown.
  int64_t avg_frame_time = 0;
  // Bit 0: interlaced (second header kind only).
  uint32_t interlace_flags = 0;
  int32_t bit_count = 0;
  uint32_t image_size = 0;
};

// What the system tells about one camera. An empty text is a property the
// device does not have.
struct CameraDevice {
  std::string description;
  std::string friendly_name;
  // A path that stays the same for this camera across plugging, the
  // camera's unique id.
  std::string device_path;
  // For a USB camera, its vendor and product as "usb#vid_xxxx&pid_yyyy"
  // (lower-case hex), the form the capture-delay table is keyed by; empty
  // otherwise.
  std::string usb_id;
};

// Receives the raw samples of a running camera, on the camera's own thread
// (or the thread a test delivers on).
class NYX_OS_API CameraSampleSink {
 public:
  virtual ~CameraSampleSink();
  virtual void OnSample(const uint8_t* data, size_t length) = 0;
};

// One opened camera.
class NYX_OS_API Camera {
 public:
  virtual ~Camera();

  // Number of formats the camera offers; -1 when they cannot be read.
  virtual int NumberOfFormats() = 0;
  // Format |index|; false when it cannot be read.
  virtual bool GetFormat(int index, CameraMediaType* format) = 0;
  // The exact frame durations (100 ns units) format |index| can be set to,
  // which is what frame-rate control means. False when the camera cannot
  // list them; an empty list when it has none for that format.
  virtual bool GetFrameDurations(int index, std::vector<int64_t>* durations) = 0;
  // Makes |format| the one the camera delivers; false when refused.
  virtual bool SetFormat(const CameraMediaType& format) = 0;
  // The format set last (the camera's first one before any).
  virtual CameraMediaType CurrentFormat() = 0;
  // Starts delivering samples to |sink|; false when the camera refuses.
  virtual bool Start(CameraSampleSink* sink) = 0;
  // Stops delivery; when it returns, no sample is in delivery and none
  // follows.
  virtual bool Stop() = 0;
  virtual bool IsRunning() = 0;
};

// Told when cameras come and go.
class NYX_OS_API CameraObserver {
 public:
  virtual ~CameraObserver();
  virtual void OnCamerasChanged() = 0;
};

class NYX_OS_API CameraSystem {
 public:
  virtual ~CameraSystem();

  // Replaces |devices| with the cameras in the system's order. False when
  // the list cannot be read.
  virtual bool EnumerateDevices(std::vector<CameraDevice>* devices) = 0;
  // Opens the camera whose device path (or, for a camera without one, its
  // description or friendly name) equals |key|; null when there is none or
  // it cannot be opened.
  virtual std::unique_ptr<Camera> Open(const std::string& key) = 0;
  // The one observer (null: none) told of arrivals and removals.
  virtual void SetObserver(CameraObserver* observer) = 0;
};

// The camera system in use; never null.
NYX_OS_API CameraSystem* CurrentCameraSystem();
// Makes |system| the one in use (null restores the real one) and returns the
// previous one. The caller keeps ownership and must restore before deleting
// it; meant for tests.
NYX_OS_API CameraSystem* SetCameraSystem(CameraSystem* system);

}  // namespace nyx_os
