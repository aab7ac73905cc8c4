#pragma once

// Plain records that cross the SDK's programming interface: device records,
// statistics records and window handles. All are copyable values.

#include <stdint.h>

#include <string>
#include <type_traits>

#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

enum DeviceStatus : int32_t {
  ds_none = 0,
  ds_ready = 1,
  ds_published = 2,
  ds_muted = 3,
};

// Device records. The device lists fill them; the engine and the
// application exchange them by value.
struct Device {
  std::string id;
  std::string name;
  DeviceStatus status = ds_none;
};

struct Microphone : Device {};
struct Speaker : Device {};

struct VideoDevice : Device {
  int32_t level = 0;
  std::string description;
  VideoDeviceOptions deviceOptions;
  PublishVideoOptions publishOptions;
};

// |type| of a camera: 0 unknown, 1 front, 2 back.
struct Camera : VideoDevice {
  int32_t type = 0;
};

// |type| of a screen window: 1 a whole screen, 2 an application window.
struct ScreenWindow : VideoDevice {
  int32_t type = 0;
};

static_assert(sizeof(Microphone) == sizeof(Device) &&
                  sizeof(Speaker) == sizeof(Device),
              "the audio device records are exactly a Device");

// Statistics of a network path, filled by the statistics collector once per
// measuring period. Rates are per period, the 64-bit counters cumulative.
struct NYXBASE_API NetworkStats {
  NetworkStats();
  // Zeroes every field.
  virtual void reset();

  int32_t recvBitrate;   // Bits per second.
  int32_t sendBitrate;   // Bits per second.
  int32_t lostRate;      // Percent of received + sent + lost packets.
  int32_t recvLostRate;  // Percent of received + receive-side lost.
  int32_t sendLostRate;  // Percent of sent + send-side lost.
  int64_t recvBytes;
  int64_t sendBytes;
  int64_t lostPackets;
  int64_t recvLostPackets;
  int64_t sendLostPackets;
  int64_t recvPackets;
  int64_t sendPackets;
};

// A room's statistics with its active connection.
struct NYXBASE_API RoomStats : NetworkStats {
  RoomStats();
  void reset() override;

  int32_t recvBandwidth;  // Available bandwidth, bits per second.
  int32_t sendBandwidth;
  std::string localAddress;  // Of the connection in use.
  std::string remoteAddress;
  std::string transportType;
};

// The statistics of one medium.
struct NYXBASE_API MediaStats : NetworkStats {
  MediaStats();
  void reset() override;

  std::string mediaType;  // "audio" or "video".
  std::string codecName;
  int32_t inputLevel;   // Of sent audio.
  int32_t outputLevel;  // Of received audio.
  int32_t frameWidth;   // Sent, else received.
  int32_t frameHeight;
  int32_t frameRate;
  int32_t codecFrameRate;  // Decoded, else input, else output.
  int32_t nacksSent;       // Counters.
  int32_t nacksReceived;
  int32_t avgDelayMs;  // Of the records of an aggregate.
  int32_t delayMs;     // Current; the largest in an aggregate.
};

// One-line text forms for the statistics log: at most 255 characters for
// the network part, 511 for the room and media lines.
NYXBASE_API std::string toString(const NetworkStats& stats);
NYXBASE_API std::string toString(const RoomStats& stats);
NYXBASE_API std::string toString(const MediaStats& stats);

// A native window handle: pointer-sized, 0 for no window.
typedef uintptr_t NativeWindowHandle;

class WindowId {
 public:
  WindowId() : id_(0) {}
  explicit WindowId(NativeWindowHandle id) : id_(id) {}

  NativeWindowHandle id() const { return id_; }
  bool IsValid() const { return id_ != 0; }

 private:
  NativeWindowHandle id_;
};

// A desktop: a monitor handle and a number that is -1 when no desktop is
// set.
class DesktopId {
 public:
  DesktopId() : handle_(0), id_(-1) {}
  DesktopId(NativeWindowHandle handle, int32_t id) : handle_(handle), id_(id) {}

  NativeWindowHandle handle() const { return handle_; }
  int32_t id() const { return id_; }
  bool IsValid() const { return id_ != -1; }

 private:
  NativeWindowHandle handle_;
  int32_t id_;
};

static_assert(sizeof(WindowId) == sizeof(void*),
              "a WindowId is one pointer-sized handle");
static_assert(std::is_trivially_copyable<WindowId>::value &&
                  std::is_trivially_copyable<DesktopId>::value,
              "window handles are copied by value");

}  // namespace nyx
}  // namespace vexo
