#include "webrtc/base/buffer.h"
