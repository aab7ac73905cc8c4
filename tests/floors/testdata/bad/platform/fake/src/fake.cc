// Reaches into the SDK.
#include "webrtc/base/low.h"
