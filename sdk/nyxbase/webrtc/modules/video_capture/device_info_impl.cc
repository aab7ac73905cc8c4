/*
 * Answers questions about one camera's formats from a cached list, which CreateCapabilityMap
 * refills when another camera is asked for. The lookups go through LockFor, which on success
 * returns with the shared lock held; the lookup reads the list and must release the lock on each
 * way out. GetBestMatchedCapability ranks formats by height, then width, then frame rate, then
 * pixel type. GetExpectedCaptureDelay uses no member state and applies the same closeness rule to
 * a table of delays.
 */
#include "webrtc/modules/video_capture/device_info_impl.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {
namespace videocapturemodule {

// A slot is width, height and delay in milliseconds. The product id must be written as
// GetProductId returns it, in the same case, or the entry is not found.
const DelayValues kCameraDelays[kNoOfCameraDelays] = {
    {"Microsoft LifeCam Cinema",
     "usb#vid_045e&pid_075d",
     {{640, 480, 125},
      {640, 360, 117},
      {424, 240, 111},
      {352, 288, 111},
      {320, 240, 116},
      {176, 144, 101},
      {160, 120, 109},
      {1280, 720, 166},
      {960, 544, 126},
      {800, 448, 120},
      {800, 600, 127}}},
};

namespace {

// Whether a candidate difference |d| beats the running best difference |b|:
// at or above the target and no further than the best, or closer from below
// while the best is below.
bool Closer(int32_t d, int32_t b) {
  // With a target of 480 and a best of 240, b is -240: 720 gives d = 240 and wins, 1080 gives 600
  // and loses. Once the best is at or above the target, nothing below the target wins. Equal
  // differences also return true, so callers compare d with b to tell a tie from a gain.
  return (d >= 0 && d <= abs(b)) || (b < 0 && d >= b);
}

}  // namespace

DeviceInfoImpl::DeviceInfoImpl(int32_t id)
    : _id(id), _apiLock(RWLockWrapper::CreateRWLock()) {}

DeviceInfoImpl::~DeviceInfoImpl() {
  WriteLockScoped lock(*_apiLock);
  _lastUsedDeviceName.clear();
}

// Returns the number of formats with the shared lock held, or -1 with no lock held. |id| must not
// be null.
int32_t DeviceInfoImpl::LockFor(const char* id) {
  const size_t length = strlen(id);
  _apiLock->AcquireLockShared();
  // Same camera: same length and equal ignoring case over that length.
  if (_haveLastUsedDevice && length == _lastUsedDeviceName.size() &&
      strncasecmp(_lastUsedDeviceName.c_str(), id, length) == 0)
    return static_cast<int32_t>(_captureCapabilities.size());
  // The shared hold is given up first; keeping it while waiting for the exclusive lock would make
  // this thread wait for itself.
  _apiLock->ReleaseLockShared();
  _apiLock->AcquireLockExclusive();
  // The list is about to change: until a rebuild completes it names no
  // camera, so a failed rebuild never leaves it under another camera's id.
  _haveLastUsedDevice = false;
  _lastUsedDeviceName.clear();
  const int32_t result = CreateCapabilityMap(id);
  _apiLock->ReleaseLockExclusive();
  if (result < 0)
    return -1;
  _apiLock->AcquireLockShared();
  return result;
}

int32_t DeviceInfoImpl::NumberOfCapabilities(const char* deviceUniqueIdUTF8) {
  if (!deviceUniqueIdUTF8)
    return -1;
  const int32_t result = LockFor(deviceUniqueIdUTF8);
  if (result < 0)
    return -1;
  // Gives back the shared hold that LockFor left; the count was already copied.
  _apiLock->ReleaseLockShared();
  return result;
}

int32_t DeviceInfoImpl::GetCapability(const char* deviceUniqueIdUTF8,
                                      uint32_t deviceCapabilityNumber,
                                      VideoCaptureCapability& capability) {
  if (!deviceUniqueIdUTF8)
    return -1;
  if (LockFor(deviceUniqueIdUTF8) < 0)
    return -1;
  if (deviceCapabilityNumber >= _captureCapabilities.size()) {
    LogMessage("video_capture\\device_info_impl", __LINE__, rtc::LS_ERROR)
            .stream()
        << "Invalid deviceCapabilityNumber " << deviceCapabilityNumber
        << ">= number of capabilities (" << _captureCapabilities.size()
        << ").";
    _apiLock->ReleaseLockShared();
    return -1;
  }
  capability = _captureCapabilities[deviceCapabilityNumber];
  _apiLock->ReleaseLockShared();
  return 0;
}

int32_t DeviceInfoImpl::GetOrientation(const char*,
                                       VideoRotation& orientation) {
  // The caller gets a defined rotation even though the call reports failure.
  orientation = kVideoRotation_0;
  return -1;
}

int32_t DeviceInfoImpl::GetBestMatchedCapability(
    const char* deviceUniqueIdUTF8,
    const VideoCaptureCapability& requested,
    VideoCaptureCapability& resulting) {
  if (!deviceUniqueIdUTF8)
    return -1;
  if (LockFor(deviceUniqueIdUTF8) < 0)
    return -1;

  // The running best starts at 0x0 and 0 fps, so for a request of height 480 bH begins at -480 and
  // a first format of 240 (dH = -240) is taken.
  int32_t bestWidth = 0;
  int32_t bestHeight = 0;
  int32_t bestFrameRate = 0;
  RawVideoType bestRawType = kVideoUnknown;
  int32_t bestCodecType = kVideoCodecNone;
  int32_t bestIndex = -1;

  const int32_t count = static_cast<int32_t>(_captureCapabilities.size());
  for (int32_t i = 0; i < count; ++i) {
    const VideoCaptureCapability& c = _captureCapabilities[i];
    const int32_t dW = c.width - requested.width;
    const int32_t dH = c.height - requested.height;
    const int32_t dF = c.maxFPS - requested.maxFPS;
    const int32_t bW = bestWidth - requested.width;
    const int32_t bH = bestHeight - requested.height;
    const int32_t bF = bestFrameRate - requested.maxFPS;

    // Height is judged first: a worse height drops the format however well its width or rate fits.
    if (!Closer(dH, bH))
      continue;
    bool take = false;
    if (dH != bH) {
      take = true;  // better in height
    } else {
      if (!Closer(dW, bW))
        continue;
      if (dW != bW) {
        take = true;  // better in width
      } else {
        // The frame rate counts only up to the request.
        if (!((dF >= 0 && dF <= bF) || (bF < 0 && dF >= bF)))
          continue;
        // For a request of 30 fps and a best of 15, bF is -15 and a format with 30 is taken. Once
        // the best meets the request, another rate no longer replaces it; a tie, or a rate nearer
        // to the request from above, goes on to the pixel type.
        if (dF != bF && bF < 0) {
          take = true;  // better in frame rate
        } else {
          // Same size and rate: a better pixel type or codec only moves the
          // index; the running size and rate stay.
          if (bestRawType != requested.rawType &&
              requested.rawType != kVideoUnknown &&
              (c.rawType == requested.rawType || c.rawType == kVideoI420 ||
               c.rawType == kVideoYUY2 || c.rawType == kVideoYV12)) {
            // I420, YUY2 and YV12 are accepted in place of the requested type. Once the requested
            // type is held, this step moves the index no more.
            bestCodecType = c.codecType;
            bestRawType = c.rawType;
            bestIndex = i;
          }
          if (c.height == requested.height && c.width == requested.width &&
              c.maxFPS >= requested.maxFPS &&
              c.codecType == requested.codecType &&
              bestCodecType != requested.codecType) {
            bestCodecType = c.codecType;
            bestIndex = i;
          }
        }
      }
    }
    // A format in another codec does not become the running best, however well its size fits.
    if (take && c.codecType == requested.codecType) {
      bestWidth = c.width;
      bestHeight = c.height;
      bestFrameRate = c.maxFPS;
      bestCodecType = c.codecType;
      bestRawType = c.rawType;
      bestIndex = i;
    }
  }

  LogMessage("video_capture\\device_info_impl", __LINE__, rtc::LS_VERBOSE)
          .stream()
      << "Best camera format: " << bestWidth << "x" << bestHeight << "@"
      << bestFrameRate << "fps, color format: " << bestRawType;

  if (bestIndex < 0) {
    _apiLock->ReleaseLockShared();
    return -1;
  }
  // A copy, so it outlasts the lock and later rebuilds. On failure |resulting| is left as it was.
  resulting = _captureCapabilities[bestIndex];
  _apiLock->ReleaseLockShared();
  return bestIndex;
}

int32_t DeviceInfoImpl::GetExpectedCaptureDelay(
    const DelayValues delayValues[],
    uint32_t sizeOfDelayValues,
    const char* productId,
    uint32_t width,
    uint32_t height) {
  int32_t bestDelay = kDefaultCaptureDelay;
  for (uint32_t device = 0; device < sizeOfDelayValues; ++device) {
    const DelayValues& entry = delayValues[device];
    // Compares whole ids, not prefixes, and case counts.
    if (!entry.productId || !productId ||
        strncmp(productId, entry.productId, kVideoCaptureProductIdLength) !=
            0)
      continue;
    int32_t bestWidth = 0;
    int32_t bestHeight = 0;
    for (int i = 0; i < kNoOfDelayValues; ++i) {
      const DelayValue& slot = entry.delayValues[i];
      const int32_t dH = slot.height - static_cast<int32_t>(height);
      const int32_t dW = slot.width - static_cast<int32_t>(width);
      const int32_t bH = bestHeight - static_cast<int32_t>(height);
      const int32_t bW = bestWidth - static_cast<int32_t>(width);
      if (!Closer(dH, bH))
        continue;
      // Only a gain replaces the best: a better height, or at equal height a better width. For
      // 1920x1080 the heights in kCameraDelays all lie below, so 720 is the nearest and its 166 ms
      // are used.
      if (dH != bH || (Closer(dW, bW) && dW != bW)) {
        bestWidth = slot.width;
        bestHeight = slot.height;
        bestDelay = slot.delay;
      }
    }
    // The first entry with this product id settles the search; without one the default delay
    // stays.
    break;
  }
  if (bestDelay > kMaxCaptureDelay) {
    LogMessage(__FILE__, __LINE__, rtc::LS_WARNING).stream()
        << "Expected capture delay (" << bestDelay << " ms) too high, using "
        << kMaxCaptureDelay << " ms.";
    bestDelay = kMaxCaptureDelay;
  }
  return bestDelay;
}

}  // namespace videocapturemodule
}  // namespace webrtc
