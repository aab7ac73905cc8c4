#include "webrtc/base/helpers.h"
