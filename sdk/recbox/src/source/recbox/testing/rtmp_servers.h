#pragma once

// The RTMP servers of the push tests, shared with the engine's.

#include "webrtc/base/testing/rtmp_servers.h"

namespace recbox_testing {

using rtc::CanConnect;
using rtc::Child;
using rtc::Listening;
using rtc::NginxRtmp;

}  // namespace recbox_testing
