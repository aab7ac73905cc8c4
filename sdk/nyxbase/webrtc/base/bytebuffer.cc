#include "webrtc/base/bytebuffer.h"
