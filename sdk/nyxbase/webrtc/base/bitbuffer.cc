#include "webrtc/base/bitbuffer.h"
