#pragma once

// The service's events, one JSON object a line, turned into the library's
// C blocks and handed to the registered callbacks. Bad lines (not JSON, an
// unknown event, wrong kinds of members) are dropped; texts are cut to
// their fields; counts follow the arrays actually sent.

#include <string>

#include "mxsdk/mx_library.h"

namespace mxsdk {

// Delivers one event line to |tables|; false when the line was dropped.
// A connection-state event also leaves its code in |*connectCode|.
MXSDK_API bool DeliverEventLine(const std::string& line, const Tables& tables,
                                int* connectCode = nullptr);

}  // namespace mxsdk
