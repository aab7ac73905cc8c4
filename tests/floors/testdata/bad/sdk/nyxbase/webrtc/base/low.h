#pragma once
// Reaches up to the SDK layer: the check must name it.
#include "src/nyxbase/high.h"
#include "webrtc/base/sideways.h"
