#include "webrtc/system_wrappers/include/tick_util.h"
