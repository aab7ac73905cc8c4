#pragma once

// The service's events, one JSON object a line, turned into the library's
// C blocks and handed to the registered callbacks. Bad lines (not JSON, an
// unknown event, wrong kinds of members) are dropped; texts are cut to
// their fields; counts follow the arrays actually sent.

#include <functional>
#include <string>

#include "mxsdk/mx_library.h"

namespace mxsdk {

// Delivers one event line to |tables|; false when the line was dropped.
// |onConnectCode| hears a connection-state event's code before its callback
// runs, so that whatever the callback starts (a new sign-in after a refusal)
// already finds the state it was told of.
MXSDK_API bool DeliverEventLine(const std::string& line, const Tables& tables,
                                const std::function<void(int)>& onConnectCode = nullptr);

}  // namespace mxsdk
