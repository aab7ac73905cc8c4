/*
 * Lists the cameras of the platform's camera system and builds the format list of one camera for
 * the lookups in DeviceInfoImpl. Names and ids come from a new enumeration at each call, so a
 * device number holds only while the system's list stays as it is. CreateCapabilityMap opens a
 * camera by its id, settles on one header kind and fills two lists in step, one of which also
 * records where a format sits in the camera's own list. The base class calls it with the exclusive
 * lock held, so it takes no lock itself; GetWindowsCapability reads the result under the shared
 * lock.
 */
#include "webrtc/modules/video_capture/device_info_ds.h"

#include <string.h>
#include <strings.h>

#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {
namespace videocapturemodule {

namespace {

const char kAdapterPrefix[] = "Google Camera Adapter";
// The length of the prefix without its terminator; the two must change together.
constexpr size_t kAdapterPrefixLength = 21;
constexpr size_t kMaxFilterName = 256;

// The description wins over the friendly name. GetDeviceFilter builds the key of a camera without
// a path in the same order, so that ids from GetDeviceName match it.
std::string NameOf(const nyx_os::CameraDevice& device) {
  return device.description.empty() ? device.friendly_name
                                    : device.description;
}

// Copies |text| into |buffer| of |length| bytes, cut to fit, terminated.
void CopyBounded(const std::string& text, char* buffer, uint32_t length) {
  if (!buffer || length == 0)
    return;
  // |length| is at least 1 here, so the unsigned length - 1 cannot wrap. A text of 9 bytes and a
  // buffer of 8 give n = 7, which leaves the last byte for the terminator.
  const size_t n = text.size() < length - 1 ? text.size() : length - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The product id of a camera: from a Windows-form path, else the USB ids
// the system read for it.
void ProductIdOf(const nyx_os::CameraDevice& device,
                 char* buffer,
                 uint32_t length) {
  if (!buffer || length == 0)
    return;
  // A Windows-form path decides alone: when it yields no id the buffer stays empty and usb_id is
  // not tried.
  if (device.device_path.find("\\\\?\\") != std::string::npos) {
    DeviceInfoDS::GetProductId(device.device_path.c_str(), buffer, length);
    return;
  }
  buffer[0] = '\0';
  // An id that does not fit whole is dropped rather than cut, since the delay table is matched on
  // the whole id.
  if (!device.usb_id.empty() &&
      device.usb_id.size() <= kVideoCaptureProductIdLength &&
      device.usb_id.size() < length)
    CopyBounded(device.usb_id, buffer, length);
}

// |known| marks a subtype without a raw type; CreateCapabilityMap drops such a format from both
// lists.
RawVideoType RawTypeOf(nyx_os::CameraSubtype subtype, bool* known) {
  *known = true;
  switch (subtype) {
    case nyx_os::CameraSubtype::kI420:
      return kVideoI420;
    case nyx_os::CameraSubtype::kIYUV:
      return kVideoIYUV;
    case nyx_os::CameraSubtype::kRGB24:
      return kVideoRGB24;
    case nyx_os::CameraSubtype::kYUY2:
      return kVideoYUY2;
    case nyx_os::CameraSubtype::kRGB565:
      return kVideoRGB565;
    case nyx_os::CameraSubtype::kMJPG:
      return kVideoMJPEG;
    case nyx_os::CameraSubtype::kDvsl:
    case nyx_os::CameraSubtype::kDvsd:
    case nyx_os::CameraSubtype::kDvhd:
      // DV cameras reach the sink through the DV decoder, as YUY2.
      return kVideoYUY2;
    // HDYC has the byte order of UYVY and differs in its colour matrix, so both map to one type.
    case nyx_os::CameraSubtype::kUYVY:
    case nyx_os::CameraSubtype::kHDYC:
      return kVideoUYVY;
    default:
      *known = false;
      return kVideoUnknown;
  }
}

}  // namespace

// The caller owns the result. Init runs here because a constructor could not return its failure.
DeviceInfoDS* DeviceInfoDS::Create(int32_t id) {
  DeviceInfoDS* info = new DeviceInfoDS(id);
  if (info->Init() != 0) {
    delete info;
    return nullptr;
  }
  return info;
}

DeviceInfoDS::DeviceInfoDS(int32_t id) : DeviceInfoImpl(id) {}

DeviceInfoDS::~DeviceInfoDS() = default;

// The other methods use CurrentCameraSystem() without testing it for null, so this has to succeed
// before they are called.
int32_t DeviceInfoDS::Init() {
  // The camera system exists for the life of the process.
  return nyx_os::CurrentCameraSystem() ? 0 : -1;
}

// |devices| is emptied before the enumeration, so it is empty on failure too.
bool DeviceInfoDS::ListDevices(std::vector<nyx_os::CameraDevice>* devices) {
  std::vector<nyx_os::CameraDevice> all;
  devices->clear();
  if (!nyx_os::CurrentCameraSystem()->EnumerateDevices(&all))
    return false;
  for (const nyx_os::CameraDevice& device : all) {
    const std::string name = NameOf(device);
    // Legacy drivers and the camera adapter are not cameras of their own.
    if (name.find("(VFW)") != std::string::npos)
      continue;
    // Looks only at the start of the name and ignores case, so "Google camera adapter 0" is
    // skipped. The "(VFW)" mark may sit anywhere but must match in case.
    if (name.size() >= kAdapterPrefixLength &&
        strncasecmp(name.c_str(), kAdapterPrefix, kAdapterPrefixLength) == 0)
      continue;
    devices->push_back(device);
  }
  return true;
}

// A failed enumeration also gives 0, the same as having no cameras.
uint32_t DeviceInfoDS::NumberOfDevices() {
  std::vector<nyx_os::CameraDevice> devices;
  if (!ListDevices(&devices))
    return 0;
  return static_cast<uint32_t>(devices.size());
}

int32_t DeviceInfoDS::GetDeviceName(uint32_t deviceNumber,
                                    char* deviceNameUTF8,
                                    uint32_t deviceNameLength,
                                    char* deviceUniqueIdUTF8,
                                    uint32_t deviceUniqueIdUTF8Length,
                                    char* productUniqueIdUTF8,
                                    uint32_t productUniqueIdUTF8Length) {
  // |deviceNumber| counts the listed cameras only; a skipped one takes up no number.
  std::vector<nyx_os::CameraDevice> devices;
  if (!ListDevices(&devices) || deviceNumber >= devices.size())
    return -1;
  const nyx_os::CameraDevice& device = devices[deviceNumber];
  const std::string name = NameOf(device);
  if (deviceNameLength > 0)
    CopyBounded(name, deviceNameUTF8, deviceNameLength);
  if (deviceUniqueIdUTF8Length > 0) {
    if (device.device_path.empty()) {
      // Without a path the name is all that tells the camera apart.
      CopyBounded(name, deviceUniqueIdUTF8, deviceUniqueIdUTF8Length);
    } else {
      CopyBounded(device.device_path, deviceUniqueIdUTF8,
                  deviceUniqueIdUTF8Length);
      // Only a camera with a path gets here. Otherwise the product buffer keeps what the caller
      // had in it.
      if (productUniqueIdUTF8Length > 0)
        ProductIdOf(device, productUniqueIdUTF8, productUniqueIdUTF8Length);
    }
  }
  return 0;
}

void DeviceInfoDS::GetProductId(const char* devicePath,
                                char* productUniqueIdUTF8,
                                uint32_t productUniqueIdUTF8Length) {
  if (!productUniqueIdUTF8 || productUniqueIdUTF8Length == 0)
    return;
  productUniqueIdUTF8[0] = '\0';
  if (!devicePath)
    return;
  const char* start = strstr(devicePath, "\\\\?\\");
  if (!start)
    return;
  // Steps over the four characters of the prefix, so that the id starts at "usb#".
  start += 4;
  const char* first = strchr(start, '&');
  if (!first)
    return;
  const char* second = strchr(first + 1, '&');
  if (!second)
    return;
  // The id runs up to the second ampersand: "usb#vid_045e&pid_075d&mi_00" gives the 21 characters
  // "usb#vid_045e&pid_075d", which need a buffer of at least 22 bytes.
  const size_t length = static_cast<size_t>(second - start);
  if (length <= kVideoCaptureProductIdLength &&
      length < productUniqueIdUTF8Length) {
    memcpy(productUniqueIdUTF8, start, length);
    productUniqueIdUTF8[length] = '\0';
  }
}

std::unique_ptr<nyx_os::Camera> DeviceInfoDS::GetDeviceFilter(
    const char* deviceUniqueIdUTF8,
    char* productUniqueIdUTF8,
    uint32_t productUniqueIdUTF8Length) {
  if (!deviceUniqueIdUTF8)
    return nullptr;
  // An empty id would be a prefix of every key and match the first camera, so it is refused.
  const size_t idLength = strlen(deviceUniqueIdUTF8);
  if (idLength > kVideoCaptureUniqueNameLength || idLength == 0)
    return nullptr;
  std::vector<nyx_os::CameraDevice> devices;
  nyx_os::CameraSystem* system = nyx_os::CurrentCameraSystem();
  // This is the unfiltered enumeration, so a camera that ListDevices leaves out can still be
  // opened by its id.
  if (!system->EnumerateDevices(&devices))
    return nullptr;
  for (const nyx_os::CameraDevice& device : devices) {
    std::string key = !device.device_path.empty() ? device.device_path
                      : !device.description.empty() ? device.description
                                                    : device.friendly_name;
    // Matching uses the key cut to 255 characters, while Open gets the whole key. An id longer
    // than the cut key matches nothing.
    const std::string full_key = key;
    if (key.size() > kMaxFilterName - 1)
      key.resize(kMaxFilterName - 1);
    // The id is compared as a prefix of the camera's key.
    if (key.compare(0, idLength, deviceUniqueIdUTF8) != 0 ||
        key.size() < idLength)
      continue;
    // The first match in the system's order ends the search, even when Open returns null. The
    // product id is filled only for a camera that opened.
    std::unique_ptr<nyx_os::Camera> camera = system->Open(full_key);
    if (camera && productUniqueIdUTF8 && productUniqueIdUTF8Length > 0)
      ProductIdOf(device, productUniqueIdUTF8, productUniqueIdUTF8Length);
    return camera;
  }
  return nullptr;
}

int32_t DeviceInfoDS::GetWindowsCapability(
    int32_t capabilityIndex,
    VideoCaptureCapabilityWindows& windowsCapability) {
  // Reads the list that the last rebuild left and does not rebuild, so a lookup for the wanted
  // camera must come first.
  ReadLockScoped lock(*_apiLock);
  if (capabilityIndex < 0 ||
      static_cast<size_t>(capabilityIndex) >= _captureCapabilitiesWindows.size())
    return -1;
  windowsCapability = _captureCapabilitiesWindows[capabilityIndex];
  return 0;
}

int32_t DeviceInfoDS::CreateCapabilityMap(const char* deviceUniqueIdUTF8) {
  // Both lists are emptied before the first check, so a refused id leaves no old entries.
  // |deviceUniqueIdUTF8| must not be null; the lookups in the base class test that.
  _captureCapabilities.clear();
  _captureCapabilitiesWindows.clear();
  if (strlen(deviceUniqueIdUTF8) > kVideoCaptureUniqueNameLength)
    return -1;

  // Stays empty when the camera has no product id, and the formats then get the default delay.
  char productId[kVideoCaptureProductIdLength] = {0};
  std::unique_ptr<nyx_os::Camera> camera =
      GetDeviceFilter(deviceUniqueIdUTF8, productId, sizeof(productId));
  if (!camera)
    return -1;
  const int count = camera->NumberOfFormats();
  if (count < 0)
    return -1;

  // The header kind to take: the plain one, unless only the second kind is
  // there or the second kind has an interlaced format.
  bool haveVideoInfo = false;
  bool haveVideoInfo2 = false;
  bool haveInterlaced = false;
  // A pass of its own, because the header kind must be settled before the first format is taken.
  for (int i = 0; i < count; ++i) {
    nyx_os::CameraMediaType type;
    if (!camera->GetFormat(i, &type))
      return -1;
    if (!type.video)
      continue;
    if (type.header == nyx_os::CameraHeader::kVideoInfo2) {
      haveVideoInfo2 = true;
      if (type.interlace_flags & 1)
        haveInterlaced = true;
    } else if (type.header == nyx_os::CameraHeader::kVideoInfo) {
      haveVideoInfo = true;
    }
  }
  // One interlaced format of the second kind is enough to drop all the plain ones.
  const nyx_os::CameraHeader preferred =
      haveVideoInfo2 && (!haveVideoInfo || haveInterlaced)
          ? nyx_os::CameraHeader::kVideoInfo2
          : nyx_os::CameraHeader::kVideoInfo;

  // Once the camera fails to list frame durations, every later format of
  // this rebuild takes its rate from the average frame time.
  bool frameRateListWorks = true;
  for (int i = 0; i < count; ++i) {
    nyx_os::CameraMediaType type;
    if (!camera->GetFormat(i, &type))
      return -1;
    if (!type.video || type.header != preferred)
      continue;
    VideoCaptureCapabilityWindows capability;
    capability.width = type.width;
    capability.height = type.height;
    capability.interlaced =
        type.header == nyx_os::CameraHeader::kVideoInfo2 &&
        (type.interlace_flags & 1) != 0;
    // The index in the camera's own list, which differs from the position in these lists once a
    // format has been skipped.
    capability.directShowCapabilityIndex = i;

    bool rateFromList = false;
    if (frameRateListWorks) {
      std::vector<int64_t> durations;
      // A list that is read but empty sends only this format to the average; a failed call does so
      // for the formats after it too.
      frameRateListWorks = camera->GetFrameDurations(i, &durations);
      if (frameRateListWorks && !durations.empty()) {
        int64_t shortest = durations[0];
        for (int64_t d : durations) {
          if (d < shortest)
            shortest = d;
        }
        // Durations count units of 100 ns, so 10000000 is one second and a shortest duration of
        // 333333 gives 30 fps. A zero cannot be divided by and leaves the rate to the average.
        if (shortest != 0) {
          capability.maxFPS = static_cast<int32_t>(10000000 / shortest);
          capability.supportFrameRateControl = true;
          rateFromList = true;
        }
      }
    }
    if (!rateFromList) {
      capability.maxFPS =
          type.avg_frame_time > 0
              ? static_cast<int32_t>(10000000 / type.avg_frame_time)
              : 0;
    }

    bool known;
    capability.rawType = RawTypeOf(type.subtype, &known);
    if (!known)
      continue;
    capability.expectedCaptureDelay = GetExpectedCaptureDelay(
        kCameraDelays, kNoOfCameraDelays, productId, capability.width,
        capability.height);
    capability.codecType = kVideoCodecNone;
    // The two lists grow together, so an index from GetBestMatchedCapability also fits
    // GetWindowsCapability.
    _captureCapabilities.push_back(capability);
    _captureCapabilitiesWindows.push_back(capability);
  }
  // Set after the last failing exit, so that only a complete list is tied to an id.
  _lastUsedDeviceName = deviceUniqueIdUTF8;
  _haveLastUsedDevice = true;
  // Zero is a success: the camera opened, but none of its formats was kept.
  return static_cast<int32_t>(_captureCapabilities.size());
}

int32_t DeviceInfoDS::DisplayCaptureSettingsDialogBox(const char*,
                                                      const char*,
                                                      void*,
                                                      uint32_t,
                                                      uint32_t) {
  return -1;
}

}  // namespace videocapturemodule
}  // namespace webrtc
