#include "webrtc/system_wrappers/include/clock.h"
