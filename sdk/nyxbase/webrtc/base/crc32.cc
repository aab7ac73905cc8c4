#include "webrtc/base/crc32.h"
