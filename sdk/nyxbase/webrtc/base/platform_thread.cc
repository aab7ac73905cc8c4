#include "webrtc/base/platform_thread.h"
