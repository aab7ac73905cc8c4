#include "webrtc/base/stringencode.h"
