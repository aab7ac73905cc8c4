#pragma once

// The part of the camera listing every platform shares: the format list of
// one camera at a time, rebuilt when another camera is asked about, and the
// choice of the format closest to a request.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/video_capture/video_capture.h"
#include "webrtc/modules/video_capture/video_capture_delay.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {
namespace videocapturemodule {

class DeviceInfoImpl : public VideoCaptureModule::DeviceInfo {
 public:
  explicit DeviceInfoImpl(int32_t id);
  ~DeviceInfoImpl() override;

  int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) override;
  int32_t GetCapability(const char* deviceUniqueIdUTF8,
                        uint32_t deviceCapabilityNumber,
                        VideoCaptureCapability& capability) override;
  int32_t GetOrientation(const char* deviceUniqueIdUTF8,
                         VideoRotation& orientation) override;
  int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8,
                                   const VideoCaptureCapability& requested,
                                   VideoCaptureCapability& resulting) override;

  virtual int32_t Init() = 0;

  // The delay of the slot closest to width x height (the closest height at
  // or above, else the largest below, then likewise the width) in the table
  // entry of |productId|; 120 without an entry, at most 270.
  static int32_t GetExpectedCaptureDelay(const DelayValues delayValues[],
                                         uint32_t sizeOfDelayValues,
                                         const char* productId,
                                         uint32_t width,
                                         uint32_t height);

 protected:
  // Rebuilds the format list for |deviceUniqueIdUTF8|; called with the lock
  // held exclusively. The number of formats or -1.
  virtual int32_t CreateCapabilityMap(const char* deviceUniqueIdUTF8) = 0;

  // Takes the lock shared with the list describing |id|, rebuilding it
  // first when it describes another camera. The rebuild's result (or the
  // list's size) with the lock held, or -1 with no lock held.
  int32_t LockFor(const char* id);

  const int32_t _id;
  std::vector<VideoCaptureCapability> _captureCapabilities;
  std::unique_ptr<RWLockWrapper> _apiLock;
  // The camera the list describes; empty before the first rebuild.
  std::string _lastUsedDeviceName;
  bool _haveLastUsedDevice = false;
};

}  // namespace videocapturemodule
}  // namespace webrtc
