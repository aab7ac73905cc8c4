#pragma once

// What the screen module's files share: result codes, the module's
// constants and small helpers. Private to the screen module.

#include <stdint.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_types.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/nyxengineimp.h"

namespace rtcimp {
namespace screen_internal {

constexpr char kClass[] = "rtcimp::ScreenImp::";

constexpr int kLogicFailed = 1001;
constexpr int kNotImplemented = 1004;
constexpr int kPointerIsNull = 1005;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;
constexpr int kAlreadyDone = 1021;

constexpr uint32_t kScreenBit = 0x2000000u;
constexpr int32_t kMinScreenBitrate = 2400000;
constexpr int32_t kMaxScreenBitrate = 3200000;
constexpr int32_t kWholeScreen = 1;
constexpr int32_t kApplicationWindow = 2;

template <typename T>
T EngineOption(vexo::nyx::EngineOption option, T fallback) {
  T value = fallback;
  if (NYXEngineImp* engine = NYXEngineImp::existing())
    engine->getOption(option, &value);
  return value;
}

inline std::string Pointer(const void* pointer) {
  std::ostringstream text;
  text << pointer;
  return text.str();
}

// The failure line of an entry check or argument check.
inline int Failed(const char* operation, int rv) {
  RTLOG(LS_ERROR) << kClass << operation << ": Failed: (RT_FAILED(rv)) rv="
                  << rv;
  return rv;
}

// The capture layer's id of a record read as a number; 0 when it is none.
inline uint64_t RealNumber(const vexo::nyx::ScreenWindow& screen) {
  const std::string real = GetRealDeviceIdByFakeId(screen.id);
  if (real.empty())
    return 0;
  char* end = nullptr;
  const unsigned long long number = strtoull(real.c_str(), &end, 10);
  return end && *end == '\0' ? number : 0;
}

inline room_pdu::ResourceStatus WireStatus(vexo::nyx::DeviceStatus status) {
  if (status == vexo::nyx::ds_published)
    return room_pdu::published;
  if (status == vexo::nyx::ds_muted)
    return room_pdu::muted;
  return room_pdu::init;
}

inline bool NamedDesktop(const vexo::nyx::ScreenWindow& screen) {
  return screen.name.find("Desktop") != std::string::npos;
}

}  // namespace screen_internal
}  // namespace rtcimp
