#pragma once

// Reading the values of one statistics report as the session statistics
// use them: an absent value reads as false, 0 or empty, and a negative
// number as 0, since every value read here is a count, a size or a level.

#include <stdint.h>

#include <string>

#include "talk/app/webrtc/statstypes.h"

namespace rtcimp {
namespace stats {

bool ReadBool(const webrtc::StatsReport& report,
              webrtc::StatsReport::StatsValueName name);
int32_t ReadInt(const webrtc::StatsReport& report,
                webrtc::StatsReport::StatsValueName name);
int64_t ReadInt64(const webrtc::StatsReport& report,
                  webrtc::StatsReport::StatsValueName name);
float ReadFloat(const webrtc::StatsReport& report,
                webrtc::StatsReport::StatsValueName name);
// Any value type, in its text form.
std::string ReadString(const webrtc::StatsReport& report,
                       webrtc::StatsReport::StatsValueName name);

}  // namespace stats
}  // namespace rtcimp
