#pragma once

// The bound on each network step of the library: connecting, the TLS
// handshake and writing one request. A service that stops reading, or
// accepts the connection and never answers the handshake, ends the step
// with an error instead of holding the caller's thread (the GUI thread for
// the conference calls). 10 s; tests shorten it.

#include "mxsdk/mxsdk.h"

namespace mxsdk {

constexpr int kDefaultNetworkTimeoutMs = 10000;

MXSDK_API void SetNetworkTimeoutMs(int ms);
MXSDK_API int NetworkTimeoutMs();

}  // namespace mxsdk
