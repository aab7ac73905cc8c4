// Reaches past the face of nyxbase, and into recbox.
#include "webrtc/base/sideways.h"
#include "src/nyxbase/high.h"
#include "src/source/comm/recbox_log.h"
