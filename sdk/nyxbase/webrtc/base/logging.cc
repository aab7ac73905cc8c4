#include "webrtc/base/logging.h"
