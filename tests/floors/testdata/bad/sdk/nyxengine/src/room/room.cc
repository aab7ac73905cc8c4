// Reaches past the face of nyxbase.
#include "webrtc/base/sideways.h"
#include "src/nyxbase/high.h"
